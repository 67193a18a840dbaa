/*
 * Checks how shader scripts become passes, stages and variables, and which kernel calls they lead
 * to. A test builds script text, Load parses it into a shader, and Applied clears the kernel's
 * log, applies one pass and returns the recorded calls as strings. Tables of cases compare those
 * strings in order, while other tests read the parsed structures directly. The last test feeds
 * malformed and mismatched scripts and also checks that references and memory are given back.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/image/image.h"
#include "engine/tests/shader_fixture.h"
#include "engine/geometry/vertex_shader_constants.h"
#include "kv/IStreamDeclaration.h"

namespace kv::test {
namespace {

using Texts = std::vector<std::string>;

// What every pass sends after its groups.
Texts Tail(Texts front)
{
    // Holds for passes without a stream declaration; a pass that has one names its vertex shader
    // here instead of null.
    front.emplace_back("SetVertexShader(null)");
    front.emplace_back("ValidateDevice()");
    return front;
}

// The vars text goes before the shader element and the pass text inside its single pass. The sent
// list is the complete expected sequence, tail included.
struct SPassCase {
    const char* name;
    std::string vars;
    std::string pass;
    Texts sent;
};

// One key of a group is enough to send the whole group, with the remaining arguments at their
// defaults. For example, ztest 0 alone gives SetDepth(0, 1, 4), where 1 and 4 are the untouched
// write and compare defaults.
TEST_F(ShaderTest, PassKeysTurnOnTheirGroupsWithReadValues)
{
    // The referenced variable is the second one, and its cell starts at 0, so the row that reads
    // it expects an alpha reference of 0.
    const std::string twoVars = Var("ulong", "first") + Var("ulong", "ref");
    // An unlisted keyword leaves the default but still sends the group: cullmode CW gives
    // SetCullMode(3), where cw gives 2. A misspelt key such as ZTest sends nothing. The order of
    // the calls is set by the groups and not by the script, so fogmode written first still goes
    // out last.
    const SPassCase cases[] = {
        {"no keys send only the vertex shader", "", "", Tail({})},
        {"a lone ztest keeps the other depth defaults", "", Key("ztest", "0"), Tail({"SetDepth(0, 1, 4)"})},
        {"depth keys", "", Key("zfunc", "greater") + Key("zwrite", "false"), Tail({"SetDepth(1, 0, 5)"})},
        {"hexadecimal alpha reference", "", Key("alpharef", "0x80"), Tail({"SetAlphaTestBlend(0, 0, 128, 8)"})},
        {"decimal alpha reference and compare", "",
         Key("alpharef", "200") + Key("alphafunc", "lessequal") + Key("alphatest", "true") +
             Key("alphablending", "1"),
         Tail({"SetAlphaTestBlend(1, 1, 200, 4)"})},
        {"alpha reference of a variable reads its cell", twoVars, Key("alpharef", "!ref"),
         Tail({"SetAlphaTestBlend(0, 0, 0, 8)"})},
        {"unknown variable name reads as a number", twoVars, Key("alpharef", "!nobody"),
         Tail({"SetAlphaTestBlend(0, 0, 0, 8)"})},
        {"bare 0x is decimal zero", "", Key("alpharef", "0x"), Tail({"SetAlphaTestBlend(0, 0, 0, 8)"})},
        {"cull keyword", "", Key("cullmode", "cw"), Tail({"SetCullMode(2)"})},
        {"unlisted cull keyword keeps the default yet counts", "", Key("cullmode", "CW"), Tail({"SetCullMode(3)"})},
        {"lighting group", "", Key("light", "false"), Tail({"SetLighting(0, 1)"})},
        {"specular alone turns lighting on with defaults", "", Key("specular", "false"), Tail({"SetLighting(1, 1)"})},
        {"texture factor", "", Key("tcolor", "0x80FF0000"), Tail({"SetTextureFactor(0x80FF0000)"})},
        {"blend", "", Key("srcblend", "srcalpha") + Key("destblend", "bothinvsrcalpha"), Tail({"SetBlend(5, 13)"})},
        {"fog start", "", Key("fogstart", "100"), Tail({"SetFog(0, 100, 1, 0xFFFFFFFF)"})},
        {"empty fog start still counts", "", Key("fogstart", ""), Tail({"SetFog(0, 0, 1, 0xFFFFFFFF)"})},
        {"fog keys", "",
         Key("fogmode", "linear") + Key("fogend", "250.5") + Key("fogcolor", "0x00102030"),
         Tail({"SetFog(3, 0, 250.5, 0x00102030)"})},
        {"groups go out in their fixed order", "",
         Key("fogmode", "exp") + Key("light", "true") + Key("srcblend", "one") + Key("cullmode", "none") +
             Key("zwrite", "true") + Key("alphatest", "true") + Key("tcolor", "1"),
         Tail({"SetAlphaTestBlend(1, 0, 0, 8)", "SetDepth(1, 1, 4)", "SetCullMode(1)", "SetBlend(2, 1)",
               "SetLighting(1, 1)", "SetTextureFactor(0x00000001)", "SetFog(1, 0, 1, 0xFFFFFFFF)"})},
        {"keywords outside a key's own table", "",
         Key("zfunc", "linear") + Key("srcblend", "add") + Key("fogmode", "wrap"),
         Tail({"SetDepth(1, 1, 4)", "SetBlend(2, 1)", "SetFog(0, 0, 1, 0xFFFFFFFF)"})},
        {"keys are found by exact name only", "",
         Key("ZTest", "0") + Key("cullMode", "cw") + "<light Value=\"false\"/>", Tail({"SetLighting(0, 1)"})},
        {"only the first child of a key is read", "", Key("cullmode", "cw") + Key("cullmode", "none"),
         Tail({"SetCullMode(2)"})},
    };
    for (const SPassCase& test : cases) {
        SCOPED_TRACE(test.name);
        int32_t result = 0;
        CShader* shader = Load(OnePass(test.vars, test.pass), &result);
        // Unknown keywords and variable names do not fail the parse, so each row expects 1.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Applied(shader), test.sent);
        shader->Release();
    }
}

TEST_F(ShaderTest, ReadersKeepTheVariableOrTheLiteral)
{
    // The name a is declared twice, at indices 0 and 2, with fog at 1 between them. This makes it
    // visible which duplicate a reader picks.
    const std::string vars = Var("ulong", "a") + Var("float", "fog") + Var("ulong", "a");
    // An unknown name such as !missing leaves no variable and a value of 0. The fog colour
    // 4294967295 is the largest 32-bit value and has to survive unclipped.
    CShader* shader = Load(OnePass(vars, Key("alpharef", "!a") + Key("fogstart", "!fog") + Key("fogend", "-2.5e1") +
                                             Key("tcolor", "!missing") + Key("fogcolor", "4294967295") +
                                             "<stage>" + Key("texture", "!a") + Key("textrans", "!a") + "</stage>"));
    const SShaderPass* pass = shader->GetPass(0, 0);
    ASSERT_NE(pass, nullptr);
    // The numeric readers take the last variable of a name.
    EXPECT_EQ(pass->alphaRefVar, 2);
    EXPECT_EQ(pass->alphaRef, 0u);
    EXPECT_EQ(pass->fogStartVar, 1);
    EXPECT_EQ(pass->fogEnd, -25.0f);
    EXPECT_EQ(pass->fogEndVar, NO_SHADER_VAR);
    EXPECT_EQ(pass->textureFactorVar, NO_SHADER_VAR);
    EXPECT_EQ(pass->textureFactor, 0u);
    EXPECT_EQ(pass->fogColor, 0xFFFFFFFFu);
    // No specular key is in the script, so this is the default.
    EXPECT_EQ(pass->specular, 1);
    // A variable reference takes the first.
    const SShaderStage* stage = shader->GetStage(pass, 0);
    ASSERT_NE(stage, nullptr);
    // Variable a is a ulong, yet its index is stored for both the texture and the matrix: parsing
    // resolves the name without checking the type.
    EXPECT_EQ(stage->textureVar, 0);
    EXPECT_EQ(stage->textureMatrixVar, 0);
    shader->Release();
}

// Unlike the pass cases, the sent list leaves out the two closing calls, which the test cuts off
// before comparing.
struct SStageCase {
    const char* name;
    std::string stage;
    Texts sent;
};

// Colour operation, alpha operation and result argument go out for a stage in each row. Texture,
// filter, coordinates and wrap join them only when the texture key names a declared variable, even
// if that variable holds no image yet and null is sent.
TEST_F(ShaderTest, StageKeysReadTheirTables)
{
    const std::string vars = Var("texture", "tex") + Var("matrix", "tm") + Var("ulong", "n");
    // In the sampling row 196610 is 0x30002: coordinate index 2 in the low half, combined with the
    // index flag in the high half. The capitalised Border is not in the table and leaves v at its
    // default 1, while border sets w to 4. The operation arguments go out as arg0, arg1, arg2, so
    // temp, tfactor and alphareplicate become 5, 3 and 32.
    const SStageCase cases[] = {
        {"defaults without a texture", "",
         {"SetColorOp(0, 1, 1, 2, 1)", "SetAlphaOp(0, 1, 1, 2, 1)", "SetResultArg(0, 1)"}},
        {"defaults with a texture", Key("texture", "!tex"),
         {"SetColorOp(0, 1, 1, 2, 1)", "SetAlphaOp(0, 1, 1, 2, 1)", "SetTexture(0, null)", "SetFilter(0, 1, 1, 1)",
          "SetTexCoords(0, 0, 0)", "SetWrap(0, 1, 1, 1)", "SetResultArg(0, 1)"}},
        {"operations and arguments",
         Key("colorop", "modulatealpha_addcolor") + Key("colorarg0", "temp") + Key("colorarg1", "tfactor") +
             Key("colorarg2", "alphareplicate") + Key("alphaop", "lerp") + Key("alphaarg0", "specular") +
             Key("alphaarg1", "complement") + Key("alphaarg2", "diffuse") + Key("result", "temp"),
         {"SetColorOp(0, 18, 5, 3, 32)", "SetAlphaOp(0, 26, 4, 16, 0)", "SetResultArg(0, 5)"}},
        {"capitalised operation keeps the default", Key("colorop", "Modulate"),
         {"SetColorOp(0, 1, 1, 2, 1)", "SetAlphaOp(0, 1, 1, 2, 1)", "SetResultArg(0, 1)"}},
        {"address u and v without w", Key("texture", "!tex") + "<texadress u=\"clamp\" v=\"clamp\"/>",
         {"SetColorOp(0, 1, 1, 2, 1)", "SetAlphaOp(0, 1, 1, 2, 1)", "SetTexture(0, null)", "SetFilter(0, 1, 1, 1)",
          "SetTexCoords(0, 0, 0)", "SetWrap(0, 3, 3, 1)", "SetResultArg(0, 1)"}},
        {"sampling keys",
         Key("texture", "!tex") + "<texadress u=\"mirroronce\" v=\"Border\" w=\"border\"/>" +
             Key("minfilter", "anisotropic") + Key("magfilter", "gaussiancubic") + Key("mipfilter", "none") +
             Key("texcoordindexflag", "cameraspacereflectionvector") + Key("texcoordindex", "2") +
             Key("texcoordcount", "projected") + Key("textrans", "!tm"),
         {"SetColorOp(0, 1, 1, 2, 1)", "SetAlphaOp(0, 1, 1, 2, 1)", "SetTexture(0, null)", "SetFilter(0, 3, 5, 0)",
          "SetTransform(3)", "SetTexCoords(0, 256, 196610)", "SetWrap(0, 5, 1, 4)", "SetResultArg(0, 1)"}},
        {"a variable as coordinate index leaves 0", Key("texture", "!tex") + Key("texcoordindex", "!n"),
         {"SetColorOp(0, 1, 1, 2, 1)", "SetAlphaOp(0, 1, 1, 2, 1)", "SetTexture(0, null)", "SetFilter(0, 1, 1, 1)",
          "SetTexCoords(0, 0, 0)", "SetWrap(0, 1, 1, 1)", "SetResultArg(0, 1)"}},
        {"texture without the mark names nothing", Key("texture", "tex") + Key("textrans", "!unknown"),
         {"SetColorOp(0, 1, 1, 2, 1)", "SetAlphaOp(0, 1, 1, 2, 1)", "SetResultArg(0, 1)"}},
    };
    for (const SStageCase& test : cases) {
        SCOPED_TRACE(test.name);
        CShader* shader = Load(OnePass(vars, "<stage>" + test.stage + "</stage>"));
        Texts sent = Applied(shader);
        // The subtraction below is unsigned, so fewer than two calls would wrap it to a huge size.
        ASSERT_GE(sent.size(), 2u);
        sent.resize(sent.size() - 2);
        EXPECT_EQ(sent, test.sent);
        shader->Release();
    }
}

// A variable's index is its place in the script. Unknown types, here Float and the empty keyword,
// still take a number, so they do not shift the variables around them.
TEST_F(ShaderTest, VariablesAreNumberedWithStorageByType)
{
    struct SVarCase {
        const char* keyword;
        uint32_t type;
    };
    const SVarCase cases[] = {
        {"ulong", SHADER_VAR_ULONG},   {"float", SHADER_VAR_FLOAT},          {"vector", SHADER_VAR_VECTOR},
        {"matrix", SHADER_VAR_MATRIX}, {"texture", SHADER_VAR_TEXTURE},      {"vs", SHADER_VAR_VERTEX_SHADER},
        {"ps", SHADER_VAR_PIXEL_SHADER}, {"const", SHADER_VAR_CONST},       {"Float", SHADER_VAR_UNKNOWN},
        {"", SHADER_VAR_UNKNOWN},
    };
    std::string vars;
    for (const SVarCase& test : cases)
        vars += Var(test.keyword, (std::string("v_") + test.keyword).c_str());
    // The empty shader element is needed because a declaration without a technique is refused.
    CShader* shader = Load("<shaderdeclaration>" + vars + "<shader/></shaderdeclaration>");
    ASSERT_EQ(shader->GetVarCount(), std::size(cases));
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].keyword);
        // The descriptor is both input and output: the index selects the variable, while 99 and
        // the null name are fillers the call must overwrite.
        SShaderVarDesc desc{99, nullptr, i};
        ASSERT_EQ(shader->GetVarDesc(&desc), 1);
        EXPECT_EQ(desc.type, cases[i].type);
        EXPECT_EQ(desc.index, i);
        EXPECT_EQ(std::string(desc.name), std::string("v_") + cases[i].keyword);
    }
    // Storage starts out defined by type: a zero cell, a zero vector, an identity matrix, sampled
    // here at two diagonal elements and one beside them, and no image.
    EXPECT_EQ(shader->GetVar(0)->cell, 0u);
    EXPECT_EQ(shader->GetVar(2)->vector, CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(shader->GetVar(3)->matrix.m[0], 1.0f);
    EXPECT_EQ(shader->GetVar(3)->matrix.m[15], 1.0f);
    EXPECT_EQ(shader->GetVar(3)->matrix.m[1], 0.0f);
    EXPECT_EQ(shader->GetVar(4)->image.Get(), nullptr);

    // An index equal to the count is the first one out of range. The call returns 0 and must leave
    // the descriptor as it was, so the filler 7 stays.
    SShaderVarDesc past{7, nullptr, shader->GetVarCount()};
    EXPECT_EQ(shader->GetVarDesc(&past), 0);
    EXPECT_EQ(past.type, 7u);
    EXPECT_EQ(past.name, nullptr);
    shader->Release();
}

// The pass count is that of the first technique, which is what GetPassCount returns when called
// without an argument.
struct SDocumentCase {
    const char* name;
    std::string text;
    int32_t result;
    uint32_t techniques;
    uint32_t passesOfFirst;
};

TEST_F(ShaderTest, DocumentNeedsAShaderElement)
{
    // Element names are matched by case, so Pass adds no pass and ShaderDeclaration is not
    // accepted. The search does not go into foreign elements: the shader inside group is ignored,
    // and the pass inside other leaves its technique with 0 passes.
    const SDocumentCase cases[] = {
        {"variables without a technique", "<shaderdeclaration>" + Var("ulong", "a") + "</shaderdeclaration>", 0, 0, 0},
        {"other top element", "<ShaderDeclaration><shader><pass/></shader></ShaderDeclaration>", 0, 0, 0},
        {"empty technique", "<shaderdeclaration><shader/></shaderdeclaration>", 1, 1, 0},
        {"techniques and passes in order",
         "<shaderdeclaration><shader><pass/><pass/><Pass/></shader><shader><pass/></shader></shaderdeclaration>", 1,
         2, 2},
        {"nested elements of other names are skipped",
         "<shaderdeclaration><group><shader><pass/></shader></group><?lua x?><shader><other><pass/></other>"
         "</shader></shaderdeclaration>",
         1, 1, 0},
    };
    for (const SDocumentCase& test : cases) {
        SCOPED_TRACE(test.name);
        // No row expects -1, so a result of 0 must have come from the parser.
        int32_t result = -1;
        CShader* shader = Load(test.text, &result);
        EXPECT_EQ(result, test.result);
        EXPECT_EQ(shader->GetTechniqueCount(), test.techniques);
        EXPECT_EQ(shader->GetPassCount(), test.passesOfFirst);
        shader->Release();
    }

    auto* shader = new CShader(&m_kernel);
    EXPECT_EQ(shader->ParseDeclaration(nullptr), 0);
    shader->Release();
}

TEST_F(ShaderTest, StreamDeclarationOfAPassBecomesItsVertexShader)
{
    // The first pass carries two stream declarations, the second one empty. The expected count of
    // one stream shows that the empty one neither replaces the first nor adds to it.
    CShader* shader = Load("<shaderdeclaration><shader><pass><streamdecl><stream>"
                           "<component comp=\"pos\" type=\"float3\"/><component comp=\"diff\" type=\"color\"/>"
                           "</stream></streamdecl><streamdecl/></pass><pass/></shader></shaderdeclaration>");
    const SShaderPass* pass = shader->GetPass(0, 0);
    ASSERT_NE(pass, nullptr);
    ASSERT_NE(pass->vertexShader.Get(), nullptr);
    // The cast is unchecked and relies on a pass with a stream declaration storing its vertex
    // shader as this type.
    auto* constants = static_cast<CVertexShaderConstants*>(pass->vertexShader.Get());
    ASSERT_NE(constants->GetDeclaration(), nullptr);
    EXPECT_EQ(constants->GetDeclaration()->GetStreamCount(), 1u);
    // The pass holds the only reference to its declaration's constants.
    EXPECT_EQ(References(pass->vertexShader.Get()), 1);
    // The first pass sends constants that carry a declaration but no shader text. The second has
    // no declaration and sends null, which replaces what the first pass set.
    EXPECT_EQ(Applied(shader, 0), (Texts{"SetVertexShader(0, no text)", "ValidateDevice()"}));
    EXPECT_EQ(Applied(shader, 1), (Texts{"SetVertexShader(null)", "ValidateDevice()"}));
    shader->Release();
}

struct SHostileCase {
    const char* name;
    std::string text;
    int32_t result;
    // The calls of the first pass with the texture "t" and the vector "v"
    // set, when the script has a pass.
    Texts sent;
};

// Apart from the unclosed document, these scripts all parse with result 1. A reference to a
// variable of an unfitting type has to reach the kernel as null or a plain number, and the memory
// in use must return to its starting level after each row.
TEST_F(ShaderTest, HostileScriptsAreReadWithoutHarm)
{
    // The type keyword of x is not a known one, which gives a variable that has a name and an
    // index but no storage.
    const std::string vars = Var("texture", "t") + Var("ulong", "u") + Var("vector", "v") + Var("nothing", "x");
    const std::string longName(300, 'n');
    std::string tenStages;
    for (int i = 0; i < 10; ++i)
        tenStages += "<stage/>";
    // Each pass gets the ten stages three times, so 60 passes hold 1800 stages in total.
    std::string manyPasses;
    for (int i = 0; i < 60; ++i)
        manyPasses += "<pass>" + tenStages + tenStages + tenStages + "</pass>";
    const Texts untextured = {"SetColorOp(0, 1, 1, 2, 1)", "SetAlphaOp(0, 1, 1, 2, 1)", "SetResultArg(0, 1)"};
    // Differs from the list above in that the stage does name a variable. That sends the texture
    // calls, with null because the variable supplies no image.
    const Texts textureless = {"SetColorOp(0, 1, 1, 2, 1)", "SetAlphaOp(0, 1, 1, 2, 1)", "SetTexture(0, null)",
                               "SetFilter(0, 1, 1, 1)", "SetTexCoords(0, 0, 0)", "SetWrap(0, 1, 1, 1)",
                               "SetResultArg(0, 1)"};
    // The fog start row reads 1.5, the x of the vector set in the loop below. A fog colour from x
    // gives 0x00000000 and not the default 0xFFFFFFFF. A number of 300 nines ends at 4294967295,
    // and a texture matrix that names a texture sends no SetTransform.
    const SHostileCase cases[] = {
        {"not a document", "<shaderdeclaration><shader>", 0, {}},
        {"a stage names a number as its texture", OnePass(vars, "<stage>" + Key("texture", "!u") + "</stage>"), 1,
         Tail(textureless)},
        {"a stage names a variable without storage", OnePass(vars, "<stage>" + Key("texture", "!x") + "</stage>"),
         1, Tail(textureless)},
        {"a texture matrix names a texture",
         OnePass(vars, "<stage>" + Key("texture", "!u") + Key("textrans", "!t") + "</stage>"), 1, Tail(textureless)},
        {"an alpha reference names a texture", OnePass(vars, Key("alpharef", "!t")), 1,
         Tail({"SetAlphaTestBlend(0, 0, 0, 8)"})},
        {"a fog colour names a variable without storage", OnePass(vars, Key("fogcolor", "!x")), 1,
         Tail({"SetFog(0, 0, 1, 0x00000000)"})},
        {"a fog start names a vector and reads its first float", OnePass(vars, Key("fogstart", "!v")), 1,
         Tail({"SetFog(0, 1.5, 1, 0xFFFFFFFF)"})},
        {"elements without their attributes",
         OnePass("<var/><var type=\"ulong\"/>", "<stage><texture/><texadress/><colorop/></stage><alpharef/>"), 1,
         Tail({"SetColorOp(0, 1, 1, 2, 1)", "SetAlphaOp(0, 1, 1, 2, 1)", "SetResultArg(0, 1)",
               "SetAlphaTestBlend(0, 0, 0, 8)"})},
        {"unknown keys and elements", OnePass(vars, "<stage><colour value=\"x\"/><zz/></stage><blend/><pass/>"), 1,
         Tail(untextured)},
        {"names longer than the value buffer",
         OnePass(Var("ulong", longName.c_str()), Key("tcolor", "!" + longName) + Key("alpharef", std::string(300, '9'))), 1,
         Tail({"SetAlphaTestBlend(0, 0, 4294967295, 8)", "SetTextureFactor(0x00000000)"})},
        {"stages past the kernel's eight still go to it", OnePass("", tenStages), 1, {}},
        {"many passes of many stages", "<shaderdeclaration><shader>" + manyPasses + "</shader></shaderdeclaration>",
         1, {}},
    };
    for (const SHostileCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Measured before the image is created, so the final comparison covers the image as well
        // as the shader and its document.
        const uint32_t usedBefore = m_memory->GetUsedMemory();
        CImage* image = CImage::Create(FORMAT_A8, 1, 1, 1);
        int32_t result = -1;
        CShader* shader = Load(test.text, &result);
        EXPECT_EQ(result, test.result);
        // These setters run for each row, including scripts that declare neither t nor v, so an
        // unknown name must be tolerated.
        shader->SetTexture("t", image);
        const CVector3 vector(1.5f, 2.0f, 3.0f);
        shader->SetVector("v", &vector);
        // An empty list means that the calls are not compared; the two rows with very many stages
        // use this and rely on the loop below.
        if (!test.sent.empty()) {
            EXPECT_EQ(Applied(shader), test.sent);
        }
        // Applies the later passes too, which the comparison above does not reach.
        for (uint32_t pass = 0; pass < shader->GetPassCount(); ++pass)
            shader->ApplyPass(pass);
        shader->Release();
        // The shader must be gone by now: a count of 1 shows that it gave back whatever reference
        // it took on the image.
        EXPECT_EQ(References(image), 1);
        image->Release();
        EXPECT_EQ(m_memory->GetUsedMemory(), usedBefore);
    }
}

} // namespace
} // namespace kv::test
