#include "platform/gfx9/recording/recording_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::gfx9 {
namespace {

using Calls = std::vector<std::string>;

struct RecordingFixture : ::testing::Test {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    Direct3D* direct3d = nullptr;
    Device* device = nullptr;

    void Open()
    {
        direct3d = CreateRecordingDirect3D(recorder);
        PresentParameters parameters{};
        parameters.backBufferWidth = 640;
        parameters.backBufferHeight = 480;
        parameters.windowed = 1;
        ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                         &device),
                  D3D_OK);
    }
    void TearDown() override
    {
        if (device)
            device->Release();
        if (direct3d)
            direct3d->Release();
    }
};

TEST_F(RecordingFixture, StateCallsAreLoggedByDirect3DName)
{
    Open();
    recorder->Clear();
    device->SetRenderState(D3DRS_CULLMODE, 1);
    device->SetRenderState(D3DRS_WRAP0 + 3, 0);
    device->SetTextureStageState(2, D3DTSS_COLOROP, 4);
    device->SetSamplerState(1, D3DSAMP_ADDRESSU, 3);
    device->SetRenderState(250, 7);
    EXPECT_EQ(recorder->calls, (Calls{"SetRenderState(CULLMODE, 1)", "SetRenderState(WRAP3, 0)",
                                      "SetTextureStageState(2, COLOROP, 4)", "SetSamplerState(1, ADDRESSU, 3)",
                                      "SetRenderState(250, 7)"}));
    EXPECT_EQ(recorder->callCount, 5u);
}

TEST_F(RecordingFixture, CountingWithoutTextStillCountsEveryCall)
{
    Open();
    recorder->Clear();
    recorder->keepText = false;
    device->SetRenderState(D3DRS_CULLMODE, 1);
    device->LightEnable(0, 1);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(recorder->callCount, 2u);
}

TEST_F(RecordingFixture, ModesAreCountedAndEnumeratedPerFormat)
{
    recorder->script.modes = {{640, 480, 60, D3DFMT_X8R8G8B8},
                              {800, 600, 60, D3DFMT_R5G6B5},
                              {1024, 768, 75, D3DFMT_X8R8G8B8}};
    direct3d = CreateRecordingDirect3D(recorder);
    EXPECT_EQ(direct3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 2u);
    EXPECT_EQ(direct3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
    DisplayMode mode{};
    EXPECT_EQ(direct3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.width, 1024u);
    EXPECT_EQ(mode.refreshRate, 75u);
    EXPECT_EQ(direct3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 2, &mode), D3DERR_INVALIDCALL);
}

TEST_F(RecordingFixture, ScriptedAnswersAndFailuresReachTheCaller)
{
    recorder->script.unsupportedFormats = {D3DFMT_DXT3};
    recorder->script.unmatchedDepthFormats = {D3DFMT_D24S8};
    recorder->script.cooperativeLevel = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    recorder->script.failures["Reset"] = D3DERR_INVALIDCALL;
    Open();
    EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT3),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
              D3D_OK);
    EXPECT_EQ(direct3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    PresentParameters parameters{};
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
}

TEST_F(RecordingFixture, ResetFailsWhileADefaultPoolResourceLives)
{
    Open();
    VertexBuffer* ring = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(65536, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &ring),
              D3D_OK);
    PresentParameters parameters{};
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    ring->Release();
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
}

TEST_F(RecordingFixture, LockHandsOutTheRequestedRangeAndRefusesOneBeyondTheBuffer)
{
    Open();
    IndexBuffer* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(16, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);
    void* data = nullptr;
    EXPECT_EQ(indices->Lock(8, 8, &data, 0), D3D_OK);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(indices->Unlock(), D3D_OK);
    EXPECT_EQ(indices->Lock(12, 8, &data, 0), D3DERR_INVALIDCALL);
    indices->Release();
}

TEST(RecordingDirect3D, ScriptCanRefuseToCreateTheObject)
{
    auto recorder = std::make_shared<Recorder>();
    recorder->script.noDirect3D = true;
    EXPECT_EQ(CreateRecordingDirect3D(recorder), nullptr);
}

} // namespace
} // namespace kv::gfx9
