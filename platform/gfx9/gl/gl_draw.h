/*
 * Takes create, bind and draw calls in Direct3D 9 terms and carries them out with OpenGL. Bindings
 * are recorded as they are set and reach GL when a draw runs Prepare, so a vertex declaration must
 * be set before drawing. The resources made here share the bindings and the state mirror with the
 * renderer.
 */
#pragma once
// The OpenGL device's resources, bindings and draws: what GlDevice hands
// on for every call that creates, binds or draws.

#include <memory>

#include "platform/gfx9/gl/gl_pipeline.h"

namespace kv::gfx9 {

class GlRenderer {
public:
    // The counter is handed on to the resources created here, so it must outlive them as well as
    // the renderer.
    explicit GlRenderer(int32_t* liveDefaultPool);
    ~GlRenderer();
    // A copy would delete the same GL samplers twice.
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                         uint32_t pool, Texture** texture);
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, Surface** surface);
    Result CreateVertexBuffer(uint32_t length, uint32_t pool, VertexBuffer** buffer);
    Result CreateIndexBuffer(uint32_t length, uint32_t format, uint32_t pool, IndexBuffer** buffer);
    Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration);

    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    Result SetIndices(IndexBuffer* buffer);
    Result SetTexture(uint32_t stage, Texture* texture);
    Result SetVertexDeclaration(VertexDeclaration* declaration);
    // Nothing bound any more: streams, indices, textures, declaration.
    void Unbind() { m_bindings->Unbind(); }

    Result DrawPrimitive(const GlDrawState& state, uint32_t type, uint32_t startVertex, uint32_t primitiveCount);
    Result DrawIndexedPrimitive(const GlDrawState& state, uint32_t type, int32_t baseVertex, uint32_t minVertex,
                                uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount);

    size_t ProgramCount() const { return m_pipeline.ProgramCount(); }
    // What GL has been sent, shared with the resources.
    GlStateMirror& Gl() { return m_bindings->gl; }

private:
    // Must succeed before GL is asked to draw; false means that no declaration is bound or no
    // program could be built.
    bool Prepare(const GlDrawState& state);
    void ApplyRasterStates(const uint32_t* renderStates);
    void ApplySamplers(const GlDrawState& state);
    void BindAttributes();

    int32_t* m_liveDefaultPool;
    std::shared_ptr<GlBindings> m_bindings;
    GlPipeline m_pipeline;
    GLuint m_samplers[TEXTURE_STAGES] = {};
};

} // namespace kv::gfx9
