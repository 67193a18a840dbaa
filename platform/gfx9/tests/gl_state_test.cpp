// The GL state mirror: what reaches OpenGL, through the counting call
// layer, on the draw that follows a change of the device's states.

#include "platform/gfx9/gl/gl_calls.h"
#include "platform/gfx9/tests/gl_draw_fixture.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kv::gfx9::testing {
namespace {

using Calls = std::vector<std::string>;

// "*" in an expected call stands for one argument whose value varies
// (GL object names, addresses).
bool CallMatches(const std::string& expected, const std::string& actual)
{
    size_t e = 0, a = 0;
    while (e < expected.size() && a < actual.size()) {
        if (expected[e] == '*') {
            ++e;
            while (a < actual.size() && actual[a] != ',' && actual[a] != ')')
                ++a;
            continue;
        }
        if (expected[e++] != actual[a++])
            return false;
    }
    return e == expected.size() && a == actual.size();
}

std::string Text(const Calls& calls)
{
    std::string text;
    for (const std::string& call : calls)
        text += "  " + call + "\n";
    return text;
}

const std::string DRAW = "glDrawArrays(4, 0, 6)";

struct GlStateMirror : GlDrawFixture {
    VertexBuffer* quad = nullptr;
    VertexBuffer* otherQuad = nullptr;
    Texture* texture = nullptr;
    Texture* otherTexture = nullptr;

    void SetUp() override
    {
        GlDrawFixture::SetUp();
        Open(16, 16);
        quad = Buffer(FullScreen(0.5f, 0xFF808080));
        otherQuad = Buffer(FullScreen(0.25f, 0xFF808080));
        std::vector<uint8_t> white(4 * 4 * 4, 0xFF);
        texture = MakeTexture(D3DFMT_A8R8G8B8, 4, 4, white);
        otherTexture = MakeTexture(D3DFMT_A8R8G8B8, 4, 4, white);
        Bind();
        // The first draws settle the mirror.
        DrawQuad();
        DrawQuad();
    }
    void TearDown() override
    {
        GlCallLog().record = nullptr;
        for (Object* object : std::initializer_list<Object*>{quad, otherQuad, texture, otherTexture})
            if (object)
                object->Release();
        GlDrawFixture::TearDown();
    }
    void Bind()
    {
        device->SetVertexDeclaration(colored);
        device->SetStreamSource(0, quad, 0, sizeof(SVertex));
        device->SetTexture(0, texture);
    }
    void DrawQuad() { ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK); }
    Calls RecordedDraw()
    {
        Calls calls;
        GlCallLog().record = &calls;
        DrawQuad();
        GlCallLog().record = nullptr;
        return calls;
    }
};

// Whether the current context binds vertex buffers apart from the
// attribute formats (OpenGL 4.3), which the device then uses.
bool HasVertexBindings()
{
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major > 4 || (major == 4 && minor >= 3);
}

struct SMirrorCase {
    const char* name;
    std::function<void(GlStateMirror&)> change;
    Calls expected;
    Calls expectedWithVertexBindings = {}; // where it differs
};

Matrix Translation(float x)
{
    Matrix matrix = IdentityMatrix();
    matrix.m[12] = x;
    return matrix;
}

// Each case starts from a device whose quad has been drawn twice.
const SMirrorCase MIRROR_CASES[] = {
    {"RepeatedDrawSendsOnlyTheDraw", [](GlStateMirror&) {}, {DRAW}},
    {"CullModeSet", [](GlStateMirror& f) { f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW); },
     {"glEnable(2884)", "glCullFace(1028)", DRAW}},
    {"CullModeSetDrawnAndSetBack",
     [](GlStateMirror& f) {
         f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
         f.DrawQuad();
         f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
     },
     {"glDisable(2884)", DRAW}},
    {"CullModeSetToTheValueItHas",
     [](GlStateMirror& f) { f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE); }, {DRAW}},
    {"DepthCompare", [](GlStateMirror& f) { f.device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS); },
     {"glDepthFunc(513)", DRAW}},
    {"BlendingSwitchedOn",
     [](GlStateMirror& f) {
         f.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
         f.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
         f.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
     },
     {"glEnable(3042)", "glBlendFuncSeparate(770, 771, 770, 771)", "glBlendEquationSeparate(32774, 32774)",
      "glBlendColor(1, 1, 1, 1)", DRAW}},
    {"BlendFactorsWhileBlendingIsOff",
     [](GlStateMirror& f) { f.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO); }, {DRAW}},
    {"WriteMask", [](GlStateMirror& f) { f.device->SetRenderState(D3DRS_COLORWRITEENABLE, 7); },
     {"glColorMask(1, 1, 1, 0)", DRAW}},
    {"FilterOfTheBoundStage",
     [](GlStateMirror& f) { f.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR); },
     {"glSamplerParameteri(*, 10241, 9729)", DRAW}},
    {"FilterOfAStageWithoutTexture",
     [](GlStateMirror& f) { f.device->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR); }, {DRAW}},
    {"SameTextureAgain", [](GlStateMirror& f) { f.device->SetTexture(0, f.texture); }, {DRAW}},
    {"AnotherTexture", [](GlStateMirror& f) { f.device->SetTexture(0, f.otherTexture); },
     {"glBindTexture(3553, *)", DRAW}},
    {"AnotherVertexBuffer",
     [](GlStateMirror& f) { f.device->SetStreamSource(0, f.otherQuad, 0, sizeof(SVertex)); },
     {"glBindBuffer(34962, *)", "glVertexAttribPointer(0, 3, 5126, 0, 24, 0)",
      "glVertexAttribPointer(2, 32993, 5121, 1, 24, 12)", "glVertexAttribPointer(4, 2, 5126, 0, 24, 16)", DRAW},
     {"glBindVertexBuffer(0, *, 0, 24)", DRAW}},
    {"SameWorldMatrixAgain",
     [](GlStateMirror& f) {
         Matrix identity = IdentityMatrix();
         f.device->SetTransform(D3DTS_WORLD, &identity);
     },
     {DRAW}},
    {"AnotherWorldMatrix",
     [](GlStateMirror& f) {
         Matrix moved = Translation(0.5f);
         f.device->SetTransform(D3DTS_WORLD, &moved);
     },
     {"glUniformMatrix4fv(*, 1, 0, ptr)", DRAW}},
    {"DeviceResetWithTheSameStatesSentAgain",
     [](GlStateMirror& f) {
         PresentParameters parameters = f.Windowed();
         ASSERT_EQ(f.device->Reset(&parameters), D3D_OK);
         f.device->SetRenderState(D3DRS_LIGHTING, 0);
         f.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
         f.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
         f.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
         f.device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
         f.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
         f.Bind();
     },
     {DRAW}},
};

void PrintTo(const SMirrorCase& c, std::ostream* out) { *out << c.name; }

struct GlStateMirrorTable : GlStateMirror, ::testing::WithParamInterface<SMirrorCase> {};

TEST_P(GlStateMirrorTable, AChangeSendsOnlyWhatDiffersFromWhatGlHas)
{
    const SMirrorCase& c = GetParam();
    const Calls& expected =
        HasVertexBindings() && !c.expectedWithVertexBindings.empty() ? c.expectedWithVertexBindings : c.expected;
    c.change(*this);
    Calls calls = RecordedDraw();
    bool same = calls.size() == expected.size();
    for (size_t i = 0; same && i < calls.size(); ++i)
        same = CallMatches(expected[i], calls[i]);
    EXPECT_TRUE(same) << "expected\n" << Text(expected) << "sent\n" << Text(calls);
    // The next identical draw sends nothing but itself.
    EXPECT_EQ(RecordedDraw(), Calls{DRAW});
}

INSTANTIATE_TEST_SUITE_P(States, GlStateMirrorTable, ::testing::ValuesIn(MIRROR_CASES),
                         [](const ::testing::TestParamInfo<SMirrorCase>& info) { return info.param.name; });

TEST_F(GlStateMirror, AfterAContextLossEveryStateIsSentOnceAgain)
{
    ForgetGlState(device);
    Calls calls = RecordedDraw();
    std::vector<std::string> expectedCalls = {
        "glUseProgram(*)", "glDisable(2884)", "glEnable(2929)", "glDepthFunc(515)", "glDepthMask(1)",
        "glDisable(3042)", "glColorMask(1, 1, 1, 1)", "glDisable(2960)", "glBindTexture(3553, *)",
        "glBindSampler(0, *)", "glEnableVertexAttribArray(0)", "glDisableVertexAttribArray(1)",
        "glVertexAttrib4f(1, 0, 0, 0, 1)", "glDisableVertexAttribArray(11)",
    };
    if (HasVertexBindings()) {
        expectedCalls.push_back("glVertexAttribFormat(2, 32993, 5121, 1, 12)");
        expectedCalls.push_back("glVertexAttribBinding(2, 0)");
        expectedCalls.push_back("glBindVertexBuffer(0, *, 0, 24)");
    } else {
        expectedCalls.push_back("glVertexAttribPointer(0, 3, 5126, 0, 24, 0)");
    }
    for (const std::string& expected : expectedCalls) {
        bool found = false;
        for (const std::string& call : calls)
            found |= CallMatches(expected, call);
        EXPECT_TRUE(found) << expected << " not among\n" << Text(calls);
    }
    EXPECT_EQ(calls.back(), DRAW);
    EXPECT_EQ(RecordedDraw(), Calls{DRAW});
}

TEST_F(GlStateMirror, AReleasedTextureWhoseNameComesBackIsBoundAgain)
{
    // GL unbinds a deleted texture and hands its name to the next one.
    device->SetTexture(0, nullptr);
    texture->Release();
    std::vector<uint8_t> red(4 * 4 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i + 2] = red[i + 3] = 0xFF;
    texture = MakeTexture(D3DFMT_A8R8G8B8, 4, 4, red);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTexture(0, texture);
    DrawQuad();
    EXPECT_EQ(Pixel(8, 8), 0xFFFF0000u);
}

} // namespace
} // namespace kv::gfx9::testing
