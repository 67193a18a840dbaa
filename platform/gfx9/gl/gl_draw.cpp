/*
 * Carries out Direct3D 9 style draws with OpenGL. The create methods check their arguments and
 * hand out GL-backed resources, while the set methods merely record buffers, textures and the
 * vertex declaration in a GlBindings shared with those resources. GL learns of them at draw time:
 * a draw method works out the GL primitive and vertex count, then Prepare picks a shader program,
 * applies raster states and samplers and feeds the vertex attributes before the draw call goes
 * out. A GL context must be current from construction to destruction.
 */
#include "platform/gfx9/gl/gl_draw.h"

#include <algorithm>

#include "kv/Ref.h"

namespace kv::gfx9 {
namespace {

// ALWAYS has no case of its own; it and any unknown number take the default, so an unset state
// compares as passing.
GLenum CompareFunctionOf(uint32_t func)
{
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// D3DBLEND_ONE takes the default, as does an unknown value. For the two BOTH factors this gives
// the source half; BlendPair sets the matching destination.
GLenum BlendFactorOf(uint32_t blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BOTHSRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

GLenum BlendEquation(uint32_t op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The SAT operations clamp and the plain ones wrap: with an 8-bit stencil at 255, INCRSAT leaves
// 255 while INCR gives 0. KEEP and unknown values take the default.
GLenum StencilOperationOf(uint32_t op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLint Address(uint32_t mode)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE; // no GL 3.3 equivalent
    default: return GL_REPEAT;
    }
}

// Direct3D's blend pair for source "both (inverse) source alpha" also sets the destination.
void BlendPair(uint32_t source, uint32_t destination, GLenum* from, GLenum* to)
{
    *from = BlendFactorOf(source);
    *to = BlendFactorOf(destination);
    // The destination passed in is overridden here, so BOTHSRCALPHA with a destination of ONE
    // still blends with one minus source alpha.
    if (source == D3DBLEND_BOTHSRCALPHA) {
        *from = GL_SRC_ALPHA;
        *to = GL_ONE_MINUS_SRC_ALPHA;
    } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
        *from = GL_ONE_MINUS_SRC_ALPHA;
        *to = GL_SRC_ALPHA;
    }
}

// Direct3D counts primitives, GL counts vertices. Neighbours in strips and fans share vertices: 10
// triangles take 30 vertices as a list but 12 as a strip or fan. False means an unknown type and
// leaves the outputs unset.
bool Primitive(uint32_t type, uint32_t primitives, GLenum* mode, GLsizei* vertices)
{
    switch (type) {
    case D3DPT_POINTLIST: *mode = GL_POINTS; *vertices = GLsizei(primitives); return true;
    case D3DPT_LINELIST: *mode = GL_LINES; *vertices = GLsizei(primitives * 2); return true;
    case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP; *vertices = GLsizei(primitives + 1); return true;
    case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES; *vertices = GLsizei(primitives * 3); return true;
    case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; *vertices = GLsizei(primitives + 2); return true;
    case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN; *vertices = GLsizei(primitives + 2); return true;
    default: return false;
    }
}

} // namespace

GlRenderer::GlRenderer(int32_t* liveDefaultPool)
    : m_liveDefaultPool(liveDefaultPool), m_bindings(std::make_shared<GlBindings>())
{
    // With one sampler object per stage, the same texture can be filtered differently in two
    // stages, since a bound sampler overrides the texture's own parameters.
    KV_GL(glGenSamplers)(GLsizei(TEXTURE_STAGES), m_samplers);
    GLint major = 0, minor = 0;
    KV_GL(glGetIntegerv)(GL_MAJOR_VERSION, &major);
    KV_GL(glGetIntegerv)(GL_MINOR_VERSION, &minor);
    // Separate attribute formats and buffer bindings are core from GL 4.3 on; the flag picks the
    // path in BindAttributes. A 4.2 context takes the pointer path.
    Gl().SetHasVertexBindings(major > 4 || (major == 4 && minor >= 3));
    // Direct3D's flat shading takes the first vertex's colours; GL's the last.
    KV_GL(glProvokingVertex)(GL_FIRST_VERTEX_CONVENTION);
    // Without this GL ignores the gl_PointSize that the generated vertex shaders write.
    KV_GL(glEnable)(GL_PROGRAM_POINT_SIZE);
    // Counter-clockwise culling (cull mode 3) then culls GL's back faces.
    KV_GL(glFrontFace)(GL_CW);
}

GlRenderer::~GlRenderer()
{
    // The programs go after this body, when m_pipeline is destroyed, so the context must stay
    // current until the whole object is gone.
    KV_GL(glDeleteSamplers)(GLsizei(TEXTURE_STAGES), m_samplers);
}

Result GlRenderer::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                 uint32_t pool, Texture** texture)
{
    *texture = nullptr;
    const GlTextureFormat* glFormat = FindTextureFormat(format);
    if (!glFormat || width == 0 || height == 0 || width > 8192 || height > 8192)
        return D3DERR_INVALIDCALL;
    *texture = new GlTexture(m_bindings, m_liveDefaultPool, width, height, levels, usage, *glFormat, pool);
    return D3D_OK;
}

Result GlRenderer::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t, Surface** surface)
{
    *surface = nullptr;
    if (width == 0 || height == 0)
        return D3DERR_INVALIDCALL;
    *surface = new GlSurface(m_liveDefaultPool, D3DPOOL_DEFAULT);
    return D3D_OK;
}

Result GlRenderer::CreateVertexBuffer(uint32_t length, uint32_t pool, VertexBuffer** buffer)
{
    *buffer = nullptr;
    if (length == 0)
        return D3DERR_INVALIDCALL;
    *buffer = new GlVertexBuffer(m_bindings, m_liveDefaultPool, length, pool);
    return D3D_OK;
}

Result GlRenderer::CreateIndexBuffer(uint32_t length, uint32_t format, uint32_t pool, IndexBuffer** buffer)
{
    *buffer = nullptr;
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *buffer = new GlIndexBuffer(m_bindings, m_liveDefaultPool, length, format, pool);
    return D3D_OK;
}

Result GlRenderer::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration)
{
    *declaration = nullptr;
    // The CRef holds the new declaration until Build has accepted the elements, so a refused one
    // is released on return; Detach passes the reference to the caller.
    CRef<GlVertexDeclaration> built(new GlVertexDeclaration(m_bindings));
    if (!elements || !built->Build(elements))
        return D3DERR_INVALIDCALL;
    *declaration = built.Detach();
    return D3D_OK;
}

Result GlRenderer::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    if (stream >= GlBindings::STREAMS)
        return D3DERR_INVALIDCALL;
    // The downcast is unchecked, so the buffer must come from CreateVertexBuffer. Null is accepted
    // and leaves the stream without a buffer.
    m_bindings->streams[stream] = {static_cast<GlVertexBuffer*>(buffer), offset, stride};
    return D3D_OK;
}

Result GlRenderer::SetIndices(IndexBuffer* buffer)
{
    m_bindings->indices = static_cast<GlIndexBuffer*>(buffer);
    return D3D_OK;
}

Result GlRenderer::SetTexture(uint32_t stage, Texture* texture)
{
    // The bound here is SAMPLERS, while drawing reads the first TEXTURE_STAGES entries.
    if (stage >= SAMPLERS)
        return D3DERR_INVALIDCALL;
    m_bindings->textures[stage] = static_cast<GlTexture*>(texture);
    return D3D_OK;
}

Result GlRenderer::SetVertexDeclaration(VertexDeclaration* declaration)
{
    m_bindings->declaration = static_cast<GlVertexDeclaration*>(declaration);
    return D3D_OK;
}

void GlRenderer::ApplyRasterStates(const uint32_t* rs)
{
    GlStateMirror& gl = Gl();
    // The compare function matters only with the test on. With it off GL writes no depth either,
    // whatever the mask says, just as Direct3D does.
    gl.Enable(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != 0);
    if (rs[D3DRS_ZENABLE])
        gl.DepthFunc(CompareFunctionOf(rs[D3DRS_ZFUNC]));
    gl.DepthMask(rs[D3DRS_ZWRITEENABLE] != 0);

    // A cull mode other than these two turns culling off.
    bool cull = rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW;
    gl.Enable(GL_CULL_FACE, cull);
    if (cull)
        gl.CullFace(rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    uint32_t fill = rs[D3DRS_FILLMODE];
    gl.PolygonMode(fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);

    gl.Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        GLenum from, to, alphaFrom, alphaTo;
        BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], &from, &to);
        GLenum equation = BlendEquation(rs[D3DRS_BLENDOP]), alphaEquation = equation;
        // Without separate alpha blending, alpha follows the colour factors and equation, and
        // whatever the alpha states hold is not looked at.
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], &alphaFrom, &alphaTo);
            alphaEquation = BlendEquation(rs[D3DRS_BLENDOPALPHA]);
        } else {
            alphaFrom = from;
            alphaTo = to;
        }
        gl.BlendFunc(from, to, alphaFrom, alphaTo);
        gl.BlendEquation(equation, alphaEquation);
        gl.BlendColor(rs[D3DRS_BLENDFACTOR]);
    }
    gl.ColorMask(rs[D3DRS_COLORWRITEENABLE]);

    gl.Enable(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0);
    if (rs[D3DRS_STENCILENABLE]) {
        // The reference is cut to 8 bits: 0x180 is sent as 0x80.
        gl.StencilFunc(CompareFunctionOf(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF] & 0xFF),
                       rs[D3DRS_STENCILMASK]);
        gl.StencilOp(StencilOperationOf(rs[D3DRS_STENCILFAIL]), StencilOperationOf(rs[D3DRS_STENCILZFAIL]),
                     StencilOperationOf(rs[D3DRS_STENCILPASS]));
        gl.StencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
}

void GlRenderer::ApplySamplers(const GlDrawState& state)
{
    GlStateMirror& gl = Gl();
    for (uint32_t i = 0; i < TEXTURE_STAGES; ++i) {
        const GlTexture* texture = m_bindings->textures[i];
        // An empty stage needs no sampler: Prepare reports it as unbound and the shader then uses
        // white instead of reading that unit.
        if (!texture)
            continue;
        const auto& ss = state.samplerStates[i];
        // Filter numbers from LINEAR up, anisotropic included, count as linear.
        bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR, linearMag = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        // A single-level texture drops mip filtering, as GL can treat a texture as incomplete when
        // a mipmap filter asks for levels it lacks. With several levels, a linear minifier and a
        // point mip filter give GL_LINEAR_MIPMAP_NEAREST.
        uint32_t mip = texture->Levels() > 1 ? ss[D3DSAMP_MIPFILTER] : D3DTEXF_NONE;
        GLint minFilter = mip == D3DTEXF_NONE    ? (linearMin ? GL_LINEAR : GL_NEAREST)
                          : mip == D3DTEXF_POINT ? (linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                                 : (linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
        gl.SamplerParameters(i, m_samplers[i],
                             {minFilter, linearMag ? GL_LINEAR : GL_NEAREST, Address(ss[D3DSAMP_ADDRESSU]),
                              Address(ss[D3DSAMP_ADDRESSV]), ss[D3DSAMP_BORDERCOLOR]});
        gl.BindTexture(i, texture->Name());
        gl.BindSampler(i, m_samplers[i]);
    }
}

void GlRenderer::BindAttributes()
{
    GlStateMirror& gl = Gl();
    const GlVertexDeclaration& declaration = *m_bindings->declaration;
    bool fed[SLOT_COUNT] = {};
    for (const auto& attribute : declaration.Attributes()) {
        const GlBindings::SStream& stream = m_bindings->streams[attribute.stream];
        // A stream without a buffer or with stride 0 feeds nothing; the slot keeps its constant.
        if (!stream.buffer || stream.stride == 0)
            continue;
        // With separate bindings the element offset belongs to the format and the stream offset to
        // the buffer. The pointer path has to add them: a stream offset of 64 and an element
        // offset of 12 give 76.
        if (gl.HasVertexBindings()) {
            gl.AttributeFormat(attribute.slot, {attribute.components, attribute.type, attribute.normalized,
                                                attribute.offset, attribute.stream});
            gl.BindVertexBuffer(attribute.stream, {stream.buffer->Name(), GLintptr(stream.offset),
                                                   GLsizei(stream.stride)});
        } else {
            gl.AttributePointer(attribute.slot, {stream.buffer->Name(), attribute.components, attribute.type,
                                                 attribute.normalized, GLsizei(stream.stride),
                                                 uintptr_t(stream.offset + attribute.offset)});
        }
        gl.EnableAttribute(attribute.slot, true);
        fed[attribute.slot] = true;
    }
    for (uint32_t slot = 0; slot < SLOT_COUNT; ++slot) {
        if (fed[slot])
            continue;
        // An array left enabled by an earlier declaration would still be read, perhaps from a
        // buffer that is too short, and would hide the constant.
        gl.EnableAttribute(slot, false);
        // What Direct3D reads for a missing element: white diffuse, black specular.
        gl.AttributeConstant(slot, slot == SLOT_DIFFUSE    ? std::array<float, 4>{1, 1, 1, 1}
                                   : slot == SLOT_SPECULAR ? std::array<float, 4>{0, 0, 0, 0}
                                                           : std::array<float, 4>{0, 0, 0, 1});
    }
}

// The program comes first because Use can fail; the draw is then dropped before raster, sampler or
// attribute state is touched. Both draw methods turn false into D3DERR_INVALIDCALL.
bool GlRenderer::Prepare(const GlDrawState& state)
{
    if (!m_bindings->declaration)
        return false;
    bool bound[TEXTURE_STAGES];
    for (uint32_t i = 0; i < TEXTURE_STAGES; ++i)
        bound[i] = m_bindings->textures[i] != nullptr;
    if (!m_pipeline.Use(state, *m_bindings->declaration, bound, Gl()))
        return false;
    ApplyRasterStates(state.renderStates);
    ApplySamplers(state);
    BindAttributes();
    return true;
}

Result GlRenderer::DrawPrimitive(const GlDrawState& state, uint32_t type, uint32_t startVertex,
                                 uint32_t primitiveCount)
{
    GLenum mode;
    GLsizei vertices;
    // The type is checked before the count, so an unknown type fails even with no primitives,
    // while a known one with none succeeds without touching GL.
    if (!Primitive(type, primitiveCount, &mode, &vertices))
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0)
        return D3D_OK;
    if (!Prepare(state))
        return D3DERR_INVALIDCALL;
    KV_GL(glDrawArrays)(mode, GLint(startVertex), vertices);
    return D3D_OK;
}

Result GlRenderer::DrawIndexedPrimitive(const GlDrawState& state, uint32_t type, int32_t baseVertex,
                                        uint32_t minVertex, uint32_t vertexCount, uint32_t startIndex,
                                        uint32_t primitiveCount)
{
    GLenum mode;
    GLsizei indices;
    if (!Primitive(type, primitiveCount, &mode, &indices) || !m_bindings->indices)
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0)
        return D3D_OK;
    if (!Prepare(state))
        return D3DERR_INVALIDCALL;
    const GlIndexBuffer& buffer = *m_bindings->indices;
    Gl().BindElementBuffer(buffer.Name());
    GLenum indexType = buffer.IndexBytes() == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // With an element buffer bound, GL takes this pointer as a byte offset: start index 6 is byte
    // 12 with 16-bit indices and byte 24 with 32-bit ones.
    const void* first = reinterpret_cast<const void*>(uintptr_t(startIndex) * buffer.IndexBytes());
    // The vertex range is only a hint on Direct3D; GL would trust it.
    (void)minVertex;
    (void)vertexCount;
    // GL adds baseVertex to an index after reading it, so 16-bit indices can reach vertices past
    // 65535.
    KV_GL(glDrawElementsBaseVertex)(mode, indices, indexType, first, baseVertex);
    return D3D_OK;
}

} // namespace kv::gfx9
