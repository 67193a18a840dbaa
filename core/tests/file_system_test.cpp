#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/tests/file_system_fixture.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "platform/files/files.h"

namespace fs = std::filesystem;
using kv::test::Collect;
using kv::test::Enumerated;
using kv::test::FileSystemTest;
using kv::test::g_log;

TEST_F(FileSystemTest, SearchTriesTheNameThenRootFoldersInOrder)
{
    Put("cwd/x.txt", "cwd");
    Put("A/x.txt", "A");
    Put("B/x.txt", "B");
    Put("B/Gui/MM.xml", "menu");
    ASSERT_EQ(fileSystem->AddRootFolders("../A;../B"), RESULT_OK);

    struct Case {
        const char* name;
        const char* remove; // before opening
        const char* content;
        const char* path;
    };
    const Case cases[] = {
        {"x.txt", nullptr, "cwd", "cwd/x.txt"},
        {"x.txt", "cwd/x.txt", "A", "A/x.txt"},
        {"x.txt", "A/x.txt", "B", "B/x.txt"},
        {"gui\\mm.XML", nullptr, "menu", "B/Gui/MM.xml"}, // case and separators as Windows takes them
    };
    for (const Case& c : cases) {
        if (c.remove)
            fs::remove(root / c.remove);
        IStream* stream = fileSystem->OpenFile(c.name, OPEN_READ, 0, CACHE_BYPASS);
        ASSERT_NE(stream, nullptr) << c.name;
        EXPECT_EQ(ReadAll(stream), c.content);
        EXPECT_STREQ(stream->GetName(), c.name);
        EXPECT_EQ(stream->GetPath(), At(c.path));
        stream->Release();
    }

    EXPECT_EQ(fileSystem->OpenFile("nope.txt", OPEN_READ, 0, CACHE_BYPASS), nullptr);
    EXPECT_EQ(fileSystem->OpenFile("", OPEN_READ, 0, CACHE_BYPASS), nullptr);
    EXPECT_EQ(fileSystem->OpenFile(nullptr, OPEN_READ, 0, CACHE_BYPASS), nullptr);
    EXPECT_EQ(g_log.back(), "The file 'nope.txt' could not be found.");
}

TEST_F(FileSystemTest, AFileMadeForWritingGoesWhereItWasNamed)
{
    fileSystem->AddRootFolders(At("A").c_str());
    fs::create_directories(root / "A");
    IStream* stream = fileSystem->OpenFile("Data/config.txt", 0x301, 0, CACHE_CLONE);
    ASSERT_NE(stream, nullptr);
    stream->WriteString("x");
    stream->Release();
    EXPECT_TRUE(fs::exists(root / "cwd/Data/config.txt"));
    EXPECT_FALSE(fs::exists(root / "A/Data"));

    // Not cached: the report lists no stream.
    ShutDown();
    EXPECT_EQ(std::count_if(g_log.begin(), g_log.end(), [](const std::string& l) { return l.find("#0001") != l.npos; }),
              0);
}

TEST_F(FileSystemTest, CacheModesCloneShareOrBypass)
{
    Put("A/clone.txt", "0123");
    Put("A/shared.txt", "4567");
    Put("A/bypass.txt", "89");
    fileSystem->AddRootFolders(At("A").c_str());

    IStream* first = fileSystem->OpenFile("clone.txt", OPEN_READ, 0, CACHE_CLONE);
    first->Seek(2, STREAM_SEEK_BEGIN);
    IStream* second = fileSystem->OpenFile("CLONE.TXT", OPEN_READ, 0, CACHE_CLONE);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Seek(0, STREAM_SEEK_CURRENT), 0);
    EXPECT_EQ(ReadAll(second), "0123");

    IStream* shared = fileSystem->OpenFile("shared.txt", OPEN_READ, 0, CACHE_SHARED);
    IStream* sharedAgain = fileSystem->OpenFile("shared.txt", OPEN_READ, 0, CACHE_SHARED);
    EXPECT_EQ(sharedAgain, shared);
    EXPECT_EQ(shared->AddRef(), 4) << "two callers and the cache";
    shared->Release();

    IStream* bypass = fileSystem->OpenFile("bypass.txt", OPEN_READ, 0, CACHE_BYPASS);
    IStream* bypassAgain = fileSystem->OpenFile("bypass.txt", OPEN_READ, 0, CACHE_BYPASS);
    EXPECT_NE(bypass, bypassAgain);
    EXPECT_EQ(bypass->Release(), 0);
    EXPECT_EQ(bypassAgain->Release(), 0);

    for (IStream* stream : {first, second, shared, sharedAgain})
        stream->Release();
    g_log.clear();
    ShutDown();
    const std::vector<std::string> report = {
        "FSYS: Profiling",
        "FSYS: =========",
        "FSYS: Files known  : 0",
        "FSYS: File Accesses: 0",
        "FSYS: File Handles : 0",
        "FSYS: File Times   :  0.000 sec",
        "FSYS: Files/Sec    :  0.000 sec",
        "FSYS: ",
        "FSYS: File Cache",
        "FSYS: ==========",
        "FSYS: #0001: clone.txt (2 times used, 1 cloned)",
        "FSYS: #0002: shared.txt (2 times used, 0 cloned)",
        "FSYS: ",
    };
    EXPECT_EQ(g_log, report);
}

TEST_F(FileSystemTest, FlushedCacheOpensAnew)
{
    Put("A/x.txt", "x");
    fileSystem->AddRootFolders(At("A").c_str());
    IStream* first = fileSystem->OpenFile("x.txt", OPEN_READ, 0, CACHE_SHARED);
    EXPECT_EQ(fileSystem->FlushCache(), RESULT_OK);
    IStream* second = fileSystem->OpenFile("x.txt", OPEN_READ, 0, CACHE_SHARED);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Release(), 0) << "the cache let go of it";
    second->Release();
}

TEST_F(FileSystemTest, RootFolderWrittenTwoWaysIsAddedOnce)
{
    fs::create_directories(root / "cwd/Data");
    // Literals: the file system must not write into the caller's text.
    EXPECT_EQ(fileSystem->AddRootFolders("Data/;Data;./Data;Data//;../cwd/Data"), RESULT_OK);
    const std::string full = At("cwd/Data");
    EXPECT_EQ(RootFolders(), std::vector<std::string>{"R " + full});
    EXPECT_EQ(g_log, std::vector<std::string>{"[FSYS] Added rootfolder: \"Data\" => \"" + full + "\""});

    // Adding compares with case, removing without.
    EXPECT_EQ(fileSystem->AddRootFolders("DATA;Other"), RESULT_OK);
    EXPECT_EQ(RootFolders().size(), 3u);
    EXPECT_EQ(fileSystem->RemoveRootFolders("data"), RESULT_OK);
    EXPECT_EQ(RootFolders(), std::vector<std::string>{"R " + At("cwd/Other")});
    EXPECT_EQ(fileSystem->AddRootFolders(nullptr), RESULT_UNKNOWN_ERROR);
    EXPECT_EQ(fileSystem->RemoveRootFolders(nullptr), RESULT_UNKNOWN_ERROR);
}

TEST_F(FileSystemTest, EnumRootFoldersStopsWhenTold)
{
    fileSystem->AddRootFolders("one;two;three");
    Enumerated seen;
    seen.stopAfter = 2;
    EXPECT_EQ(fileSystem->EnumRootFolders(Collect, &seen), RESULT_CALL_FAILED);
    EXPECT_EQ(seen.entries.size(), 2u);
    EXPECT_EQ(fileSystem->EnumRootFolders(nullptr, nullptr), RESULT_INVALID_PARAMETER);
}

TEST_F(FileSystemTest, EnumFilesListsPatternsInOrderPerRootFolder)
{
    for (const char* name : {"A/b.txt", "A/A.TXT", "A/z.cfg", "A/c.bin", "B/m.cfg", "B/l.txt"})
        Put(name, "");
    fileSystem->AddRootFolders((At("A") + ";" + At("B")).c_str());
    const char patterns[] = "*.txt\0*.cfg\0";

    Enumerated all;
    EXPECT_EQ(fileSystem->EnumFiles(patterns, ENUM_DISK | ENUM_FILES, Collect, &all), RESULT_OK);
    const std::vector<std::string> expected = {"F " + At("A/A.TXT"), "F " + At("A/b.txt"), "F " + At("A/z.cfg"),
                                               "F " + At("B/l.txt"), "F " + At("B/m.cfg")};
    EXPECT_EQ(all.entries, expected);

    // A false ends only the folder being scanned.
    Enumerated first;
    first.stopAfter = 1;
    fileSystem->EnumFiles(patterns, ENUM_DISK | ENUM_FILES, Collect, &first);
    EXPECT_EQ(first.entries, (std::vector<std::string>{"F " + At("A/A.TXT"), "F " + At("B/l.txt")}));

    Enumerated none;
    EXPECT_EQ(fileSystem->EnumFiles("\0", ENUM_DISK | ENUM_FILES, Collect, &none), RESULT_CALL_FAILED);
    EXPECT_EQ(fileSystem->EnumFiles(patterns, 0, Collect, &none), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(fileSystem->EnumFiles(patterns, ENUM_DISK, nullptr, nullptr), RESULT_INVALID_PARAMETER);
    EXPECT_TRUE(none.entries.empty());
}

TEST_F(FileSystemTest, RecursionSkipsDotFoldersAndNeverLoopsThroughLinks)
{
    Put("A/a.b/inner.txt", "");
    Put("A/.hidden/secret.txt", "");
    Put("A/top.txt", "");
    fs::create_directories(root / "A/sub");
    fs::create_directory_symlink(root / "A", root / "A/sub/loop");
    fileSystem->AddRootFolders(At("A").c_str());

    Enumerated seen;
    EXPECT_EQ(fileSystem->EnumFiles("*.txt\0", ENUM_DISK | ENUM_FOLDERS | ENUM_RECURSE | ENUM_FILES, Collect, &seen),
              RESULT_OK);
    const std::vector<std::string> expected = {
        "D " + At("A/a.b"), "F " + At("A/a.b/inner.txt"), "D " + At("A/sub"), "D " + At("A/sub/loop"),
        "F " + At("A/top.txt"),
    };
    EXPECT_EQ(seen.entries, expected);

    // Folders only: nothing is descended into without ENUM_RECURSE.
    Enumerated folders;
    fileSystem->EnumFiles("*\0", ENUM_DISK | ENUM_FOLDERS, Collect, &folders);
    EXPECT_EQ(folders.entries, (std::vector<std::string>{"D " + At("A/a.b"), "D " + At("A/sub")}));
}

TEST_F(FileSystemTest, CreateFoldersBuildsEachLevelAndReportsFailure)
{
    EXPECT_EQ(fileSystem->CreateFolders((At("n1/n2/n3") + "/file.txt").c_str()), RESULT_OK);
    EXPECT_TRUE(fs::is_directory(root / "n1/n2/n3"));
    EXPECT_FALSE(fs::exists(root / "n1/n2/n3/file.txt"));
    EXPECT_TRUE(g_log.empty());

    Put("plain", "");
    EXPECT_EQ(fileSystem->CreateFolders((At("plain/sub") + "/x").c_str()), RESULT_OK);
    EXPECT_EQ(g_log, std::vector<std::string>{"Filesystem: Could not create folder " + At("plain/sub") + "/"});
    EXPECT_EQ(fileSystem->CreateFolders("noslash"), RESULT_OK);
    EXPECT_FALSE(fs::exists(root / "cwd/noslash"));
}

TEST_F(FileSystemTest, NormalizePathTurnsBackslashes)
{
    char path[] = "Data\\Sounds\\jingle1.wav";
    EXPECT_EQ(fileSystem->NormalizePath(path), RESULT_OK);
    EXPECT_STREQ(path, "Data/Sounds/jingle1.wav");
    char empty[] = "";
    EXPECT_EQ(fileSystem->NormalizePath(empty), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(fileSystem->NormalizePath(nullptr), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(fileSystem->QueryInterface(kv::FourCC("IPIM")), nullptr);
    EXPECT_EQ(fileSystem->QueryInterface(0), fileSystem);
    fileSystem->Release();
}

TEST_F(FileSystemTest, ModulesLoadFromTheRootFolders)
{
    fs::create_directories(root / "mods");
    kv::test::CopyTestModules(root / "mods", {"empty.kvx"});
    fileSystem->AddRootFolders(At("mods").c_str());
    const std::string saved = kv::files::CurrentFolder();

    for (const std::string& name : {std::string("empty.kvx"), At("mods/empty.kvx"), std::string("../mods/empty.kvx")}) {
        ModuleHandle module = fileSystem->LoadModule(name.c_str());
        ASSERT_NE(module, nullptr) << name;
        EXPECT_NE(fileSystem->GetModuleProc(module, "GetPlugInList"), nullptr);
        EXPECT_EQ(fileSystem->GetModuleProc(module, "NotThere"), nullptr);
        EXPECT_EQ(fileSystem->FreeModule(module), RESULT_OK);
        EXPECT_EQ(kv::files::CurrentFolder(), saved);
    }
    EXPECT_EQ(fileSystem->LoadModule("missing.kvx"), nullptr);
    EXPECT_EQ(fileSystem->LoadModule(nullptr), nullptr);
    EXPECT_EQ(fileSystem->FreeModule(nullptr), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(fileSystem->GetModuleProc(nullptr, "CreatePlugIn"), nullptr);
}
