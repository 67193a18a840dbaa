/*
 * Runs streams opened from URLs against a loopback HTTP server and compares their content,
 * positions and answers with what the server was told to send. A test lists its routes, opens a
 * URL either directly through the fixture or by way of the file system, and can then ask the
 * server which targets were requested. Proxy, library names, live stream count and bound services
 * belong to the process and not to one test. The fixture therefore resets the first two after each
 * test, and a test must release its streams before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/internet_stream.h"
#include "core/memory.h"
#include "core/tests/file_system_fixture.h"
#include "kv/IMemory.h"
#include "platform/inet/inet.h"
#include "platform/inet/tests/loopback_http.h"

using kv::test::HttpRoute;
using kv::test::LoopbackHttpServer;
using kv::test::g_log;

namespace {

const std::vector<std::string> kCurlNames = {"libcurl.so.4", "libcurl-gnutls.so.4"};

// Every test talks to a server of its own on 127.0.0.1 only, and leaves
// the layer's hooks as it found them.
class InternetStreamTest : public kv::test::FileSystemTest {
protected:
    // Loads libcurl once as a probe and skips the test if that fails. The skip comes before the
    // base SetUp, so TearDown can run without a file system having been made.
    void SetUp() override
    {
        kv::inet::SetLibraryNames(kCurlNames);
        ASSERT_FALSE(kv::core::InternetServicesBound()) << "bound without live streams";
        if (!kv::inet::Load())
            GTEST_SKIP() << "libcurl (libcurl.so.4 or libcurl-gnutls.so.4) cannot be loaded here: URL streams "
                            "are not tested";
        // Drops the probe's load, so the test starts with the library unloaded and its streams
        // have to bring it in themselves.
        kv::inet::Unload();
        FileSystemTest::SetUp();
    }
    void TearDown() override
    {
        kv::inet::SetProxy("");
        kv::inet::SetLibraryNames(kCurlNames);
        // googletest calls TearDown even after a skip or a failed assertion in SetUp, when the
        // base part never ran.
        if (system)
            FileSystemTest::TearDown();
        // Counted after the base TearDown, because a stream kept by the file cache is still live
        // after its caller released it.
        EXPECT_EQ(kv::core::LiveInternetStreams(), 0);
    }
    // Bypasses fileSystem, so neither the disk fallback nor the cache can hide a failure: null is
    // the URL's own result. The caller releases the stream.
    IStream* Open(const std::string& url)
    {
        return kv::core::CreateInternetHandle(url.c_str(), kv::core::INTERNET_OPEN_FLAGS, system);
    }
    static std::string Read(IStream* stream, int32_t count)
    {
        std::string text(size_t(count), '\0');
        const int32_t read = stream->Read(text.data(), count);
        // Cuts the buffer to what was delivered: 100 asked with 6 bytes left gives 6 characters,
        // and a refused read (-1) gives an empty string.
        text.resize(read > 0 ? size_t(read) : 0);
        return text;
    }
};

} // namespace

TEST_F(InternetStreamTest, OnlyTheFourPrefixesTryTheInternet)
{
    // Through the server as proxy, so names without a reachable host stay
    // on the loopback interface too.
    LoopbackHttpServer server({
        {"http://files.example/a.txt", 200, "web a", ""},
        {"http://www.example/a.txt", 200, "web www", ""},
        {"ftp://ftp.example/a.txt", 200, "web ftp", ""},
    });
    ASSERT_TRUE(server.Started());
    kv::inet::SetProxy(server.Proxy());
    Put("cwd/httpfile.txt", "disk http");
    Put("cwd/wwwx.txt", "disk www");
    Put("cwd/Www.example", "disk Www");
    Put("cwd/ftpx.txt", "disk ftp");

    struct Case {
        const char* name;
        const char* content;
        const char* requested; // what the server was asked for, or null
    };
    const Case cases[] = {
        {"http://files.example/a.txt", "web a", "http://files.example/a.txt"},
        {"www.example/a.txt", "web www", "http://www.example/a.txt"},
        {"ftp://ftp.example/a.txt", "web ftp", "ftp://ftp.example/a.txt"},
        {"ftp.example/a.txt", "web ftp", "ftp://ftp.example/a.txt"},
        // A prefix that fails as a URL goes on to the disk with the same text.
        {"httpfile.txt", "disk http", "http://httpfile.txt/"},
        {"wwwx.txt", "disk www", nullptr},
        {"Www.example", "disk Www", nullptr}, // the prefixes compare with case
        {"ftpx.txt", "disk ftp", nullptr},
    };
    for (const Case& c : cases) {
        // The server's list grows over all cases, so each case is judged by the difference: one
        // new target for a URL, none for a plain file.
        const size_t before = server.Targets().size();
        IStream* stream = fileSystem->OpenFile(c.name, OPEN_READ, 0, CACHE_BYPASS);
        ASSERT_NE(stream, nullptr) << c.name;
        EXPECT_EQ(ReadAll(stream), c.content) << c.name;
        // The stream keeps the name the caller gave, without the scheme added for the request.
        EXPECT_STREQ(stream->GetName(), c.name);
        stream->Release();
        const std::vector<std::string> targets = server.Targets();
        if (c.requested) {
            ASSERT_EQ(targets.size(), before + 1) << c.name;
            EXPECT_EQ(targets.back(), c.requested);
        } else {
            EXPECT_EQ(targets.size(), before) << c.name;
        }
    }
}

TEST_F(InternetStreamTest, ReadsSizeAndSeeksOverTheResponse)
{
    LoopbackHttpServer server({{"/data.bin", 200, "0123456789abcdef", ""}});
    ASSERT_TRUE(server.Started());
    IStream* stream = Open(server.Url("/data.bin"));
    ASSERT_NE(stream, nullptr);
    EXPECT_STREQ(stream->GetName(), server.Url("/data.bin").c_str());
    EXPECT_STREQ(stream->GetPath(), stream->GetName());
    EXPECT_EQ(stream->GetSize(), 16);
    EXPECT_EQ(Read(stream, 4), "0123");
    EXPECT_EQ(stream->GetSize(), 12) << "what is left to read";

    struct Seek {
        int32_t offset;
        int32_t origin;
        int32_t position; // -1: refused, the position stays
    };
    // The cases run in order, each from where the last one ended: 2, then 2+3=5, 5-1=4, 16-4=12
    // and 16. The four refused ones all start at 16: before the start, one past the end, an
    // unknown origin, and 16-17=-1.
    const Seek seeks[] = {
        {2, STREAM_SEEK_BEGIN, 2},    {3, STREAM_SEEK_CURRENT, 5}, {-1, STREAM_SEEK_CURRENT, 4},
        {-4, STREAM_SEEK_END, 12},    {0, STREAM_SEEK_END, 16},    {-1, STREAM_SEEK_BEGIN, -1},
        {1, STREAM_SEEK_END, -1},     {0, 3, -1},                  {-17, STREAM_SEEK_CURRENT, -1},
    };
    for (const Seek& s : seeks)
        EXPECT_EQ(stream->Seek(s.offset, s.origin), s.position) << s.offset << " from " << s.origin;
    // Shows that none of the four refused seeks moved the position.
    EXPECT_EQ(stream->Seek(0, STREAM_SEEK_CURRENT), 16);
    EXPECT_EQ(stream->Read(nullptr, 4), -1);
    char byte = 0;
    EXPECT_EQ(stream->Read(&byte, 1), 0) << "at the end";
    EXPECT_EQ(stream->Read(&byte, 0), 0);
    stream->Seek(10, STREAM_SEEK_BEGIN);
    EXPECT_EQ(Read(stream, 100), "abcdef");

    // A copy before the content was taken starts where the caller stands
    // and leaves the position there.
    IMemory* memory = static_cast<IMemory*>(system->GetInterface(kv::FourCC("IMEM"), 1));
    IStream* copy = memory->CreateMemoryStream(0, -1, "copy");
    stream->Seek(12, STREAM_SEEK_BEGIN);
    // 100 bytes are asked for, but only 16-12=4 are left, and the result is the number copied.
    EXPECT_EQ(stream->CopyTo(copy, 100), 4);
    EXPECT_EQ(std::string(static_cast<const char*>(copy->GetContent()), 4), "cdef");
    EXPECT_EQ(stream->Seek(0, STREAM_SEEK_CURRENT), 12);
    copy->Release();
    memory->Release();

    // Read-only, fixed size, never cloned.
    EXPECT_EQ(stream->Write("x", 1), -1);
    EXPECT_EQ(stream->Write("x", 0), 0);
    EXPECT_EQ(stream->Write(nullptr, 1), -1);
    EXPECT_EQ(stream->SetSize(3), 3);
    EXPECT_FALSE(stream->CanSetSize());
    EXPECT_EQ(stream->Clone(), nullptr);
    EXPECT_EQ(kv::core::LiveInternetStreams(), 1);
    // Zero means this was the last reference; the refused Clone() must not have taken one.
    EXPECT_EQ(stream->Release(), 0);
}

TEST_F(InternetStreamTest, ContentIsWhatHadArrivedAndCopiesFromIt)
{
    // The server sends "head" at once and holds "tail" back until ReleaseHeld(), which makes the
    // half-arrived state repeatable.
    LoopbackHttpServer server({{"/slow.txt", 200, "head", "tail"}});
    ASSERT_TRUE(server.Started());
    IStream* stream = Open(server.Url("/slow.txt"));
    ASSERT_NE(stream, nullptr);
    const auto* content = static_cast<const char*>(stream->GetContent());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(std::string(content, 4), "head");
    EXPECT_EQ(stream->GetSize(), 4) << "the content's size from now on";
    // A second call must give the same block, since callers may still hold the first pointer.
    EXPECT_EQ(stream->GetContent(), content);
    // Must come before the read of 8 below, which needs bytes the server is still holding back.
    server.ReleaseHeld();

    IMemory* memory = static_cast<IMemory*>(system->GetInterface(kv::FourCC("IMEM"), 1));
    IStream* copy = memory->CreateMemoryStream(0, -1, "copy");
    stream->Seek(1, STREAM_SEEK_BEGIN);
    EXPECT_EQ(stream->CopyTo(copy, 2), 2);
    EXPECT_EQ(std::string(static_cast<const char*>(copy->GetContent()), 2), "ea");
    EXPECT_EQ(stream->CopyTo(nullptr, 2), -1);
    EXPECT_EQ(stream->CopyTo(copy, 0), -1);
    // The rest still arrives for reads.
    EXPECT_EQ(Read(stream, 8), "eadtail");
    copy->Release();
    memory->Release();
    stream->Release();
}

TEST_F(InternetStreamTest, ErrorAnswersAndRefusedConnectionsDoNotOpen)
{
    LoopbackHttpServer server({{"/gone.txt", 404, "not here", ""}, {"/boom.txt", 500, "broken", ""}});
    ASSERT_TRUE(server.Started());
    // A port nobody listens on gives a refused connection, a failure without any HTTP answer.
    const std::string refused = "http://127.0.0.1:" + std::to_string(kv::test::UnusedLoopbackPort()) + "/x.txt";
    for (const std::string& url : {server.Url("/gone.txt"), server.Url("/boom.txt"), refused}) {
        EXPECT_EQ(Open(url), nullptr) << url;
        // A failed open must undo its own setup: no stream stays counted and the services are
        // unbound again before the next URL.
        EXPECT_EQ(kv::core::LiveInternetStreams(), 0);
        EXPECT_FALSE(kv::core::InternetServicesBound());
    }
    // One target for each error answer also shows that a failed request is not repeated.
    EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/gone.txt", "/boom.txt"}));
    // Through the file system the failed URL is looked up on disk as well, so the last log line is
    // the ordinary one for a missing file.
    EXPECT_EQ(fileSystem->OpenFile(refused.c_str(), OPEN_READ, 0, CACHE_CLONE), nullptr);
    EXPECT_EQ(g_log.back(), "The file '" + refused + "' could not be found.");
}

TEST_F(InternetStreamTest, ServicesAreBoundWhileStreamsLive)
{
    LoopbackHttpServer server({{"/a", 200, "a", ""}, {"/b", 200, "b", ""}, {"/c", 200, "c", ""}});
    ASSERT_TRUE(server.Started());
    IStream* a = Open(server.Url("/a"));
    IStream* b = Open(server.Url("/b"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kv::core::LiveInternetStreams(), 2);
    a->Release();
    // Stream b still needs the services; only the release of the last live stream may unbind them
    // and unload the library.
    EXPECT_TRUE(kv::core::InternetServicesBound());
    EXPECT_TRUE(kv::inet::IsLoaded());
    b->Release();
    EXPECT_EQ(kv::core::LiveInternetStreams(), 0);
    EXPECT_FALSE(kv::core::InternetServicesBound());
    EXPECT_FALSE(kv::inet::IsLoaded());

    // Opening after a full unbind must bind everything again.
    IStream* c = Open(server.Url("/c"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(kv::core::InternetServicesBound());
    EXPECT_EQ(ReadAll(c), "c");
    c->Release();

    // A cached URL cannot be cloned, so a second open asks anew.
    IStream* first = fileSystem->OpenFile(server.Url("/a").c_str(), OPEN_READ, 0, CACHE_CLONE);
    ASSERT_NE(first, nullptr);
    first->Release();
    EXPECT_EQ(kv::core::LiveInternetStreams(), 1) << "the cache keeps it";
    IStream* second = fileSystem->OpenFile(server.Url("/a").c_str(), OPEN_READ, 0, CACHE_CLONE);
    ASSERT_NE(second, nullptr);
    // The cache still holds the first stream, so its address cannot have been reused, and a
    // different pointer proves a new stream.
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadAll(second), "a");
    second->Release();
    EXPECT_EQ(kv::core::LiveInternetStreams(), 2);
    // The cache holds the last references to both streams, so flushing it ends them and unbinds
    // the services.
    fileSystem->FlushCache();
    EXPECT_FALSE(kv::core::InternetServicesBound());
}

TEST_F(InternetStreamTest, WithoutTheLibraryUrlsFallBackToTheDisk)
{
    LoopbackHttpServer server({{"/a.txt", 200, "web", ""}});
    ASSERT_TRUE(server.Started());
    // Set after SetUp has probed the real library; TearDown puts the usual names back.
    kv::inet::SetLibraryNames({"libkv-no-such-curl.so.4"});
    Put("cwd/http.txt", "disk");
    EXPECT_EQ(Open(server.Url("/a.txt")), nullptr);
    EXPECT_FALSE(kv::core::InternetServicesBound());
    // The name starts with "http", so it is tried as a URL first and reaches the disk only after
    // that fails.
    EXPECT_EQ(OpenText("http.txt"), "disk");
    EXPECT_TRUE(server.Targets().empty());
}

TEST_F(InternetStreamTest, CountedStringsAreReadWhereverThePositionStands)
{
    // A download's size is what has arrived, not where it ends: a counted
    // text past those bytes still reads, and a lying length fails on the
    // short read without taking memory for it.
    const std::string text = "lengthy text";
    std::string body = "12345678";
    // Builds the 4-byte count that precedes a text, in the machine's own byte order.
    const auto length = [](int32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); };
    body += length(int32_t(text.size())) + text;
    // Claims almost 2 GiB but only 5 bytes follow.
    body += length(0x7FFFFFF0) + "short";
    LoopbackHttpServer server({{"/strings.bin", 200, body, ""}});
    ASSERT_TRUE(server.Started());
    IStream* stream = Open(server.Url("/strings.bin"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Read(stream, 8), "12345678");
    char* read = nullptr;
    ASSERT_EQ(stream->ReadString(&read), int32_t(text.size()));
    EXPECT_STREQ(read, text.c_str());
    IMemory* memory = static_cast<IMemory*>(system->GetInterface(kv::FourCC("IMEM"), 1));
    memory->Free(read);
    kv::core::CMemory& manager = kv::core::StaticMemory();
    // The peak may already be high from earlier work, so the limit is that old peak or 1 MiB above
    // what is live now, whichever is larger. A block sized by the claimed length would go far past
    // it.
    const uint64_t ceiling = std::max(manager.GetPeakBytes(), manager.GetLiveBytes() + (1u << 20));
    EXPECT_EQ(stream->ReadString(&read), 0);
    // The variable still held the freed pointer, so null shows that a failed ReadString() clears
    // it.
    EXPECT_EQ(read, nullptr);
    EXPECT_LE(manager.GetPeakBytes(), ceiling);
    memory->Release();
    stream->Release();
}
