#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace fs = std::filesystem;
using namespace kv::files;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() /
               ("kv_files_" + std::to_string(getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string At(const std::string& name) const { return (root / name).string(); }
    void Put(const std::string& name, const std::string& content) const
    {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << content;
    }
    std::string Names(const char* pattern) const
    {
        std::vector<FolderEntry> entries;
        EXPECT_TRUE(ListFolder(root.c_str(), pattern, entries));
        std::string names;
        for (const FolderEntry& entry : entries)
            names += (names.empty() ? "" : ",") + entry.name;
        return names;
    }

    fs::path root;
};

} // namespace

TEST_F(FilesTest, ListingIsSortedWithoutRegardToCase)
{
    for (const char* name : {"b.txt", "C.TXT", "a.cfg", "_x", "A.txt", "noext"})
        Put(name, "x");
    fs::create_directory(root / "Sub.d");
    EXPECT_EQ(Names("*.*"), "_x,a.cfg,A.txt,b.txt,C.TXT,noext,Sub.d");
    EXPECT_EQ(Names("*.TXT"), "A.txt,b.txt,C.TXT");
    EXPECT_EQ(Names("?.cfg"), "a.cfg");
    EXPECT_EQ(Names("noext.*"), "noext");
    EXPECT_EQ(Names("*.kvx"), "");

    std::vector<FolderEntry> entries;
    EXPECT_FALSE(ListFolder(At("missing").c_str(), "*", entries));
}

TEST_F(FilesTest, PatternsFollowWindowsWildcards)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "plain", true},     {"*.*", ".hidden", true}, {"*", "a.b.c", true},
        {"*.kvx", "Input.KVX", true}, {"*.kvx", "input.kvx.bak", false}, {"a?c", "abc", true},
        {"a?c", "ac", false},       {"*a*b", "xxaxxb", true}, {"*a*b", "xxaxxbx", false},
        {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FilesTest, FullPathsAreLexical)
{
    const std::string cwd = CurrentFolder();
    fs::create_directory(root / "real");
    fs::create_directory_symlink(root / "real", root / "link");
    struct Case {
        std::string name;
        std::string full;
    };
    const Case cases[] = {
        {"/a/./b//c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/..", "/"},
        {"\\tmp\\x", "/tmp/x"},
        {"rel/file", cwd + "/rel/file"},
        // The link stays a link: no resolution.
        {At("link") + "/../x", root.string() + "/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FullPath(c.name.c_str()), c.full) << c.name;
}

TEST_F(FilesTest, MissingPathsMatchComponentsWithoutRegardToCase)
{
    Put("Data/Gui/MM.xml", "menu");
    Put("Data/gui2/x", "");
    struct Case {
        std::string asked;
        std::string resolved;
    };
    const Case cases[] = {
        {At("Data/Gui/MM.xml"), At("Data/Gui/MM.xml")},
        {At("data/GUI/mm.XML"), At("Data/Gui/MM.xml")},
        {At("DATA\\gui\\MM.xml"), At("Data/Gui/MM.xml")},
        // The part that matches nothing stays as written.
        {At("data/Gui/new/File.txt"), At("Data/Gui/new/File.txt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveCase(c.asked.c_str()), c.resolved) << c.asked;

    FileHandle file = OpenFile(At("DATA/gui/mm.xml").c_str(), ACCESS_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_FILE);
    char text[8] = {};
    EXPECT_EQ(ReadFile(file, text, sizeof(text)), 4);
    EXPECT_STREQ(text, "menu");
    CloseFile(file);
}

TEST_F(FilesTest, ExactNameWinsOverACaseVariant)
{
    Put("Name.txt", "upper");
    Put("name.txt", "lower");
    EXPECT_EQ(ResolveCase(At("name.txt").c_str()), At("name.txt"));
    EXPECT_EQ(ResolveCase(At("Name.txt").c_str()), At("Name.txt"));
    // No exact match: the first in listing order.
    EXPECT_EQ(ResolveCase(At("NAME.TXT").c_str()), At("Name.txt"));
}

TEST_F(FilesTest, OpenFollowsCreateFileRules)
{
    Put("old.bin", "12345");
    fs::create_directory(root / "folder");
    struct Case {
        const char* name;
        uint32_t access;
        uint32_t disposition;
        bool opens;
        int64_t size; // after opening, -1 when it does not open
    };
    const Case cases[] = {
        {"old.bin", ACCESS_READ, OPEN_EXISTING, true, 5},
        {"old.bin", ACCESS_READ, TRUNCATE_EXISTING, false, -1}, // may not cut what it may not write
        {"old.bin", ACCESS_READ, CREATE_NEW, false, -1},
        {"old.bin", ACCESS_READ, CREATE_ALWAYS, true, 0},
        {"new1.bin", ACCESS_READ, OPEN_EXISTING, false, -1},
        {"new2.bin", ACCESS_READ, OPEN_ALWAYS, true, 0},
        {"folder", ACCESS_READ, OPEN_EXISTING, false, -1},
        {"folder", ACCESS_READ | ACCESS_WRITE, OPEN_ALWAYS, false, -1},
        {"old.bin", 0, OPEN_EXISTING, false, -1},
        {"old.bin", ACCESS_READ, 7, false, -1},
    };
    for (const Case& c : cases) {
        FileHandle file = OpenFile(At(c.name).c_str(), c.access, c.disposition);
        EXPECT_EQ(file != INVALID_FILE, c.opens) << c.name << " " << c.disposition;
        if (file != INVALID_FILE) {
            EXPECT_EQ(GetFileSize(file), c.size) << c.name << " " << c.disposition;
            CloseFile(file);
        }
    }
    EXPECT_TRUE(fs::is_directory(root / "folder"));
}

TEST_F(FilesTest, MappingShowsTheWholeContent)
{
    const std::string content(100000, 'k');
    Put("big.bin", content);
    FileHandle file = OpenFile(At("big.bin").c_str(), ACCESS_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_FILE);
    const void* view = MapFile(file, content.size());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(view), content.size()), content);
    UnmapFile(view, content.size());
    EXPECT_EQ(MapFile(file, 0), nullptr);
    CloseFile(file);
}

TEST_F(FilesTest, FoldersAreCreatedOnceAndFilesAreNoFolders)
{
    EXPECT_TRUE(CreateFolder(At("made").c_str()));
    EXPECT_TRUE(CreateFolder(At("made").c_str()));
    EXPECT_TRUE(IsFolder(At("MADE").c_str()));
    Put("plain", "");
    EXPECT_FALSE(CreateFolder(At("plain").c_str()));
    EXPECT_FALSE(IsFolder(At("plain").c_str()));
}
