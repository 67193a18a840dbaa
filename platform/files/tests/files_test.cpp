#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/file_size_limit.h"
#include "platform/files/files.h"
#include "platform/os/testing/child_process.h"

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
    std::string Read(const std::string& name) const
    {
        std::ifstream file(root / name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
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

// An open that would wait on the FIFO is released by opening its other end,
// so that a fault fails the test rather than holding it to its time limit.
// One that waits on even then fails the test with a line and is left to
// the end of the process on a thread of its own: the open runs on a
// detached thread, which holds what it needs itself.
FileHandle OpenWithoutWaiting(const std::function<FileHandle()>& open, const std::string& fifo, bool* waited)
{
    constexpr auto BOUND = std::chrono::seconds(5);
    auto done = std::make_shared<std::promise<FileHandle>>();
    std::future<FileHandle> opened = done->get_future();
    std::thread([open, done] { done->set_value(open()); }).detach();
    *waited = opened.wait_for(BOUND) == std::future_status::timeout;
    if (!*waited)
        return opened.get();
    const int otherEnd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    const bool ended = opened.wait_for(BOUND) == std::future_status::ready;
    ::close(otherEnd);
    if (!ended) {
        ADD_FAILURE() << "the open of " << fifo << " did not end, even once the FIFO's other end was opened";
        return INVALID_FILE;
    }
    return opened.get();
}

TEST_F(FilesTest, AFifoOrADeviceNeverOpensAndTheOpenDoesNotWait)
{
    const std::string fifo = At("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const struct Case {
        std::string path;
        uint32_t access;
        uint32_t disposition;
    } cases[] = {
        {fifo, ACCESS_READ, OPEN_EXISTING},
        {fifo, ACCESS_WRITE, OPEN_EXISTING},
        {fifo, ACCESS_WRITE, CREATE_ALWAYS},
        {fifo, ACCESS_READ | ACCESS_WRITE, OPEN_ALWAYS},
        {"/dev/null", ACCESS_READ, OPEN_EXISTING},
        {"/dev/null", ACCESS_WRITE, TRUNCATE_EXISTING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.access) + " " + std::to_string(c.disposition));
        bool waited = false;
        const FileHandle file =
            OpenWithoutWaiting([&] { return OpenFile(c.path.c_str(), c.access, c.disposition); }, fifo, &waited);
        EXPECT_FALSE(waited);
        EXPECT_EQ(file, INVALID_FILE);
        CloseFile(file);
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// The program's own file is created or emptied only where its name is a
// regular file of one name: whatever else stands there is left as it was.
TEST_F(FilesTest, AnOwnFileIsEmptiedOnlyWhereItsNameIsAPlainFileOfItsOwn)
{
    using Path = const std::string&;
    const struct Case {
        const char* name;
        std::string path;
        std::function<void(Path)> place; // makes what stands at the path
        bool opens;
    } cases[] = {
        {"no file yet", At("new.log"), [](Path) {}, true},
        {"an earlier file", At("old.log"), [](Path path) { std::ofstream(path) << "an earlier start"; }, true},
        {"a link to a file", At("link.log"), [this](Path path) { fs::create_symlink(At("library"), path); }, false},
        {"a link to nothing", At("dangling.log"), [this](Path path) { fs::create_symlink(At("nothing"), path); },
         false},
        {"a second name of a file", At("hard.log"),
         [this](Path path) { fs::create_hard_link(At("library"), path); }, false},
        {"a FIFO", At("fifo.log"), [](Path path) { EXPECT_EQ(mkfifo(path.c_str(), 0666), 0); }, false},
        {"a folder", At("folder.log"), [](Path path) { fs::create_directory(path); }, false},
        {"a device", "/dev/null", [](Path) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put("library", "the core library");
        fs::remove(At("nothing"));
        const std::string& path = c.path;
        c.place(path);
        const fs::file_type type = fs::symlink_status(path).type();
        bool waited = false;
        const FileHandle file = OpenWithoutWaiting([&] { return CreateOwnFile(path.c_str()); }, path, &waited);
        EXPECT_FALSE(waited);
        EXPECT_EQ(file != INVALID_FILE, c.opens);
        if (file != INVALID_FILE) {
            EXPECT_EQ(GetFileSize(file), 0);
            EXPECT_EQ(WriteFile(file, "line\n", 5), 5);
            CloseFile(file);
        } else {
            EXPECT_EQ(fs::symlink_status(path).type(), type);
        }
        EXPECT_EQ(Read("library"), "the core library");
        EXPECT_FALSE(fs::exists(At("nothing")));
    }
}

// Some devices act on being opened, so what is no regular file must be
// refused before any open of it: inotify reports every open of a watched
// name, and a regular file beside the FIFO shows that it would.
TEST_F(FilesTest, WhatIsNoRegularFileIsRefusedWithoutBeingOpened)
{
    const std::string fifo = At("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    Put("plain", "content");
    // The look before the open opens the name with O_PATH, which some
    // kernels report as an open too; there the test cannot tell a look from
    // an open.
    {
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, At("plain").c_str(), IN_OPEN), 0);
        const int look = ::open(At("plain").c_str(), O_PATH | O_CLOEXEC);
        ASSERT_GE(look, 0);
        ::close(look);
        char events[4096];
        const bool reported = read(watch, events, sizeof events) > 0;
        ::close(watch);
        if (reported)
            GTEST_SKIP() << "this kernel reports a look at a name (O_PATH) as an open of it";
    }
    const struct Case {
        const char* name;
        std::string path;
        std::function<FileHandle(const char*)> open;
        bool opens;
    } cases[] = {
        {"a regular file read", At("plain"), [](const char* p) { return OpenFile(p, ACCESS_READ, OPEN_EXISTING); },
         true},
        {"a FIFO read", fifo, [](const char* p) { return OpenFile(p, ACCESS_READ, OPEN_EXISTING); }, false},
        {"a FIFO written", fifo, [](const char* p) { return OpenFile(p, ACCESS_WRITE, OPEN_EXISTING); }, false},
        {"a FIFO cut", fifo, [](const char* p) { return OpenFile(p, ACCESS_WRITE, TRUNCATE_EXISTING); }, false},
        {"a FIFO replaced", fifo, [](const char* p) { return OpenFile(p, ACCESS_WRITE, CREATE_ALWAYS); }, false},
        {"a FIFO opened always", fifo,
         [](const char* p) { return OpenFile(p, ACCESS_READ | ACCESS_WRITE, OPEN_ALWAYS); }, false},
        {"a FIFO as an own file", fifo, [](const char* p) { return CreateOwnFile(p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, c.path.c_str(), IN_OPEN), 0);
        bool waited = false;
        const FileHandle file = OpenWithoutWaiting([&] { return c.open(c.path.c_str()); }, fifo, &waited);
        EXPECT_FALSE(waited);
        EXPECT_EQ(file != INVALID_FILE, c.opens);
        CloseFile(file);
        char events[4096];
        const bool opened = read(watch, events, sizeof events) > 0;
        EXPECT_EQ(opened, c.opens);
        ::close(watch);
    }
}

// A game file read through a link is fine; a file is never created through
// a link that points at nothing, whatever the open.
TEST_F(FilesTest, LinksAreReadThroughButNeverCreatedThrough)
{
    Put("target", "game data");
    fs::create_symlink(At("target"), At("link"));
    fs::create_symlink(At("nothing"), At("dangling"));
    const struct Case {
        const char* name;
        uint32_t access;
        uint32_t disposition;
        bool opens;
    } cases[] = {
        {"link", ACCESS_READ, OPEN_EXISTING, true},
        {"dangling", ACCESS_READ, OPEN_EXISTING, false},
        {"dangling", ACCESS_READ, OPEN_ALWAYS, false},
        {"dangling", ACCESS_WRITE, OPEN_ALWAYS, false},
        {"dangling", ACCESS_WRITE, CREATE_ALWAYS, false},
        {"dangling", ACCESS_READ | ACCESS_WRITE, CREATE_NEW, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.access) + " " + std::to_string(c.disposition));
        const FileHandle file = OpenFile(At(c.name).c_str(), c.access, c.disposition);
        EXPECT_EQ(file != INVALID_FILE, c.opens);
        if (file != INVALID_FILE) {
            char bytes[16] = {};
            EXPECT_EQ(ReadFile(file, bytes, sizeof bytes), 9);
            EXPECT_STREQ(bytes, "game data");
        }
        CloseFile(file);
        EXPECT_FALSE(fs::exists(At("nothing")));
        EXPECT_TRUE(fs::is_symlink(At(c.name)));
    }
}

enum class Replaced { DONE, REFUSED, INCOMPLETE };

// "NEW!" written over the start of a replacement of path, as a player's
// file is saved.
Replaced Replace(const std::string& path, bool keepContent)
{
    Replacement replacement;
    if (!BeginReplace(path.c_str(), keepContent, replacement))
        return Replaced::REFUSED;
    const bool written = WriteFile(replacement.file, "NEW!", 4) == 4;
    return FinishReplace(replacement, written) ? Replaced::DONE : Replaced::INCOMPLETE;
}

// A player's file is replaced whole or not at all: whatever goes wrong, the
// old bytes stay where they were, nothing is written through a link or into
// what is no regular file, and no half-written file is left beside it.
TEST_F(FilesTest, AReplacedFileIsWrittenWholeOrLeftAsItWas)
{
    using Path = const std::string&;
    const std::string old = "OLD!and the rest";
    const struct Case {
        const char* name;
        std::function<void(Path)> place; // makes what stands at the path
        bool keepRest; // the old content is kept past what is written
        rlim_t sizeLimit; // 0: none
        Replaced result;
        std::string after; // the bytes at the path afterwards; "" for what is no file
    } cases[] = {
        {"no file yet", [](Path) {}, false, 0, Replaced::DONE, "NEW!"},
        {"an old file", [&](Path path) { std::ofstream(path) << old; }, false, 0, Replaced::DONE, "NEW!"},
        {"an old file, its rest kept", [&](Path path) { std::ofstream(path) << old; }, true, 0, Replaced::DONE,
         "NEW!and the rest"},
        {"a full disk", [&](Path path) { std::ofstream(path) << old; }, false, 2, Replaced::INCOMPLETE, old},
        {"a full disk, the rest kept", [&](Path path) { std::ofstream(path) << old; }, true, 6,
         Replaced::REFUSED, old},
        {"a link to a file", [this](Path path) { fs::create_symlink(At("other"), path); }, false, 0,
         Replaced::REFUSED, ""},
        {"a link to nothing", [this](Path path) { fs::create_symlink(At("nothing"), path); }, false, 0,
         Replaced::REFUSED, ""},
        {"a folder", [](Path path) { fs::create_directory(path); }, false, 0, Replaced::REFUSED, ""},
        {"a FIFO", [](Path path) { EXPECT_EQ(mkfifo(path.c_str(), 0666), 0); }, true, 0, Replaced::REFUSED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::create_directories(root / "folder");
        Put("other", "another file");
        const std::string path = At("folder/progress");
        c.place(path);
        const fs::file_type type = fs::symlink_status(path).type();
        Replaced result;
        {
            kv::test::CFileSizeLimit limit(c.sizeLimit);
            ASSERT_TRUE(limit.Set());
            result = Replace(path, c.keepRest);
        }
        EXPECT_EQ(result, c.result);
        if (!c.after.empty()) {
            EXPECT_EQ(Read("folder/progress"), c.after);
        } else {
            EXPECT_EQ(fs::symlink_status(path).type(), type);
        }
        EXPECT_EQ(Read("other"), "another file");
        EXPECT_FALSE(fs::exists(At("nothing")));
        size_t names = 0;
        for (const auto& entry : fs::directory_iterator(root / "folder"))
            names += entry.path().filename() != "progress";
        EXPECT_EQ(names, 0u) << "a file left beside it";
    }
}

TEST_F(FilesTest, AReplacedFileKeepsItsPermissions)
{
    Put("settings", "old");
    fs::permissions(At("settings"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(Replace(At("settings"), false), Replaced::DONE);
    EXPECT_EQ(Read("settings"), "NEW!");
    EXPECT_EQ(fs::status(At("settings")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A file the player may not write (made read-only) is not replaced, though
// the folder takes new files: the old bytes and the mode stay. Root writes
// anything, so the replacement runs as a player would.
TEST_F(FilesTest, AFileThePlayerMayNotWriteIsNotReplaced)
{
    Put("settings", "old");
    fs::permissions(root, fs::perms::all);
    fs::permissions(At("settings"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(At("settings").c_str(), kv::os::test::UNPRIVILEGED_ID, kv::os::test::UNPRIVILEGED_ID), 0);
    }
    const std::string path = At("settings");
    const kv::os::test::SUnprivilegedRun run =
        kv::os::test::RunForkedUnprivileged({root.string()}, [&] { return Replace(path, false) == Replaced::REFUSED; });
    if (run.outcome == kv::os::test::SUnprivilegedRun::CANNOT_RUN)
        GTEST_SKIP() << run.why;
    EXPECT_EQ(run.outcome, kv::os::test::SUnprivilegedRun::PASSED);
    EXPECT_EQ(Read("settings"), "old");
    EXPECT_EQ(Names("*"), "settings") << "a file left beside it";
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
