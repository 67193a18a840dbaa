#pragma once
// A system whose file system works in a temporary folder that is also the
// current folder, shared by the tests of the file system's parts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/testing/scratch_folder.h"
#include "core/tests/test_modules.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "platform/files/files.h"

extern "C" ISystem* CreateSystem(int32_t version);

namespace kv::test {

namespace fs = std::filesystem;

struct Enumerated {
    std::vector<std::string> entries;
    int32_t stopAfter = -1; // false after this many entries
};

inline bool Collect(const char* path, uint32_t kind, void* user)
{
    auto* seen = static_cast<Enumerated*>(user);
    seen->entries.push_back(std::string(kind == ENTRY_FOLDER         ? "D "
                                         : kind == ENTRY_FILE         ? "F "
                                         : kind == ENTRY_ARCHIVE_FILE ? "M "
                                                                      : "R ") +
                             path);
    return seen->stopAfter < 0 || int32_t(seen->entries.size()) < seen->stopAfter;
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        liveBlocks = kv::core::StaticMemory().GetLiveBlocks();
        root = scratch.Path();
        savedFolder = kv::files::CurrentFolder();
        fs::create_directories(root / "cwd");
        kv::files::SetCurrentFolder((root / "cwd").c_str());
        system = CreateSystem(2);
        fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
        system->AddLogCallback(kv::test::CaptureLog, 0);
    }
    void TearDown() override
    {
        if (system)
            ShutDown();
        kv::files::SetCurrentFolder(savedFolder.c_str());
        EXPECT_EQ(kv::core::StaticMemory().GetLiveBlocks(), liveBlocks);
    }
    void ShutDown()
    {
        fileSystem->Release();
        EXPECT_EQ(system->Release(), 0);
        system = nullptr;
    }

    std::string At(const std::string& name) const { return (root / name).string(); }
    void Put(const std::string& name, const std::string& content) const
    {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << content;
    }
    static std::string ReadAll(IStream* stream)
    {
        std::string text(size_t(stream->GetSize()), '\0');
        stream->Read(text.data(), int32_t(text.size()));
        return text;
    }
    // The whole content of a name opened without the cache, "<none>" when
    // it does not open.
    std::string OpenText(const std::string& name)
    {
        IStream* stream = fileSystem->OpenFile(name.c_str(), OPEN_READ, 0, CACHE_BYPASS);
        if (!stream)
            return "<none>";
        std::string text = ReadAll(stream);
        stream->Release();
        return text;
    }
    std::vector<std::string> RootFolders()
    {
        Enumerated seen;
        fileSystem->EnumRootFolders(Collect, &seen);
        return seen.entries;
    }

    int32_t liveBlocks = 0;
    CScratchFolder scratch{"kv_fsys"};
    fs::path root;
    std::string savedFolder;
    ISystem* system = nullptr;
    IFileSystem* fileSystem = nullptr;
};


} // namespace kv::test
