/*
 * Loads shader scripts from text and checks what the resulting CShader sends to the recording
 * kernel, what its setters and Validate return, and how it counts references. The tests build a
 * script from Var and Key fragments, load it through the fixture, set variables by name, then
 * apply a pass and compare the recorded calls as text, order and arguments included. The kernel
 * and its log belong to the fixture and outlive a single shader, so a test that counts calls
 * clears the log first. Objects handed to a shader stay owned by the test as well, which is why it
 * releases both.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/image/image.h"
#include "engine/geometry/stream_declaration.h"
#include "engine/tests/shader_fixture.h"
#include "engine/geometry/vertex_shader_constants.h"
#include "kv/Types.h"

namespace kv::test {
namespace {

using Texts = std::vector<std::string>;

// Builds the text under which the log names a bound object. The id depends on how many objects
// were created before, so the expected line has to be put together at run time.
std::string Object(IImage* image)
{
    return "#" + std::to_string(image->GetId());
}

TEST_F(ShaderTest, PassSendsEveryStageButTextureStateOnlyForTexturedOnes)
{
    // Stage 0 names no texture and stage 1 does, so one pass covers both cases. A leading "!"
    // makes a key refer to a declared variable instead of holding the value itself.
    CShader* shader = Load(OnePass(Var("texture", "tdiff") + Var("matrix", "scroll"),
                                   "<stage>" + Key("colorop", "selectarg1") + Key("colorarg1", "diffuse") +
                                       "</stage><stage>" + Key("texture", "!tdiff") + Key("textrans", "!scroll") +
                                       Key("colorop", "modulate") + Key("texcoordindexflag", "cameraspacenormal") +
                                       Key("texcoordindex", "1") + Key("texcoordcount", "count2") +
                                       Key("minfilter", "linear") + "</stage>" + Key("cullmode", "none")));
    CImage* image = CImage::Create(FORMAT_A8, 1, 1, 1);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(shader->SetTexture("tdiff", image), 1);
    CMatrix4 scroll;
    scroll.SetTranslation(CVector3(0.25f, 0.5f, 0.0f));
    ASSERT_EQ(shader->SetMatrix("scroll", &scroll), 1);

    // Stage 0 yields three calls: colour, alpha and result argument. Stage 1 has the same three,
    // with texture, filter, transform, coordinates and wrap between alpha and result. Alpha and
    // wrap calls appear although the script has no keys for them, so defaults are sent too. 65537
    // is 0x10001: texcoordindex 1 in the low bits and the cameraspacenormal flag above them.
    EXPECT_EQ(Applied(shader), (Texts{"SetColorOp(0, 2, 1, 0, 1)", "SetAlphaOp(0, 1, 1, 2, 1)", "SetResultArg(0, 1)",
                                      "SetColorOp(1, 4, 1, 2, 1)", "SetAlphaOp(1, 1, 1, 2, 1)",
                                      "SetTexture(1, " + Object(image) + ")", "SetFilter(1, 2, 1, 1)",
                                      "SetTransform(4)", "SetTexCoords(1, 2, 65537)", "SetWrap(1, 1, 1, 1)",
                                      "SetResultArg(1, 1)", "SetCullMode(1)", "SetVertexShader(null)",
                                      "ValidateDevice()"}));
    // The log text of SetTransform shows only the number 4, so the matrix is checked on the
    // recorded call itself. Elements 12 and 13 hold the x and y translation; 0.25 and 0.5 are
    // exact in binary, which allows comparing with EXPECT_EQ.
    const kv::testing::SRecordedCall* transform = m_kernel.Find("SetTransform").at(0);
    EXPECT_EQ(transform->matrix.m[12], 0.25f);
    EXPECT_EQ(transform->matrix.m[13], 0.5f);
    shader->Release();
    image->Release();
}

TEST_F(ShaderTest, PassReadsTheCellsOfTheVariablesItNames)
{
    const std::string vars = Var("ulong", "ref") + Var("const", "factor") + Var("float", "near") +
                             Var("float", "far") + Var("ulong", "haze");
    CShader* shader = Load(OnePass(vars, Key("alpharef", "!ref") + Key("tcolor", "!factor") +
                                             Key("fogstart", "!near") + Key("fogend", "!far") +
                                             Key("fogcolor", "!haze") + Key("fogmode", "linear")));
    ASSERT_EQ(shader->SetULong("ref", 0x40), 1);
    // A "const" variable has no setter of its own here; it takes its value through SetULong.
    ASSERT_EQ(shader->SetULong("factor", 0xFF00FF00u), 1);
    ASSERT_EQ(shader->SetFloat("near", 10.0f), 1);
    ASSERT_EQ(shader->SetFloat("far", 80.0f), 1);
    ASSERT_EQ(shader->SetULong("haze", 0x00808080u), 1);
    // The values come from the cells set above, not from the script: 0x40 appears as the alpha
    // reference 64, and 10 and 80 as the fog range.
    EXPECT_EQ(Applied(shader), (Texts{"SetAlphaTestBlend(0, 0, 64, 8)", "SetTextureFactor(0xFF00FF00)",
                                      "SetFog(3, 10, 80, 0x00808080)", "SetVertexShader(null)", "ValidateDevice()"}));
    // A new value reaches the next pass without reading the script again.
    ASSERT_EQ(shader->SetFloat("far", 120.0f), 1);
    // Entry 2 is the fog call, after alpha test and texture factor. Only its end moves, from 80 to
    // 120; the other cells keep their values between passes.
    EXPECT_EQ(Applied(shader).at(2), "SetFog(3, 10, 120, 0x00808080)");
    shader->Release();
}

TEST_F(ShaderTest, SettersWriteOnlyVariablesOfTheirKind)
{
    // The order matters, because GetVar below reads by position: "u" is 0, "v" is 2, and the
    // second "u", a float, is 9. The unknown type "bogus" is included to show that no tested
    // setter accepts such a variable.
    const std::string vars = Var("ulong", "u") + Var("float", "f") + Var("vector", "v") + Var("matrix", "m") +
                             Var("texture", "t") + Var("vs", "vs") + Var("ps", "ps") + Var("const", "c") +
                             Var("bogus", "x") + Var("float", "u");
    CShader* shader = Load("<shaderdeclaration>" + vars + "<shader/></shaderdeclaration>");
    const CVector3 vector(1.0f, 2.0f, 3.0f);
    const CMatrix4 matrix;
    auto* constants = new CVertexShaderConstants(&m_kernel, nullptr);
    struct SSetterCase {
        const char* name;
        int32_t expected;
        int32_t (*set)(CShader*, const char*, const CVector3&, const CMatrix4&, IVertexShaderConstants*);
    };
    using V = const CVector3&;
    using M = const CMatrix4&;
    using P = IVertexShaderConstants*;
    // These lambdas give setters with different argument types one signature, so that a table row
    // can hold any of them. They capture nothing, which lets them convert to the plain function
    // pointer in SSetterCase.
    const auto ulong = [](CShader* s, const char* n, V, M, P) { return s->SetULong(n, 7); };
    const auto real = [](CShader* s, const char* n, V, M, P) { return s->SetFloat(n, 0.5f); };
    const auto vec = [](CShader* s, const char* n, V v, M, P) { return s->SetVector(n, &v); };
    const auto mat = [](CShader* s, const char* n, V, M m, P) { return s->SetMatrix(n, &m); };
    const auto tex = [](CShader* s, const char* n, V, M, P) { return s->SetTexture(n, nullptr); };
    const auto vs = [](CShader* s, const char* n, V, M, P p) { return s->SetVertexShader(n, p); };
    const auto ps = [](CShader* s, const char* n, V, M, P p) { return s->SetPixelShader(n, p); };
    // The rows run in order on one shader, so later rows overwrite earlier ones: "u" first gets 7
    // and near the end 0.5. The number kinds accept each other's setter (ulong into "f" and "c",
    // float into "u"), while vector, matrix, texture and the two program kinds accept only their
    // own among those tried. "U" fails because names compare with letter case.
    const SSetterCase cases[] = {
        {"u", 1, ulong}, {"f", 1, ulong}, {"c", 1, ulong}, {"f", 1, real},  {"v", 0, ulong}, {"t", 0, ulong},
        {"x", 0, ulong}, {"U", 0, ulong}, {"v", 1, vec},   {"m", 0, vec},   {"m", 1, mat},   {"v", 0, mat},
        {"t", 1, tex},   {"vs", 0, tex},  {"vs", 1, vs},   {"ps", 0, vs},   {"ps", 1, ps},   {"t", 0, ps},
        {"u", 1, real}, // the first variable of a name decides
        {"x", 0, tex},   {"", 0, ulong},
    };
    for (const SSetterCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.set(shader, test.name, vector, matrix, constants), test.expected);
    }
    EXPECT_EQ(shader->SetULong(nullptr, 1), 0);
    // Variable 0 holds the 0.5 written last, readable as a float although it was declared ulong.
    EXPECT_EQ(shader->GetVar(0)->value, 0.5f);
    EXPECT_EQ(shader->GetVar(2)->vector, vector);
    // The second "u" is still zero, since the lookup by name stops at the first one.
    EXPECT_EQ(shader->GetVar(9)->value, 0.0f);
    // Each of the two program variables holds one reference.
    EXPECT_EQ(References(constants), 3);
    shader->Release();
    // The count goes from 3 to 1: the shader drops the references of both program variables when
    // it is destroyed, leaving the test's own.
    EXPECT_EQ(References(constants), 1);
    constants->Release();
}

TEST_F(ShaderTest, TextureVariableHoldsOneReferenceToItsImage)
{
    CShader* shader = Load("<shaderdeclaration>" + Var("texture", "tflr") + "<shader/></shaderdeclaration>");
    CImage* first = CImage::Create(FORMAT_A8, 1, 1, 1);
    CImage* second = CImage::Create(FORMAT_A8, 1, 1, 1);
    ASSERT_TRUE(first && second);

    // A name in the wrong case finds no variable, so the call must not take a reference either.
    EXPECT_EQ(shader->SetTexture("TFLR", first), 0);
    EXPECT_EQ(References(first), 1);
    EXPECT_EQ(shader->SetTexture("tflr", first), 1);
    // Setting the same image again must leave the count at 2, one for the test and one for the
    // variable; counting up on each call would leak the image.
    EXPECT_EQ(shader->SetTexture("tflr", first), 1);
    EXPECT_EQ(References(first), 2);
    EXPECT_EQ(shader->SetTexture("tflr", second), 1);
    EXPECT_EQ(References(first), 1);
    EXPECT_EQ(References(second), 2);
    // Null is a valid value: the call succeeds and empties the variable, giving back the reference
    // it held.
    EXPECT_EQ(shader->SetTexture("tflr", nullptr), 1);
    EXPECT_EQ(References(second), 1);
    // The image is set once more so that the shader is destroyed while holding it, which checks
    // that Release drops the reference from 2 to 1.
    EXPECT_EQ(shader->SetTexture("tflr", second), 1);
    shader->Release();
    EXPECT_EQ(References(second), 1);
    first->Release();
    second->Release();
}

TEST_F(ShaderTest, ValidateStopsAtTheFirstRefusedPass)
{
    const std::string script = "<shaderdeclaration><shader><pass/><pass/><pass/></shader><shader/>"
                               "</shaderdeclaration>";
    struct SValidateCase {
        const char* name;
        uint32_t technique;
        int32_t deviceResult;
        int32_t expected;
        size_t passesApplied;
    };
    // With a refusing device, validation stops after one of the three passes. Techniques without
    // passes, or past the count, succeed even then, because no pass asks the device anything.
    const SValidateCase cases[] = {
        {"every pass taken", 0, 1, 1, 3},
        {"first pass refused", 0, 0, 0, 1},
        {"technique without passes", 1, 0, 1, 0},
        {"technique past the count", 5, 0, 1, 0},
    };
    for (const SValidateCase& test : cases) {
        SCOPED_TRACE(test.name);
        CShader* shader = Load(script);
        shader->SetTechnique(test.technique);
        m_kernel.SetValidateResult(test.deviceResult);
        m_kernel.ClearLog();
        EXPECT_EQ(shader->Validate(), test.expected);
        // An empty pass still sends one SetVertexShader call, so counting those calls counts the
        // passes applied.
        EXPECT_EQ(m_kernel.Count("SetVertexShader"), test.passesApplied);
        shader->Release();
    }
}

TEST_F(ShaderTest, TechniqueSelectsThePassesApplied)
{
    CShader* shader = Load("<shaderdeclaration><shader><pass>" + Key("cullmode", "cw") +
                           "</pass></shader><shader><pass/><pass>" + Key("cullmode", "ccw") +
                           "</pass></shader></shaderdeclaration>");
    ASSERT_EQ(shader->GetTechniqueCount(), 2u);
    EXPECT_EQ(shader->GetPassCount(), 1u);
    // The cull modes differ (cw is sent as 2, ccw as 3), so the first recorded call tells which
    // technique's pass ran.
    EXPECT_EQ(Applied(shader, 0).at(0), "SetCullMode(2)");
    shader->SetTechnique(1);
    EXPECT_EQ(shader->GetPassCount(), 2u);
    EXPECT_EQ(Applied(shader, 1).at(0), "SetCullMode(3)");

    // A pass or technique the shader does not have sends nothing.
    EXPECT_EQ(Applied(shader, 2), Texts{});
    EXPECT_EQ(shader->ApplyPass(2), 0);
    // The shader has techniques 0 and 1. Selecting 2 is accepted but leaves no passes, so applying
    // pass 0 sends nothing.
    shader->SetTechnique(2);
    EXPECT_EQ(shader->GetPassCount(), 0u);
    EXPECT_EQ(Applied(shader, 0), Texts{});
    shader->Release();
}

TEST_F(ShaderTest, AnswersItsOwnCodeWithAReference)
{
    CShader* shader = Load("<shaderdeclaration><shader/></shaderdeclaration>");
    EXPECT_EQ(shader->QueryInterface(FourCC("ISHD")), static_cast<IShader*>(shader));
    EXPECT_EQ(shader->QueryInterface(0), static_cast<IShader*>(shader));
    EXPECT_EQ(shader->QueryInterface(FourCC("IIMG")), nullptr);
    // The two successful queries raised the count from 1 to 3 and the null answer added nothing,
    // hence 2, 1, 0.
    EXPECT_EQ(shader->Release(), 2);
    EXPECT_EQ(shader->Release(), 1);
    EXPECT_EQ(shader->Release(), 0);
}

} // namespace
} // namespace kv::test
