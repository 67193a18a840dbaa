/*
 * Turns requested OpenGL state into GL calls by checking each request against an optional record
 * of the last value sent. Plain values go through Set, while texture binds, sampler parameters and
 * attribute layouts compare by hand, because they need another binding made first or send just the
 * parts that changed. The record holds for one context and only while the state it covers is
 * changed through this object; after a direct GL call the record has to be dropped with Forget.
 * Unit, slot and binding numbers index fixed arrays of 16 without a check, so callers must stay
 * below that.
 */
#include "platform/gfx9/gl/gl_state.h"

namespace kv::gfx9 {
namespace {

// Picks the place in m_enabled. Whatever has no case here shares place 4 with the scissor test, so
// a further capability needs its own case and a longer array, or the two would suppress each
// other's calls.
int CapabilityIndex(GLenum capability)
{
    switch (capability) {
    case GL_DEPTH_TEST: return 0;
    case GL_CULL_FACE: return 1;
    case GL_BLEND: return 2;
    case GL_STENCIL_TEST: return 3;
    default: return 4; // GL_SCISSOR_TEST
    }
}

// Takes the 8-bit channel that starts at bit shift and scales it to 0..1. For 0x80FF4000, shift 16
// gives 0xFF, so 1.0, and shift 24 gives 0x80, so 128 / 255, about 0.502.
float Unit(uint32_t argb, int shift) { return float((argb >> shift) & 0xFF) / 255.0f; }

} // namespace

void GlStateMirror::Forget()
{
    // Carried across the reset because it tells what the context can do, not what was sent to it;
    // losing it would turn HasVertexBindings to false.
    bool vertexBindings = m_vertexBindings;
    *this = GlStateMirror{};
    m_vertexBindings = vertexBindings;
}

// GL may hand a deleted name out again. A record left in place would then make BindTexture take
// the new texture for one already bound and skip the call.
void GlStateMirror::ForgetTexture(GLuint texture)
{
    for (auto& bound : m_textures)
        if (bound && *bound == texture)
            bound.reset();
}

void GlStateMirror::ForgetBuffer(GLuint buffer)
{
    if (m_arrayBuffer && *m_arrayBuffer == buffer)
        m_arrayBuffer.reset();
    if (m_elementBuffer && *m_elementBuffer == buffer)
        m_elementBuffer.reset();
    if (m_copyWriteBuffer && *m_copyWriteBuffer == buffer)
        m_copyWriteBuffer.reset();
    // An attribute pointer remembers the buffer it was set with, so these records go stale too.
    // The attribute formats name no buffer and stay valid.
    for (auto& attribute : m_attributes)
        if (attribute && attribute->buffer == buffer)
            attribute.reset();
    for (auto& binding : m_vertexBuffers)
        if (binding && binding->buffer == buffer)
            binding.reset();
}

void GlStateMirror::ForgetFramebuffer(GLuint framebuffer)
{
    if (m_drawFramebuffer && *m_drawFramebuffer == framebuffer)
        m_drawFramebuffer.reset();
    if (m_readFramebuffer && *m_readFramebuffer == framebuffer)
        m_readFramebuffer.reset();
}

void GlStateMirror::Enable(GLenum capability, bool on)
{
    Set(m_enabled[CapabilityIndex(capability)], on, [&] {
        if (on)
            KV_GL(glEnable)(capability);
        else
            KV_GL(glDisable)(capability);
    });
}

void GlStateMirror::DepthFunc(GLenum function)
{
    Set(m_depthFunc, function, [&] { KV_GL(glDepthFunc)(function); });
}

// GL applies this mask to glClear as well, so a depth clear has an effect only while writing is
// on.
void GlStateMirror::DepthMask(bool write)
{
    Set(m_depthMask, write, [&] { KV_GL(glDepthMask)(write ? GL_TRUE : GL_FALSE); });
}

void GlStateMirror::CullFace(GLenum face)
{
    Set(m_cullFace, face, [&] { KV_GL(glCullFace)(face); });
}

void GlStateMirror::PolygonMode(GLenum mode)
{
    // Both faces are set together, so one recorded mode is enough.
    Set(m_polygonMode, mode, [&] { KV_GL(glPolygonMode)(GL_FRONT_AND_BACK, mode); });
}

void GlStateMirror::BlendFunc(GLenum colorFrom, GLenum colorTo, GLenum alphaFrom, GLenum alphaTo)
{
    Set(m_blendFunc, {colorFrom, colorTo, alphaFrom, alphaTo},
        [&] { KV_GL(glBlendFuncSeparate)(colorFrom, colorTo, alphaFrom, alphaTo); });
}

void GlStateMirror::BlendEquation(GLenum color, GLenum alpha)
{
    Set(m_blendEquation, {color, alpha}, [&] { KV_GL(glBlendEquationSeparate)(color, alpha); });
}

void GlStateMirror::BlendColor(uint32_t argb)
{
    // The colour is compared in its packed form and unpacked only when sent. GL takes red, green,
    // blue, alpha, hence the shifts 16, 8, 0, 24.
    Set(m_blendColor, argb,
        [&] { KV_GL(glBlendColor)(Unit(argb, 16), Unit(argb, 8), Unit(argb, 0), Unit(argb, 24)); });
}

void GlStateMirror::ColorMask(uint32_t rgbaBits)
{
    // Higher bits are dropped before the comparison, so 0x1F and 0x0F count as the same mask and
    // cause no second call.
    rgbaBits &= 15;
    Set(m_colorMask, rgbaBits, [&] {
        KV_GL(glColorMask)((rgbaBits & 1) != 0, (rgbaBits & 2) != 0, (rgbaBits & 4) != 0, (rgbaBits & 8) != 0);
    });
}

void GlStateMirror::StencilFunc(GLenum function, GLint reference, GLuint mask)
{
    // The casts let all three values share one array type. A mask of 0xFFFFFFFF is recorded as -1,
    // which still compares correctly, while GL gets the unsigned original.
    Set(m_stencilFunc, {GLint(function), reference, GLint(mask)},
        [&] { KV_GL(glStencilFunc)(function, reference, mask); });
}

void GlStateMirror::StencilOp(GLenum fail, GLenum depthFail, GLenum pass)
{
    Set(m_stencilOp, {fail, depthFail, pass}, [&] { KV_GL(glStencilOp)(fail, depthFail, pass); });
}

void GlStateMirror::StencilMask(GLuint mask)
{
    Set(m_stencilMask, mask, [&] { KV_GL(glStencilMask)(mask); });
}

void GlStateMirror::Viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    Set(m_viewport, {x, y, width, height}, [&] { KV_GL(glViewport)(x, y, width, height); });
}

void GlStateMirror::DepthRange(float nearZ, float farZ)
{
    Set(m_depthRange, {nearZ, farZ}, [&] { KV_GL(glDepthRange)(nearZ, farZ); });
}

void GlStateMirror::Scissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    Set(m_scissor, {x, y, width, height}, [&] { KV_GL(glScissor)(x, y, width, height); });
}

void GlStateMirror::ClearColor(uint32_t argb)
{
    Set(m_clearColor, argb,
        [&] { KV_GL(glClearColor)(Unit(argb, 16), Unit(argb, 8), Unit(argb, 0), Unit(argb, 24)); });
}

void GlStateMirror::ClearDepth(float depth)
{
    Set(m_clearDepth, depth, [&] { KV_GL(glClearDepth)(depth); });
}

void GlStateMirror::ClearStencil(GLint stencil)
{
    Set(m_clearStencil, stencil, [&] { KV_GL(glClearStencil)(stencil); });
}

void GlStateMirror::UseProgram(GLuint program)
{
    Set(m_program, program, [&] { KV_GL(glUseProgram)(program); });
}

void GlStateMirror::ActiveUnit(uint32_t unit)
{
    Set(m_activeUnit, unit, [&] { KV_GL(glActiveTexture)(GL_TEXTURE0 + unit); });
}

// The early return leaves the active unit as it was, so a caller cannot rely on this unit being
// active afterwards. BindTextureForUpload exists for code that needs the texture on the active
// unit.
void GlStateMirror::BindTexture(uint32_t unit, GLuint texture)
{
    if (m_textures[unit] && *m_textures[unit] == texture)
        return;
    ActiveUnit(unit);
    m_textures[unit] = texture;
    KV_GL(glBindTexture)(GL_TEXTURE_2D, texture);
}

void GlStateMirror::BindTextureForUpload(GLuint texture)
{
    // With no unit known yet, unit 0 is made active so the binding is kept.
    if (!m_activeUnit)
        ActiveUnit(0);
    // This replaces whatever the unit held, and the record follows. If unit 3 held texture 7 and
    // texture 9 is uploaded there, a later request for 7 on unit 3 differs from the record and is
    // bound again.
    BindTexture(*m_activeUnit, texture);
}

void GlStateMirror::BindSampler(uint32_t unit, GLuint sampler)
{
    Set(m_samplers[unit], sampler, [&] { KV_GL(glBindSampler)(unit, sampler); });
}

// The record is kept by unit, not by sampler name, so each unit must keep the same sampler object;
// a different one with equal parameters would be sent nothing.
void GlStateMirror::SamplerParameters(uint32_t unit, GLuint sampler, const SSamplerParameters& parameters)
{
    std::optional<SSamplerParameters>& kept = m_samplerParameters[unit];
    if (kept && *kept == parameters)
        return;
    if (!kept || kept->minFilter != parameters.minFilter)
        KV_GL(glSamplerParameteri)(sampler, GL_TEXTURE_MIN_FILTER, parameters.minFilter);
    if (!kept || kept->magFilter != parameters.magFilter)
        KV_GL(glSamplerParameteri)(sampler, GL_TEXTURE_MAG_FILTER, parameters.magFilter);
    if (!kept || kept->wrapS != parameters.wrapS)
        KV_GL(glSamplerParameteri)(sampler, GL_TEXTURE_WRAP_S, parameters.wrapS);
    if (!kept || kept->wrapT != parameters.wrapT)
        KV_GL(glSamplerParameteri)(sampler, GL_TEXTURE_WRAP_T, parameters.wrapT);
    if (!kept || kept->border != parameters.border) {
        uint32_t border = parameters.border;
        const float color[4] = {Unit(border, 16), Unit(border, 8), Unit(border, 0), Unit(border, 24)};
        KV_GL(glSamplerParameterfv)(sampler, GL_TEXTURE_BORDER_COLOR, color);
    }
    // Stored last, since the comparisons above need the previous values.
    kept = parameters;
}

void GlStateMirror::BindArrayBuffer(GLuint buffer)
{
    Set(m_arrayBuffer, buffer, [&] { KV_GL(glBindBuffer)(GL_ARRAY_BUFFER, buffer); });
}

void GlStateMirror::BindElementBuffer(GLuint buffer)
{
    // GL keeps this binding in the vertex array object, so the single record holds only while the
    // same vertex array stays bound.
    Set(m_elementBuffer, buffer, [&] { KV_GL(glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, buffer); });
}

void GlStateMirror::BindCopyWriteBuffer(GLuint buffer)
{
    Set(m_copyWriteBuffer, buffer, [&] { KV_GL(glBindBuffer)(GL_COPY_WRITE_BUFFER, buffer); });
}

// In GL this call also overwrites the slot's separate format and binding point, which the records
// behind AttributeFormat and BindVertexBuffer do not follow. A context should therefore keep to
// one of the two ways.
void GlStateMirror::AttributePointer(uint32_t slot, const SAttribute& attribute)
{
    if (m_attributes[slot] && *m_attributes[slot] == attribute)
        return;
    // The pointer call takes the buffer from the array-buffer binding.
    BindArrayBuffer(attribute.buffer);
    m_attributes[slot] = attribute;
    // With a buffer bound, GL reads the pointer argument as a byte offset into it.
    KV_GL(glVertexAttribPointer)(slot, attribute.components, attribute.type, attribute.normalized, attribute.stride,
                                 reinterpret_cast<const void*>(attribute.offset));
}

void GlStateMirror::AttributeFormat(uint32_t slot, const SAttributeFormat& format)
{
    std::optional<SAttributeFormat>& kept = m_attributeFormats[slot];
    if (kept && *kept == format)
        return;
    // Format and binding point are separate GL calls, so moving a slot from binding 0 to 1 with
    // the same layout sends only the second.
    if (!kept || kept->components != format.components || kept->type != format.type ||
        kept->normalized != format.normalized || kept->relativeOffset != format.relativeOffset)
        KV_GL(glVertexAttribFormat)(slot, format.components, format.type, format.normalized, format.relativeOffset);
    if (!kept || kept->binding != format.binding)
        KV_GL(glVertexAttribBinding)(slot, format.binding);
    kept = format;
}

void GlStateMirror::BindVertexBuffer(uint32_t binding, const SVertexBinding& buffer)
{
    Set(m_vertexBuffers[binding], buffer,
        [&] { KV_GL(glBindVertexBuffer)(binding, buffer.buffer, buffer.offset, buffer.stride); });
}

void GlStateMirror::EnableAttribute(uint32_t slot, bool on)
{
    Set(m_attributeEnabled[slot], on, [&] {
        if (on)
            KV_GL(glEnableVertexAttribArray)(slot);
        else
            KV_GL(glDisableVertexAttribArray)(slot);
    });
}

// GL uses this value for a slot whose array is disabled.
void GlStateMirror::AttributeConstant(uint32_t slot, const std::array<float, 4>& value)
{
    Set(m_attributeConstants[slot], value,
        [&] { KV_GL(glVertexAttrib4f)(slot, value[0], value[1], value[2], value[3]); });
}

void GlStateMirror::BindDrawFramebuffer(GLuint framebuffer)
{
    // Draw and read targets are bound separately; GL_FRAMEBUFFER would change both in GL and leave
    // one of the two records wrong.
    Set(m_drawFramebuffer, framebuffer, [&] { KV_GL(glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, framebuffer); });
}

void GlStateMirror::BindReadFramebuffer(GLuint framebuffer)
{
    Set(m_readFramebuffer, framebuffer, [&] { KV_GL(glBindFramebuffer)(GL_READ_FRAMEBUFFER, framebuffer); });
}

} // namespace kv::gfx9
