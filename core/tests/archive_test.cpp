#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/tests/file_system_fixture.h"
#include "core/tests/modules/test_archive.h"
#include "kv/IFileFilter.h"

namespace fs = std::filesystem;
using kv::test::Collect;
using kv::test::Enumerated;
using kv::test::g_log;

namespace {

struct MemberContent {
    std::string name;
    std::string content;
};

void PutU32(std::string& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(char(value >> shift));
}

void SetU32(std::string& bytes, size_t at, uint32_t value)
{
    std::string field;
    PutU32(field, value);
    bytes.replace(at, 4, field);
}

// Offsets of the fields of the first member in an archive built by
// ArchiveBytes, for tests that make the archive lie.
constexpr size_t COUNT_AT = 8;
constexpr size_t FIRST_NAME_LENGTH_AT = 12;

std::string ArchiveBytes(const std::vector<MemberContent>& members, uint32_t flags = 0)
{
    size_t tableSize = 12;
    for (const MemberContent& member : members)
        tableSize += 12 + member.name.size();
    std::string bytes(TEST_ARCHIVE_MAGIC, 4);
    PutU32(bytes, flags);
    PutU32(bytes, uint32_t(members.size()));
    size_t offset = tableSize;
    for (const MemberContent& member : members) {
        PutU32(bytes, uint32_t(member.name.size()));
        bytes += member.name;
        PutU32(bytes, uint32_t(offset));
        PutU32(bytes, uint32_t(member.content.size()));
        offset += member.content.size();
    }
    for (const MemberContent& member : members)
        bytes += member.content;
    return bytes;
}

// The file system over a root folder "mods" that holds the archive-handler
// test modules.
class ArchiveTest : public kv::test::FileSystemTest {
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        fs::create_directories(root / "mods");
        kv::test::CopyTestModules(root / "mods", {"archive_a.kvx", "archive_b.kvx", "archive_none.kvx"});
    }
    void AddModules() { ASSERT_EQ(fileSystem->AddRootFolders(At("mods").c_str()), RESULT_OK); }
    std::vector<std::string> HandlerLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : g_log)
            if (line.rfind("archive-", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    std::vector<std::string> Members()
    {
        Enumerated seen;
        fileSystem->EnumFiles("*\0", ENUM_ARCHIVES, Collect, &seen);
        return seen.entries;
    }
};

// Remembers every notification, tagged with the filter's own name.
class RecordingFilter final : public IFileFilter {
public:
    RecordingFilter(const char* tag, std::vector<std::string>& heard) : m_tag(tag), m_heard(heard) {}
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    int32_t OnBeforeOpen(const char* path, uint32_t openMode, uint32_t) override
    {
        m_heard.push_back(m_tag + " before " + path + " " + std::to_string(openMode));
        return 0;
    }
    int32_t OnAfterOpen(const char* path, uint32_t openMode, uint32_t) override
    {
        m_heard.push_back(m_tag + " after " + path + " " + std::to_string(openMode));
        return 0;
    }

private:
    std::string m_tag;
    std::vector<std::string>& m_heard;
};

} // namespace

TEST_F(ArchiveTest, HandlersComeFromRootFoldersLastRegisteredFirst)
{
    AddModules();
    // Registered a, b, none; the update walks them from the last: "none"
    // makes nothing and its entry is taken by b.
    EXPECT_EQ(HandlerLines(), (std::vector<std::string>{"archive-b: created", "archive-a: created"}));

    // Another root folder updates the table again; nothing is made twice.
    fs::create_directories(root / "more");
    fileSystem->AddRootFolders(At("more").c_str());
    EXPECT_EQ(HandlerLines().size(), 2u);

    Put("mods/pack.tarc", ArchiveBytes({{"a.txt", "A"}}));
    Put("mods/junk.bin", "not an archive");
    g_log.clear();
    EXPECT_EQ(fileSystem->MountArchive("pack.tarc"), RESULT_OK);
    EXPECT_EQ(HandlerLines(), std::vector<std::string>{"archive-b: offered pack.tarc"});
    g_log.clear();
    EXPECT_EQ(fileSystem->MountArchive("junk.bin"), RESULT_CALL_FAILED);
    EXPECT_EQ(HandlerLines(),
              (std::vector<std::string>{"archive-b: offered junk.bin", "archive-a: offered junk.bin"}));
    EXPECT_EQ(fileSystem->MountArchive("nowhere.tarc"), RESULT_FILE_NOT_FOUND);

    // Handlers go with the file system, before the manager unloads their
    // modules (a release into an unloaded module would not return).
    g_log.clear();
    ShutDown();
    const auto released = std::find(g_log.begin(), g_log.end(), "archive-b: released");
    ASSERT_NE(released, g_log.end());
    EXPECT_EQ(*(released + 1), "archive-a: released");
}

TEST_F(ArchiveTest, MountingAddsTheArchiveFolderAsRootFolder)
{
    Put("mods/sub/pack.tarc", ArchiveBytes({{"a.txt", "A"}}));
    EXPECT_EQ(fileSystem->MountArchive(At("mods/sub/pack.tarc").c_str()), RESULT_CALL_FAILED)
        << "no handler before the modules' folder is a root folder";
    EXPECT_EQ(RootFolders(), std::vector<std::string>{"R " + At("mods/sub")});
    AddModules();
    EXPECT_EQ(fileSystem->MountArchive("../mods/sub/PACK.TARC"), RESULT_OK);
    EXPECT_EQ(fileSystem->MountArchive(At("mods/sub/pack.tarc").c_str()), RESULT_OK);
    EXPECT_EQ(HandlerLines().size(), 3u) << "the second mount of the same archive offers it to nobody";
    EXPECT_EQ(Members(), std::vector<std::string>{"M a.txt"});
}

TEST_F(ArchiveTest, MembersOpenAfterRootFilesAndTheFirstArchiveKeepsAName)
{
    AddModules();
    Put("mods/first.tarc", ArchiveBytes({{"data/x.bin", "first"}, {"empty.txt", ""}}));
    Put("mods/second.tarc", ArchiveBytes({{"data/x.bin", "second"}, {"Data/Y.bin", "y"}}));
    ASSERT_EQ(fileSystem->MountArchive("first.tarc"), RESULT_OK);
    ASSERT_EQ(fileSystem->MountArchive("second.tarc"), RESULT_OK);

    struct Case {
        std::string name;
        std::string content;
    };
    const Case cases[] = {
        {"data/x.bin", "first"},
        {"DATA/X.BIN", "first"}, // names compare without regard to case
        {"data/y.bin", "y"},
        {"empty.txt", ""},
        {At("mods") + "/data/x.bin", "<none>"}, // the exact member name, no root folder in front
        {"x.bin", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenText(c.name), c.content) << c.name;

    IStream* member = fileSystem->OpenFile("data/x.bin", OPEN_READ, 0, CACHE_SHARED);
    ASSERT_NE(member, nullptr);
    EXPECT_STREQ(member->GetName(), "data/x.bin");
    IStream* again = fileSystem->OpenFile("data/x.bin", OPEN_READ, 0, CACHE_SHARED);
    EXPECT_EQ(again, member) << "members are cached";
    member->Release();
    again->Release();

    // A file of a root folder comes before any member.
    Put("mods/data/x.bin", "disk");
    EXPECT_EQ(OpenText("data/x.bin"), "disk");

    g_log.clear();
    ShutDown();
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "FSYS: Files known  : 3"), g_log.end());
}

TEST_F(ArchiveTest, EnumerationListsMembersInNameOrderAndHidesMountedArchives)
{
    AddModules();
    Put("mods/pack.tarc", ArchiveBytes({{"b.txt", ""}, {"c/d.txt", ""}, {"A.txt", ""}, {"B2.txt", ""}}));
    Put("mods/loose.tarc", "not mounted");
    ASSERT_EQ(fileSystem->MountArchive("pack.tarc"), RESULT_OK);

    EXPECT_EQ(Members(), (std::vector<std::string>{"M A.txt", "M b.txt", "M B2.txt", "M c/d.txt"}));
    Enumerated two;
    two.stopAfter = 2;
    EXPECT_EQ(fileSystem->EnumFiles("*\0", ENUM_ARCHIVES, Collect, &two), RESULT_OK);
    EXPECT_EQ(two.entries, (std::vector<std::string>{"M A.txt", "M b.txt"}));

    struct Case {
        uint32_t flags;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {ENUM_DISK | ENUM_FILES, {"F " + At("mods/loose.tarc")}},
        {ENUM_DISK | ENUM_FILES | ENUM_INCLUDE_ARCHIVES, {"F " + At("mods/loose.tarc"), "F " + At("mods/pack.tarc")}},
        {ENUM_DISK | ENUM_FILES | ENUM_ARCHIVES,
         {"F " + At("mods/loose.tarc"), "M A.txt", "M b.txt", "M B2.txt", "M c/d.txt"}},
    };
    for (const Case& c : cases) {
        Enumerated seen;
        EXPECT_EQ(fileSystem->EnumFiles("*.tarc\0", c.flags, Collect, &seen), RESULT_OK);
        EXPECT_EQ(seen.entries, c.expected) << c.flags;
    }
}

TEST_F(ArchiveTest, LyingOrDecliningArchivesLeaveNoRecordAndNoMembers)
{
    AddModules();
    const std::string good = ArchiveBytes({{"a.txt", "AAAA"}, {"b.txt", "B"}});
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
    };
    const Case cases[] = {
        {"count beyond the file", [](std::string& b) { SetU32(b, COUNT_AT, 0x7fffffff); }},
        {"count one too many", [](std::string& b) { SetU32(b, COUNT_AT, 3); }},
        {"name longer than the file", [](std::string& b) { SetU32(b, FIRST_NAME_LENGTH_AT, 0xfffffff0); }},
        {"offset past the end", [](std::string& b) { SetU32(b, FIRST_NAME_LENGTH_AT + 4 + 5, 0xfffffffc); }},
        {"size past the end", [](std::string& b) { SetU32(b, FIRST_NAME_LENGTH_AT + 4 + 5 + 4, 5000); }},
        {"truncated table", [](std::string& b) { b.resize(FIRST_NAME_LENGTH_AT + 6); }},
        {"truncated data", [](std::string& b) { b.pop_back(); }},
        {"listed, then declined", [](std::string& b) { SetU32(b, 4, TEST_ARCHIVE_LIST_THEN_DECLINE); }},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.spoil(bytes);
        Put("mods/bad.tarc", bytes);
        EXPECT_EQ(fileSystem->MountArchive("bad.tarc"), RESULT_CALL_FAILED) << c.what;
        EXPECT_TRUE(Members().empty()) << c.what;
        EXPECT_EQ(OpenText("a.txt"), "<none>") << c.what;
        // Not mounted, so the disk scan reports it.
        Enumerated seen;
        fileSystem->EnumFiles("bad.tarc\0", ENUM_DISK | ENUM_FILES, Collect, &seen);
        EXPECT_EQ(seen.entries.size(), 1u) << c.what;
    }
}

TEST_F(ArchiveTest, MemberWhoseHandlerGivesNothingIsNotFound)
{
    AddModules();
    Put("mods/pack.tarc", ArchiveBytes({{"a.txt", "AAAA"}}));
    ASSERT_EQ(fileSystem->MountArchive("pack.tarc"), RESULT_OK);
    // The archive breaks after mounting: the handler answers null.
    Put("mods/pack.tarc", "gone");
    g_log.clear();
    EXPECT_EQ(fileSystem->OpenFile("a.txt", OPEN_READ, 0, CACHE_CLONE), nullptr);
    EXPECT_EQ(g_log.back(), "The file 'a.txt' could not be found.");
}

TEST_F(ArchiveTest, OnlyTheNewestFilterHearsOfOpensByName)
{
    AddModules();
    Put("mods/x.txt", "x");
    Put("mods/pack.tarc", ArchiveBytes({{"member.txt", "m"}}));
    ASSERT_EQ(fileSystem->MountArchive("pack.tarc"), RESULT_OK);
    std::vector<std::string> heard;
    RecordingFilter first("F1", heard), second("F2", heard);
    EXPECT_EQ(fileSystem->AddFilter(&first), RESULT_OK);
    EXPECT_EQ(fileSystem->AddFilter(&second), RESULT_OK);
    EXPECT_EQ(fileSystem->AddFilter(&second), RESULT_CALL_FAILED);
    EXPECT_EQ(fileSystem->AddFilter(nullptr), RESULT_INVALID_PARAMETER);

    struct Case {
        const char* name;
        std::vector<std::string> heard;
    };
    const std::string inMods = At("mods");
    const Case cases[] = {
        // The name itself, then the root folder where it opens.
        {"x.txt", {"F2 before x.txt 0", "F2 before " + inMods + "/x.txt 0", "F2 after " + inMods + "/x.txt 0"}},
        // Failed attempts get no after-notification, the member itself none
        // at all; the handler's own open of its archive is one by name.
        {"member.txt",
         {"F2 before member.txt 0", "F2 before " + inMods + "/member.txt 0", "F2 before " + inMods + "/pack.tarc 0",
          "F2 after " + inMods + "/pack.tarc 0"}},
    };
    for (const Case& c : cases) {
        heard.clear();
        IStream* stream = fileSystem->OpenFile(c.name, OPEN_READ, 0, CACHE_BYPASS);
        ASSERT_NE(stream, nullptr) << c.name;
        stream->Release();
        EXPECT_EQ(heard, c.heard) << c.name;
    }

    EXPECT_EQ(fileSystem->RemoveFilter(&second), RESULT_OK);
    EXPECT_EQ(fileSystem->RemoveFilter(&second), RESULT_CALL_FAILED);
    heard.clear();
    EXPECT_EQ(OpenText(At("mods/x.txt")), "x");
    EXPECT_EQ(heard, (std::vector<std::string>{"F1 before " + inMods + "/x.txt 0", "F1 after " + inMods + "/x.txt 0"}));

    // A filter left registered is reported, after the handlers are gone,
    // and not released.
    g_log.clear();
    ShutDown();
    char expected[64];
    snprintf(expected, sizeof expected, "FSYS: Unremoved filter found %p", static_cast<void*>(&first));
    const auto report = std::find(g_log.begin(), g_log.end(), expected);
    ASSERT_NE(report, g_log.end());
    EXPECT_LT(std::find(g_log.begin(), g_log.end(), "archive-a: released"), report);
}
