#pragma once
// A system object for image-loader tests, and the check that a test gives
// back every memory block it took.

#include <gtest/gtest.h>

#include <vector>

#include "core/memory.h"
#include "core/system.h"
#include "engine/image/image_desc.h"
#include "engine/image/testing/test_streams.h"
#include "kv/IImageLoader.h"

namespace kv::testing {

class CLoaderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        system = core::CSystem::Create(2);
        ASSERT_NE(system, nullptr);
        liveBlocks = core::StaticMemory().GetLiveBlocks();
        Mark();
    }
    void TearDown() override
    {
        EXPECT_EQ(core::StaticMemory().GetLiveBlocks(), liveBlocks) << "blocks left behind";
        system->Release();
    }

    // Objects a fixture keeps for the whole test are made before the mark.
    void Mark() { markedBlocks = core::StaticMemory().GetLiveBlocks(); }
    int32_t LiveBlocksSinceMark() const { return core::StaticMemory().GetLiveBlocks() - markedBlocks; }

    // Loads the bytes; the descriptor keeps what the loader gave.
    static int32_t Load(IImageLoader* loader, const std::vector<uint8_t>& bytes, SImageDesc* descriptor,
                        bool content = true)
    {
        IStream* stream = NewByteStream(bytes);
        *descriptor = SImageDesc{};
        int32_t result;
        if (content) {
            result = loader->Load(stream, descriptor);
        } else {
            CStreamWithoutContent view(stream);
            result = loader->Load(&view, descriptor);
        }
        stream->Release();
        return result;
    }

    ISystem* system = nullptr;
    int32_t liveBlocks = 0;
    int32_t markedBlocks = 0;
};

// One object of the loader class, made as its module's CreatePlugIn makes
// it, for the whole test.
template <class Loader>
class CLoaderObjectFixture : public CLoaderFixture {
protected:
    void SetUp() override
    {
        CLoaderFixture::SetUp();
        loader = static_cast<IImageLoader*>(Loader::CreatePlugIn(system, Loader::PlugInList()[0]));
        ASSERT_NE(loader, nullptr);
        Mark();
    }
    void TearDown() override
    {
        if (loader)
            loader->Release();
        CLoaderFixture::TearDown();
    }

    IImageLoader* loader = nullptr;
};

// Frees a descriptor's levels when the test ends.
struct SLevelsFreer {
    SImageDesc* descriptor;
    ~SLevelsFreer() { FreeImageLevels(descriptor); }
};

} // namespace kv::testing
