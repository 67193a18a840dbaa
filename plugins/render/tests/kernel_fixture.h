#pragma once
// A system object and recording device for driving the kernel without
// loading the module.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/module_memory.h"
#include "core/testing/fake_system.h"
#include "core/testing/module_memory_scope.h"
#include "platform/gfx9/recording/recording_device.h"
#include "plugins/render/drawcore.h"

namespace kv::render::testing {

using Calls = std::vector<std::string>;

// The stand-in system object, with the real configuration reader offered
// as its module hands it out; a fatal error ends the process as the real
// system object does.
struct FakeSystem : kv::test::CFakeSystem {
    FakeSystem();
};

// The recording the kernel's Direct3D is made on (Direct3DCreate9 takes no context).
std::shared_ptr<gfx9::Recorder>& CurrentRecorder();
gfx9::Direct3D* CreateRecordedDirect3D(uint32_t sdkVersion);

// Modes of the default script: three 32-bit sizes and one 16-bit one.
std::vector<gfx9::DisplayMode> StandardModes();

// One kernel on its own recording; tests that loop over a table of cases
// make one per case.
struct KernelHarness {
    kv::test::CModuleMemoryScope savedMemory;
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
