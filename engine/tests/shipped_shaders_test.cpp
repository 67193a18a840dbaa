/*
 * Loads shader scripts as files through LoadShaderScript and checks both outcomes: a usable
 * shader, or null with no memory left behind. ShaderFileTest adds the core's file system to the
 * shader fixture, and its tests register a root folder before they load a name relative to it. One
 * test uses the game's own scripts, another writes small ones to a scratch folder. The last works
 * on the plain shader fixture, reads one game script directly and runs damaged copies of it
 * through the parser and its passes.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/mutation_sweep.h"
#include "core/testing/scratch_folder.h"
#include "engine/image/image.h"
#include "engine/shader/shader_loading.h"
#include "engine/tests/shader_fixture.h"
#include "kv/IFileSystem.h"

namespace kv::test {
namespace {

class ShaderFileTest : public ShaderTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because it provides the m_system asked for the file
        // system here.
        ShaderTest::SetUp();
        m_fileSystem = static_cast<IFileSystem*>(m_system->GetInterface(FourCC("FSYS"), 1));
        ASSERT_NE(m_fileSystem, nullptr);
    }

    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp failed, so the pointer may still be null.
        // The reference goes back before the base class takes the system down.
        if (m_fileSystem)
            m_fileSystem->Release();
        ShaderTest::TearDown();
    }

    // The assertion only leaves this helper; a caller goes on to its next statement even if the
    // folder was refused.
    void AddRoot(std::string folder) { ASSERT_EQ(m_fileSystem->AddRootFolders(folder.data()), RESULT_OK); }

    IFileSystem* m_fileSystem = nullptr;
};

struct SShippedCase {
    const char* path;
    // The texture variable its callers set, or null.
    const char* textureVar;
};

// The scripts the game opens by name, resolved as the game does: against
// its "Data" root folder in the staged game folder.
TEST_F(ShaderFileTest, ShippedScriptsParseAndTakeTheirCallersTextures)
{
    AddRoot(KV_GAME_DIR "/Data");
    const SShippedCase cases[] = {
        {"Shader/2d.sha", "tflr"},
        {"Shader/Star.sha", nullptr},
        {"Shader/Board.sha", "tdiff"},
        {"Shader/Figure.sha", "tdiff"},
    };
    CImage* image = CImage::Create(FORMAT_A8R8G8B8, 2, 2, 1);
    ASSERT_NE(image, nullptr);
    for (const SShippedCase& test : cases) {
        SCOPED_TRACE(test.path);
        IShader* shader = LoadShaderScript(m_fileSystem, m_config, &m_kernel, test.path, 0);
        ASSERT_NE(shader, nullptr);
        ASSERT_GE(shader->GetPassCount(), 1u);
        // The device is made to accept, so a zero from Validate could only come from the script or
        // the shader.
        m_kernel.SetValidateResult(1);
        EXPECT_EQ(shader->Validate(), 1);
        if (test.textureVar) {
            EXPECT_EQ(shader->SetTexture(test.textureVar, image), 1);
        }
        // Validate applies passes itself and so records calls. Without clearing the log here, the
        // counts below would include them and exceed one.
        m_kernel.ClearLog();
        shader->ApplyPass(0);
        if (test.textureVar) {
            EXPECT_EQ(m_kernel.GetBoundTexture(0), image);
        }
        EXPECT_EQ(m_kernel.Count("SetTexture"), test.textureVar ? 1u : 0u);
        // Every shipped pass sets its depth, cull, lighting and alpha states
        // rather than inheriting them from whatever was drawn before.
        for (const char* call : {"SetDepth", "SetCullMode", "SetLighting", "SetAlphaTestBlend"})
            EXPECT_EQ(m_kernel.Count(call), 1u) << call;
        shader->Release();
    }
    image->Release();
}

TEST_F(ShaderFileTest, ScriptThatDoesNotOpenParseOrDeclareGivesNoShader)
{
    const kv::test::CScratchFolder folder("kv_shader_files");
    // Each file stops at a different point: "broken.sha" never closes its elements, "empty.sha"
    // has no text, and "untechnical.sha" is well formed but declares no shader element. "fine.sha"
    // is the smallest script here that loads.
    const std::pair<const char*, const char*> files[] = {
        {"broken.sha", "<shaderdeclaration><shader>"},
        {"empty.sha", ""},
        {"untechnical.sha", "<shaderdeclaration><var type=\"ulong\" value=\"a\"/></shaderdeclaration>"},
        {"fine.sha", "<shaderdeclaration><shader><pass/></shader></shaderdeclaration>"},
    };
    for (const auto& [name, text] : files)
        folder.WriteText(name, text);
    AddRoot(folder.Path());

    const std::pair<const char*, bool> cases[] = {
        {"missing.sha", false}, {"broken.sha", false}, {"empty.sha", false},
        {"untechnical.sha", false}, {"fine.sha", true},
    };
    for (const auto& [name, loads] : cases) {
        SCOPED_TRACE(name);
        // Measured anew for each file, so a leak is reported under the name that caused it. The
        // comparison at the end holds for failed loads as well as for a shader that was released.
        const uint32_t usedBefore = m_memory->GetUsedMemory();
        IShader* shader = LoadShaderScript(m_fileSystem, m_config, &m_kernel, name, 0x100);
        EXPECT_EQ(shader != nullptr, loads);
        if (shader) {
            EXPECT_EQ(shader->GetTechniqueCount(), 1u);
            shader->Release();
        }
        EXPECT_EQ(m_memory->GetUsedMemory(), usedBefore);
    }
}


TEST_F(ShaderTest, DamagedShaderScriptsLoadWhatTheySayOrNothing)
{
    std::ifstream file(std::string(KV_GAME_DIR) + "/Data/Shader/Board.sha", std::ios::binary);
    const std::vector<uint8_t> valid{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A file that did not open gives an empty vector, and the sweep would then have nothing to
    // damage.
    ASSERT_FALSE(valid.empty());
    kv::test::SMutationSweep sweep;
    sweep.flips = 300;
    // The callback returns whether the bytes were accepted as a script. Passes are applied either
    // way, so whatever the loader produced from damaged text also has to survive use.
    const SSweepReport report = RunMutationSweep(valid, sweep, [&](const std::vector<uint8_t>& bytes) {
        int32_t result = 0;
        CShader* shader = Load(std::string(bytes.begin(), bytes.end()), &result);
        for (uint32_t pass = 0; pass < shader->GetPassCount(); ++pass)
            shader->ApplyPass(pass);
        shader->EndPass();
        shader->Release();
        return result != 0;
    });
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}

} // namespace
} // namespace kv::test
