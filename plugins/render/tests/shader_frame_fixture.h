#pragma once
// The kernel on the OpenGL device with the game's shipped shader scripts at
// hand, for frames drawn headless and read back.

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/shader/shader.h"
#include "engine/geometry/stream_declaration.h"
#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/Types.h"
#include "plugins/render/tests/engine_fakes.h"
#include "plugins/render/tests/gl_frame_fixture.h"

namespace kv::render::testing {

// Clip coordinates of a pixel's centre on the 64 x 64 target; as on
// Direct3D 9, centres lie on whole screen coordinates.
inline float ClipX(uint32_t pixel)
{
    return float(pixel) / 32.0f - 1.0f;
}
inline float ClipY(uint32_t pixel)
{
    return 1.0f - float(pixel) / 32.0f;
}

struct ShaderFrameFixture : GlFrameFixture {
    // A shader filled from a shipped script of the game's data folder.
    CShader* LoadShipped(const char* name)
    {
        std::ifstream file(std::string(KV_DATA_DIR "/Shader/") + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const std::string bytes = text.str();
        EXPECT_FALSE(bytes.empty()) << name;
        IStream* stream = system.memory.CreateMemoryStream(0, 256, name);
        stream->Write(bytes.data(), int32_t(bytes.size()));
        stream->Seek(0, STREAM_SEEK_BEGIN);
        auto* config = static_cast<IConfig*>(system.GetInterface(FourCC("ICFG"), 3));
        IConfigNode* document = config ? config->Parse(stream) : nullptr;
        stream->Release();
        auto* shader = new CShader(kernel);
        EXPECT_EQ(shader->ParseDeclaration(document), 1) << name;
        if (document)
            document->Release();
        if (config)
            config->Release();
        return shader;
    }

    static CStreamDeclaration* Declaration(std::initializer_list<SStreamComponent> components)
    {
        auto* declaration = new CStreamDeclaration;
        declaration->AddComponents(0, uint32_t(components.size()), components.begin());
        return declaration;
    }

    // A cleared frame whose vertices are given in clip coordinates.
    bool BeginClipSpaceFrame(uint32_t clearColor, CStreamDeclaration* declaration)
    {
        if (kernel->BeginFrame() != 1)
            return false;
        kernel->Clear(CLEAR_TARGET | CLEAR_DEPTH, clearColor, 1.0f, 0);
        CMatrix4 identity;
        for (uint32_t kind : {TRANSFORM_WORLD, TRANSFORM_VIEW, TRANSFORM_PROJECTION})
            kernel->SetTransform(kind, &identity);
        kernel->SetStreamDeclaration(declaration);
        kernel->SetIndices(nullptr);
        return true;
    }

    static FakeStream Stream(uint64_t id, const void* vertices, size_t bytes, uint32_t stride)
    {
        FakeStream stream(id, uint32_t(bytes), stride);
        std::memcpy(stream.bytes.data(), vertices, bytes);
        return stream;
    }
};

} // namespace kv::render::testing
