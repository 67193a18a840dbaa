#include "plugins/render/tests/kernel_fixture.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kv/IStream.h"
#include "plugins/config/config_reader.h"

#include "platform/os/os.h"

namespace kv::render::testing {

using namespace gfx9;

IStream* FakeFileSystem::OpenFile(const char* path, uint32_t openMode, uint32_t, uint32_t cacheMode)
{
    opened.push_back(std::string(path) + " " + std::to_string(openMode) + " " + std::to_string(cacheMode));
    if (!renderConfig || std::string(path) != "Drawcore.cfg")
        return nullptr;
    IStream* stream = memory->CreateMemoryStream(0, 256, path);
    stream->Write(renderConfig, int32_t(std::strlen(renderConfig)));
    stream->Seek(0, STREAM_SEEK_BEGIN);
    return stream;
}

void* FakeSystem::GetInterface(uint32_t code, int32_t version)
{
    if (code == FourCC("IMEM") && version == 1) {
        memory.AddRef();
        return &memory;
    }
    if (code == FourCC("FSYS") && version == 1 && offerFileSystem) {
        fileSystem.AddRef();
        return &fileSystem;
    }
    if (code == FourCC("ICFG") && version == 3 && offerConfig) {
        // As the reader's module does when it hands out a reader.
        config::RouteAllocations();
        return static_cast<IConfig*>(new config::CConfigReader());
    }
    return nullptr;
}

void FakeSystem::FatalError(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    os::ShowMessageBox("Error", text, os::BoxIcon::Error);
    os::FatalExit();
}

std::shared_ptr<Recorder>& CurrentRecorder()
{
    static std::shared_ptr<Recorder> recorder;
    return recorder;
}

Direct3D* CreateRecordedDirect3D(uint32_t sdkVersion)
{
    return sdkVersion == SDK_VERSION ? CreateRecordingDirect3D(CurrentRecorder()) : nullptr;
}

std::vector<DisplayMode> StandardModes()
{
    return {{640, 480, 60, D3DFMT_X8R8G8B8},
            {800, 600, 60, D3DFMT_X8R8G8B8},
            {1024, 768, 60, D3DFMT_X8R8G8B8},
            {800, 600, 60, D3DFMT_R5G6B5}};
}

KernelHarness::KernelHarness()
{
    recorder->script.modes = StandardModes();
    CurrentRecorder() = recorder;
}

KernelHarness::~KernelHarness()
{
    while (kernel && kernel->Release() > 0) {
    }
    // The memory manager goes with the fixture: nothing may point at it.
    SetModuleMemory(nullptr);
    CurrentRecorder().reset();
}

Drawcore& KernelHarness::Kernel()
{
    if (!kernel) {
        SPlugInDescriptor descriptor = *PlugInList()[0];
        kernel = static_cast<Drawcore*>(CreateKernel(&system, &descriptor, CreateRecordedDirect3D));
        EXPECT_NE(kernel, nullptr);
        EXPECT_EQ(kernel->Init(), 1);
    }
    return *kernel;
}

Drawcore& KernelHarness::KernelWithDevice()
{
    Drawcore& drawcore = Kernel();
    EXPECT_EQ(drawcore.SetDisplayMode(640, 480, 32, 0, 0, 7), 1);
    recorder->Clear();
    return drawcore;
}

Calls KernelHarness::TakeCalls()
{
    Calls calls = std::move(recorder->calls);
    recorder->Clear();
    return calls;
}

} // namespace kv::render::testing
