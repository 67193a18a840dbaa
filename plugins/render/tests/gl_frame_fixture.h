#pragma once
// The kernel on the OpenGL device, headless, with a 64 x 64 windowed mode.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx9/gl/gl_device.h"
#include "plugins/render/tests/board_scene.h"
#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {

struct GlFrameFixture : ::testing::Test {
    kv::test::CModuleMemoryScope savedMemory;
    FakeSystem system;
    Drawcore* kernel = nullptr;

    void SetUp() override
    {
        SPlugInDescriptor descriptor = *PlugInList()[0];
        kernel = static_cast<Drawcore*>(CreateKernel(&system, &descriptor, gfx9::CreateGlDirect3D));
        ASSERT_NE(kernel, nullptr);
        ASSERT_EQ(kernel->Init(), 1);
        ASSERT_EQ(kernel->SetDisplayMode(64, 64, 32, 0, 0, 0), 1);
    }
    void TearDown() override
    {
        if (kernel) {
            kernel->Shutdown();
            kernel->Release();
        }
        savedMemory.Restore();
    }
    std::vector<uint32_t> Frame(BoardScene& scene)
    {
        EXPECT_EQ(kernel->BeginFrame(), 1);
        scene.Draw(*kernel, 64, 64);
        kernel->EndFrame();
        std::vector<uint32_t> pixels = BackBuffer();
        kernel->Present();
        return pixels;
    }
    // The 64 x 64 pixels of the back buffer, 0xAARRGGBB.
    std::vector<uint32_t> BackBuffer()
    {
        std::vector<uint32_t> pixels;
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(gfx9::ReadBackBuffer(kernel->GetDevice(), &pixels, &width, &height));
        return pixels;
    }
};

} // namespace kv::render::testing
