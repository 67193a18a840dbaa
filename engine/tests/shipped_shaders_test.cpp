#include <string>

#include <gtest/gtest.h>

#include "engine/image.h"
#include "engine/tests/shader_fixture.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"

namespace kv::test {
namespace {

struct SShippedCase {
    const char* path;
    // The texture variable its callers set, or null.
    const char* textureVar;
};

// The scripts the game opens by name, resolved as the game does: against
// its "Data" root folder in the staged game folder.
TEST_F(ShaderTest, ShippedScriptsParseAndTakeTheirCallersTextures)
{
    auto* fileSystem = static_cast<IFileSystem*>(m_system->GetInterface(FourCC("FSYS"), 1));
    ASSERT_NE(fileSystem, nullptr);
    std::string root = KV_GAME_DIR "/Data";
    ASSERT_EQ(fileSystem->AddRootFolders(root.data()), RESULT_OK);

    const SShippedCase cases[] = {
        {"Shader/2d.sha", "tflr"},
        {"Shader/Star.sha", nullptr},
        {"Shader/Board.sha", "tdiff"},
    };
    CImage* image = CImage::Create(FORMAT_A8R8G8B8, 2, 2, 1);
    ASSERT_NE(image, nullptr);
    for (const SShippedCase& test : cases) {
        SCOPED_TRACE(test.path);
        IStream* stream = fileSystem->OpenFile(test.path, OPEN_READ, 0, CACHE_BYPASS);
        ASSERT_NE(stream, nullptr);
        IConfigNode* document = m_config->Parse(stream);
        stream->Release();
        ASSERT_NE(document, nullptr);
        auto* shader = new CShader(&m_kernel);
        EXPECT_EQ(shader->ParseDeclaration(document), 1);
        document->Release();

        ASSERT_GE(shader->GetPassCount(), 1u);
        m_kernel.SetValidateResult(1);
        EXPECT_EQ(shader->Validate(), 1);
        if (test.textureVar) {
            EXPECT_EQ(shader->SetTexture(test.textureVar, image), 1);
            m_kernel.ClearLog();
            shader->ApplyPass(0);
            EXPECT_EQ(m_kernel.GetBoundTexture(0), image);
        } else {
            m_kernel.ClearLog();
            shader->ApplyPass(0);
            EXPECT_EQ(m_kernel.Count("SetTexture"), 0u);
        }
        // Every shipped pass sets its depth, cull and lighting states rather
        // than inheriting them from whatever was drawn before.
        EXPECT_EQ(m_kernel.Count("SetDepth"), 1u);
        EXPECT_EQ(m_kernel.Count("SetCullMode"), 1u);
        EXPECT_EQ(m_kernel.Count("SetLighting"), 1u);
        EXPECT_EQ(m_kernel.Count("SetAlphaTestBlend"), 1u);
        shader->Release();
    }
    image->Release();
    fileSystem->Release();
}

} // namespace
} // namespace kv::test
