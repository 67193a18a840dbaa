// The kernel on the OpenGL device, headless: a mode opens, a cleared frame
// reads back the clear colour, frames present.

#include "platform/gfx9/gl/gl_device.h"
#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {
namespace {

using namespace gfx9;

struct GlKernelFixture : ::testing::Test {
    kv::test::CModuleMemoryScope savedMemory;
    FakeSystem system;
    Drawcore* kernel = nullptr;

    void SetUp() override
    {
        SPlugInDescriptor descriptor = *PlugInList()[0];
        kernel = static_cast<Drawcore*>(CreateKernel(&system, &descriptor, CreateGlDirect3D));
        ASSERT_NE(kernel, nullptr);
        ASSERT_EQ(kernel->Init(), 1);
    }
    void TearDown() override
    {
        if (kernel) {
            kernel->Shutdown();
            kernel->Release();
        }
        savedMemory.Restore();
    }
};

TEST_F(GlKernelFixture, ClearedFrameReadsBackTheClearColourAndPresents)
{
    ASSERT_EQ(kernel->SetDisplayMode(96, 64, 32, 0, 0, 0), 1);
    for (uint32_t colour : {0xFF2040A0u, 0xFFA04020u}) {
        ASSERT_EQ(kernel->BeginFrame(), 1);
        EXPECT_EQ(kernel->Clear(CLEAR_TARGET | CLEAR_DEPTH | CLEAR_STENCIL, colour, 1.0f, 0), 1);
        std::vector<uint32_t> pixels;
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(ReadBackBuffer(kernel->GetDevice(), &pixels, &width, &height));
        EXPECT_EQ(width, 96u);
        EXPECT_EQ(height, 64u);
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], colour) << "pixel " << i % width << "," << i / width;
        EXPECT_EQ(kernel->EndFrame(), 1);
        EXPECT_EQ(kernel->Present(), 1);
    }
}

TEST_F(GlKernelFixture, FullScreenRequestTakesAModeOfTheFixedList)
{
    CArrayOf<SDisplayMode> modes;
    ASSERT_EQ(kernel->GetDisplayModes(&modes.Untyped()), 1);
    const SDisplayMode& first = modes.At(0);
    ASSERT_EQ(kernel->SetDisplayMode(first.width, first.height, 32, 0, 1, 0), 1);
    EXPECT_EQ(kernel->GetWidth(), first.width);
    EXPECT_EQ(kernel->GetHeight(), first.height);
    EXPECT_EQ(kernel->BeginFrame(), 1);
    EXPECT_EQ(kernel->EndFrame(), 1);
    EXPECT_EQ(kernel->Present(), 1);
}

} // namespace
} // namespace kv::render::testing
