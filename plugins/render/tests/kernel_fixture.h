#pragma once
// A system object, file system and recording device for driving the
// kernel without loading the module.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/module_memory.h"
#include "kv/IFileSystem.h"
#include "kv/ISystem.h"
#include "platform/gfx9/recording/recording_device.h"
#include "plugins/render/drawcore.h"

namespace kv::render::testing {

using Calls = std::vector<std::string>;

class FakeFileSystem final : public IFileSystem {
public:
    int32_t references = 1;

    int32_t AddRef() override { return ++references; }
    int32_t Release() override { return --references; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    IStream* OpenFile(const char* path, uint32_t, uint32_t, uint32_t cacheMode) override;
    int32_t Reserved(int32_t) override { return 0; }
    int32_t MountArchive(const char*) override { return RESULT_CALL_FAILED; }
    int32_t AddRootFolders(const char*) override { return RESULT_OK; }
    int32_t RemoveRootFolders(const char*) override { return RESULT_OK; }
    int32_t EnumRootFolders(EnumCallback, void*) override { return RESULT_OK; }
    int32_t EnumFiles(const char*, uint32_t, EnumCallback, void*) override { return RESULT_OK; }
    int32_t NormalizePath(char*) override { return RESULT_OK; }
    int32_t CreateFolders(const char*) override { return RESULT_OK; }
    int32_t FlushCache() override { return RESULT_OK; }
    ModuleHandle LoadModule(const char*) override { return nullptr; }
    int32_t FreeModule(ModuleHandle) override { return RESULT_OK; }
    void* GetModuleProc(ModuleHandle, const char*) override { return nullptr; }
    int32_t AddFilter(IFileFilter*) override { return RESULT_OK; }
    int32_t RemoveFilter(IFileFilter*) override { return RESULT_OK; }

    std::vector<std::string> opened;
    // The text "Drawcore.cfg" opens to; without one it is missing.
    const char* renderConfig = nullptr;
    IMemory* memory = nullptr;
};

// Hands out the memory manager, the file system and the real configuration
// reader (the last two can be withheld); a fatal error ends the process as
// the real system object does.
class FakeSystem final : public ISystem {
public:
    core::CMemory memory;
    FakeFileSystem fileSystem;
    bool offerFileSystem = true;
    bool offerConfig = true;

    FakeSystem() { fileSystem.memory = &memory; }

    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    void* GetInterface(uint32_t code, int32_t version) override;
    IRandom* CreateRandom() override { return nullptr; }
    [[noreturn]] void FatalError(const char* format, ...) override;
    void Log(const char*, ...) override {}
    void AddLogCallback(LogCallback, int32_t) override {}
    void RemoveLogCallback(LogCallback, int32_t) override {}
    void DebugLog(int32_t, const char*, ...) override {}
    TimerFunction GetTimer() override { return nullptr; }
    void AddLogListener(ILogListener*) override {}
    void RemoveLogListener(ILogListener*) override {}
    const char* Format(const char*, ...) override { return ""; }
    INameTable* CreateNameTable() override { return nullptr; }
};

// The recording the kernel's Direct3D is made on (Direct3DCreate9 takes no context).
std::shared_ptr<gfx9::Recorder>& CurrentRecorder();
gfx9::Direct3D* CreateRecordedDirect3D(uint32_t sdkVersion);

// Modes of the default script: three 32-bit sizes and one 16-bit one.
std::vector<gfx9::DisplayMode> StandardModes();

// One kernel on its own recording; tests that loop over a table of cases
// make one per case.
struct KernelHarness {
    FakeSystem system;
    std::shared_ptr<gfx9::Recorder> recorder = std::make_shared<gfx9::Recorder>();
    Drawcore* kernel = nullptr;

    KernelHarness();
    ~KernelHarness();
    KernelHarness(const KernelHarness&) = delete;
    KernelHarness& operator=(const KernelHarness&) = delete;

    // The kernel, created and initialised.
    Drawcore& Kernel();
    // Init and a windowed 640 x 480 mode, then an empty log.
    Drawcore& KernelWithDevice();
    Calls TakeCalls();
};

struct KernelFixture : ::testing::Test, KernelHarness {};

} // namespace kv::render::testing
