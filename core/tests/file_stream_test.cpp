#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/file_stream.h"
#include "core/memory.h"
#include "core/testing/scratch_folder.h"
#include "core/tests/test_modules.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"

extern "C" ISystem* CreateSystem(int32_t version);

namespace fs = std::filesystem;
using kv::core::OpenFileStream;

namespace {

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveBlocks = kv::core::StaticMemory().GetLiveBlocks();
        root = scratch.Path();
        system = CreateSystem(2);
        fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
    }
    void TearDown() override
    {
        fileSystem->Release();
        EXPECT_EQ(system->Release(), 0);
        EXPECT_EQ(kv::core::StaticMemory().GetLiveBlocks(), liveBlocks);
    }

    std::string At(const std::string& name) const { return (root / name).string(); }
    void Put(const std::string& name, const std::string& content) const
    {
        std::ofstream(root / name, std::ios::binary) << content;
    }
    std::string Content(const std::string& name) const
    {
        std::ifstream in(root / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    IStream* Open(const std::string& name, uint32_t mode, uint32_t share = 0)
    {
        return OpenFileStream(At(name).c_str(), name.c_str(), mode, share, fileSystem);
    }

    int32_t liveBlocks = 0;
    kv::test::CScratchFolder scratch{"kv_stream"};
    fs::path root;
    ISystem* system = nullptr;
    IFileSystem* fileSystem = nullptr;
};

} // namespace

TEST_F(FileStreamTest, OpenModesActOnExistingAndMissingFiles)
{
    struct Case {
        uint32_t mode;
        bool opensExisting;
        const char* contentAfter; // of the existing file "hello"
        bool opensMissing;        // and creates it
    };
    const Case cases[] = {
        {0x000, true, "hello", false}, {0x001, true, "hello", false}, {0x002, true, "hello", false},
        {0x003, false, "hello", false}, {0x100, true, "hello", true},  {0x101, true, "hello", true},
        {0x200, false, "hello", false}, // a reader may not cut the file
        {0x201, true, "", false},       {0x202, true, "", false},      {0x300, true, "", true},
        {0x301, true, "", true},        {0x400, true, "hello", false}, {0x501, false, "hello", true},
        {0x601, true, "", false},       {0x701, false, "hello", true},
    };
    for (const Case& c : cases) {
        Put("existing.txt", "hello");
        fs::remove(root / "missing.txt");
        IStream* existing = Open("existing.txt", c.mode);
        EXPECT_EQ(existing != nullptr, c.opensExisting) << std::hex << c.mode;
        if (existing) {
            EXPECT_EQ(existing->GetSize(), int32_t(strlen(c.contentAfter))) << std::hex << c.mode;
            EXPECT_STREQ(existing->GetName(), "existing.txt");
            EXPECT_EQ(existing->GetPath(), At("existing.txt"));
            existing->Release();
        }
        EXPECT_EQ(Content("existing.txt"), c.contentAfter) << std::hex << c.mode;

        IStream* missing = Open("missing.txt", c.mode);
        EXPECT_EQ(missing != nullptr, c.opensMissing) << std::hex << c.mode;
        if (missing) {
            EXPECT_EQ(missing->GetSize(), 0);
            missing->Release();
        }
        EXPECT_EQ(fs::exists(root / "missing.txt"), c.opensMissing) << std::hex << c.mode;
    }
}

TEST_F(FileStreamTest, AccessLimitsReadsAndWrites)
{
    Put("data.bin", "abcdef");
    struct Case {
        uint32_t mode;
        int32_t read;
        int32_t written;
    };
    const Case cases[] = {{OPEN_READ, 6, -1}, {OPEN_WRITE, -1, 2}, {OPEN_READWRITE, 6, 2}};
    for (const Case& c : cases) {
        IStream* stream = Open("data.bin", c.mode);
        ASSERT_NE(stream, nullptr);
        char buffer[16] = {};
        EXPECT_EQ(stream->Read(buffer, sizeof(buffer)), c.read) << c.mode;
        EXPECT_EQ(stream->Write("xy", 2), c.written) << c.mode;
        EXPECT_EQ(stream->Read(buffer, 0), 0);
        EXPECT_EQ(stream->Write(buffer, 0), 0);
        EXPECT_EQ(stream->Read(nullptr, 1), -1);
        EXPECT_EQ(stream->Seek(0, 3), -1);
        stream->Release();
    }
    EXPECT_EQ(Content("data.bin"), "xycdefxy");
}

TEST_F(FileStreamTest, CreatingOpensMakeTheFoldersFirst)
{
    IStream* stream = Open("a/b/c.txt", 0x301);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->WriteString("deep"), 4);
    stream->Release();
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    EXPECT_EQ(fs::file_size(root / "a/b/c.txt"), 8u);
    EXPECT_EQ(Open("x/y.txt", 3), nullptr);
    EXPECT_FALSE(fs::exists(root / "x"));
}

TEST_F(FileStreamTest, CloneReopensThePathAtTheStart)
{
    Put("data.bin", "0123456789");
    IStream* stream = Open("data.bin", OPEN_READ, SHARE_DENY_WRITE);
    stream->Seek(5, STREAM_SEEK_BEGIN);
    IStream* clone = stream->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Seek(0, STREAM_SEEK_CURRENT), 0);
    EXPECT_STREQ(clone->GetName(), "data.bin");
    EXPECT_STREQ(clone->GetPath(), stream->GetPath());
    char buffer[4] = {};
    EXPECT_EQ(clone->Read(buffer, 3), 3);
    EXPECT_STREQ(buffer, "012");
    EXPECT_EQ(stream->Seek(0, STREAM_SEEK_CURRENT), 5) << "own handle, own position";
    EXPECT_EQ(stream->Release(), 1) << "the clone holds its source";

    fs::remove(root / "data.bin");
    EXPECT_EQ(clone->Clone(), nullptr) << "a path that no longer opens gives no clone";
    EXPECT_EQ(clone->Release(), 0);
}

TEST_F(FileStreamTest, ShareModesBecomeCreateFileShareValues)
{
    Put("data.bin", "0123");
    struct Case {
        uint32_t shareMode;
        uint32_t shareValue;
    };
    const Case cases[] = {
        {SHARE_DENY_ALL, 0},
        {SHARE_DENY_WRITE, kv::files::SHARE_READ},
        {SHARE_DENY_READ, kv::files::SHARE_WRITE},
        {SHARE_DENY_NONE, kv::files::SHARE_READ | kv::files::SHARE_WRITE},
        {0, kv::files::SHARE_READ | kv::files::SHARE_WRITE},
        {0x100, kv::files::SHARE_READ | kv::files::SHARE_WRITE},
    };
    for (const Case& c : cases) {
        auto* stream = static_cast<kv::core::CFileStream*>(Open("data.bin", OPEN_READ, c.shareMode));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->GetShare(), c.shareValue) << std::hex << c.shareMode;
        auto* clone = static_cast<kv::core::CFileStream*>(stream->Clone());
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetShare(), c.shareValue) << "a clone keeps its source's share value";
        clone->Release();
        stream->Release();
    }
}

TEST_F(FileStreamTest, ContentMapsTheWholeFileAndCopyToStaysInside)
{
    Put("data.bin", "0123456789");
    IStream* stream = Open("data.bin", OPEN_READ);
    const void* content = stream->GetContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(content), 10), "0123456789");
    EXPECT_EQ(stream->GetContent(), content);

    IStream* target = kv::core::StaticMemory().CreateMemoryStream(0, -1, "target");
    stream->Seek(6, STREAM_SEEK_BEGIN);
    EXPECT_EQ(stream->CopyTo(target, 100), 4);
    EXPECT_EQ(stream->Seek(0, STREAM_SEEK_CURRENT), 6) << "the file position does not move";
    EXPECT_EQ(stream->Seek(50, STREAM_SEEK_BEGIN), 50);
    EXPECT_EQ(stream->CopyTo(target, 100), 0) << "nothing past the end";
    EXPECT_EQ(target->GetSize(), 4);
    target->Release();
    stream->Release();

    Put("empty.bin", "");
    IStream* empty = Open("empty.bin", OPEN_READ);
    EXPECT_EQ(empty->GetContent(), nullptr);
    empty->Release();
    IStream* writer = Open("data.bin", OPEN_WRITE);
    EXPECT_EQ(writer->GetContent(), nullptr) << "a write-only handle cannot be mapped";
    writer->Release();
}

TEST_F(FileStreamTest, SetSizeCutsOrExtendsAndKeepsThePosition)
{
    Put("data.bin", "0123456789");
    IStream* stream = Open("data.bin", OPEN_READWRITE);
    stream->Seek(3, STREAM_SEEK_BEGIN);
    EXPECT_EQ(stream->SetSize(4), 4);
    EXPECT_EQ(stream->GetSize(), 4);
    EXPECT_EQ(stream->Seek(0, STREAM_SEEK_CURRENT), 3);
    EXPECT_EQ(stream->SetSize(20), 20);
    EXPECT_EQ(stream->SetSize(-1), 20) << "a failed cut reports the size as it is";
    stream->Release();
    IStream* reader = Open("data.bin", OPEN_READ);
    EXPECT_EQ(reader->SetSize(2), 20);
    reader->Release();
}

TEST_F(FileStreamTest, StringsRoundTripAndBadLengthsFail)
{
    IStream* stream = Open("strings.bin", 0x302);
    EXPECT_EQ(stream->WriteString(""), 0);
    EXPECT_EQ(stream->WriteString("abc"), 3);
    EXPECT_EQ(stream->WriteInt(9), 4);
    stream->Write("xy", 2);
    stream->Seek(0, STREAM_SEEK_BEGIN);
    char* text = nullptr;
    // A file reads 0 bytes as a success: the empty text is "".
    EXPECT_EQ(stream->ReadString(&text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    kv::core::StaticMemory().Free(text);
    EXPECT_EQ(stream->ReadString(&text), 3);
    EXPECT_STREQ(text, "abc");
    kv::core::StaticMemory().Free(text);
    EXPECT_EQ(stream->ReadString(&text), 0) << "9 bytes announced, 2 left";
    EXPECT_EQ(text, nullptr);
    stream->Release();
}
