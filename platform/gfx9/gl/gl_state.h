#pragma once
// What the device has sent to OpenGL: each setter calls GL only when the
// value differs from the one kept here. A value not known (a new context,
// or after Forget) always reaches GL.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/gfx9/gl/gl_calls.h"

namespace kv::gfx9 {

class GlStateMirror {
public:
    static constexpr uint32_t UNITS = 16;
    static constexpr uint32_t ATTRIBUTES = 16;

    struct SSamplerParameters {
        GLint minFilter, magFilter, wrapS, wrapT;
        uint32_t border; // 0xAARRGGBB
        bool operator==(const SSamplerParameters&) const = default;
    };
    // An attribute's format and the binding point it reads from.
    struct SAttributeFormat {
        GLint components;
        GLenum type;
        GLboolean normalized;
        GLuint relativeOffset;
        GLuint binding;
        bool operator==(const SAttributeFormat&) const = default;
    };
    struct SVertexBinding {
        GLuint buffer;
        GLintptr offset;
        GLsizei stride;
        bool operator==(const SVertexBinding&) const = default;
    };
    struct SAttribute {
        GLuint buffer;
        GLint components;
        GLenum type;
        GLboolean normalized;
        GLsizei stride;
        uintptr_t offset;
        bool operator==(const SAttribute&) const = default;
    };

    // Everything unknown: the next value of each reaches GL.
    void Forget();
    // GL drops a deleted object from every binding of the context.
    void ForgetTexture(GLuint texture);
    void ForgetBuffer(GLuint buffer);
    void ForgetFramebuffer(GLuint framebuffer);

    void Enable(GLenum capability, bool on);
    void DepthFunc(GLenum function);
    void DepthMask(bool write);
    void CullFace(GLenum face);
    void PolygonMode(GLenum mode);
    void BlendFunc(GLenum colorFrom, GLenum colorTo, GLenum alphaFrom, GLenum alphaTo);
    void BlendEquation(GLenum color, GLenum alpha);
    void BlendColor(uint32_t argb);
    void ColorMask(uint32_t rgbaBits); // bit 0 red ... bit 3 alpha
    void StencilFunc(GLenum function, GLint reference, GLuint mask);
    void StencilOp(GLenum fail, GLenum depthFail, GLenum pass);
    void StencilMask(GLuint mask);
    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void DepthRange(float nearZ, float farZ);
    void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void ClearColor(uint32_t argb);
    void ClearDepth(float depth);
    void ClearStencil(GLint stencil);

    void UseProgram(GLuint program);
    void BindTexture(uint32_t unit, GLuint texture);
    // Binds for an upload on whichever unit is active.
    void BindTextureForUpload(GLuint texture);
    void BindSampler(uint32_t unit, GLuint sampler);
    void SamplerParameters(uint32_t unit, GLuint sampler, const SSamplerParameters& parameters);
    void BindArrayBuffer(GLuint buffer);
    void BindElementBuffer(GLuint buffer);
    // The target buffer uploads go through.
    void BindCopyWriteBuffer(GLuint buffer);
    void AttributePointer(uint32_t slot, const SAttribute& attribute);
    // Where the context has separate attribute formats and vertex-buffer
    // binding points (OpenGL 4.3): a buffer change is then one call.
    bool HasVertexBindings() const { return m_vertexBindings; }
    void SetHasVertexBindings(bool has) { m_vertexBindings = has; }
    void AttributeFormat(uint32_t slot, const SAttributeFormat& format);
    void BindVertexBuffer(uint32_t binding, const SVertexBinding& buffer);
    void EnableAttribute(uint32_t slot, bool on);
    void AttributeConstant(uint32_t slot, const std::array<float, 4>& value);
    void BindDrawFramebuffer(GLuint framebuffer);
    void BindReadFramebuffer(GLuint framebuffer);

private:
    template <class T, class TSend>
    static void Set(std::optional<T>& kept, const T& value, TSend send)
    {
        if (kept && *kept == value)
            return;
        kept = value;
        send();
    }
    void ActiveUnit(uint32_t unit);

    // Indexed by capability: depth test, cull face, blend, stencil test, scissor test.
    std::optional<bool> m_enabled[5];
    std::optional<GLenum> m_depthFunc, m_cullFace, m_polygonMode;
    std::optional<bool> m_depthMask;
    std::optional<std::array<GLenum, 4>> m_blendFunc;
    std::optional<std::array<GLenum, 2>> m_blendEquation;
    std::optional<uint32_t> m_blendColor, m_colorMask, m_clearColor;
    std::optional<std::array<GLint, 3>> m_stencilFunc;
    std::optional<std::array<GLenum, 3>> m_stencilOp;
    std::optional<GLuint> m_stencilMask;
    std::optional<std::array<GLint, 4>> m_viewport, m_scissor;
    std::optional<std::array<float, 2>> m_depthRange;
    std::optional<float> m_clearDepth;
    std::optional<GLint> m_clearStencil;

    std::optional<GLuint> m_program;
    std::optional<uint32_t> m_activeUnit;
    std::optional<GLuint> m_textures[UNITS];
    std::optional<GLuint> m_samplers[UNITS];
    std::optional<SSamplerParameters> m_samplerParameters[UNITS];
    std::optional<GLuint> m_arrayBuffer, m_elementBuffer, m_copyWriteBuffer;
    std::optional<SAttribute> m_attributes[ATTRIBUTES];
    std::optional<SAttributeFormat> m_attributeFormats[ATTRIBUTES];
    std::optional<SVertexBinding> m_vertexBuffers[ATTRIBUTES];
    bool m_vertexBindings = false;
    std::optional<bool> m_attributeEnabled[ATTRIBUTES];
    std::optional<std::array<float, 4>> m_attributeConstants[ATTRIBUTES];
    std::optional<GLuint> m_drawFramebuffer, m_readFramebuffer;
};

} // namespace kv::gfx9
