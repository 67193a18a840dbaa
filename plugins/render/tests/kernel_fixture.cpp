/*
 * Drives the kernel against a recording Direct3D, so tests can script the device and compare the
 * calls it gets. The harness puts its recorder into one process-wide slot, and the creation
 * function passed to CreateKernel finds it there. The kernel is made on first request and kept, so
 * a test must change the script before that request for Init to see it.
 */
#include "plugins/render/tests/kernel_fixture.h"

#include "kv/Types.h"
#include "plugins/config/config_reader.h"

namespace kv::render::testing {

using namespace gfx9;

FakeSystem::FakeSystem()
{
    Offer(FourCC("ICFG"), 3, [] {
        // As the reader's module does when it hands out a reader.
        config::RouteAllocations();
        return static_cast<void*>(static_cast<IConfig*>(new config::CConfigReader()));
    });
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
    // Drains whatever references remain while the recorder and system members are still alive.
    while (kernel && kernel->Release() > 0) {
    }
    // The memory manager goes with the fixture: nothing may point at it.
    savedMemory.Restore();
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
    // Clear follows because a moved-from vector has no specified contents.
    Calls calls = std::move(recorder->calls);
    recorder->Clear();
    return calls;
}

} // namespace kv::render::testing
