#pragma once
// Direct3D 9's fixed-function pipeline as GLSL: the states that change the
// program's shape form a key, each distinct key gets one generated program,
// and the values (matrices, lights, material, colours) go in as uniforms.

#include <array>
#include <string>
#include <unordered_map>

#include "platform/gfx9/gl/gl_resources.h"
#include "platform/gfx9/gl/gl_state.h"

namespace kv::gfx9 {

struct GlLightSlot {
    // Direct3D's default light: white, directional, pointing along +z.
    Light light{D3DLIGHT_DIRECTIONAL, {1, 1, 1, 0}, {}, {}, {}, {0, 0, 1}, 0, 0, 0, 0, 0, 0, 0};
    bool enabled = false;
};

// What the programs need of the world and view matrices, worked out once
// per change of the matrix rather than per vertex or per draw.
struct GlDerivedTransforms {
    float normalMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // GL column-major mat3
    float eye[3] = {0, 0, 0};                            // the camera in world space
    float viewerDirection[3] = {0, 0, -1};
    bool hasViewerDirection = true;

    void SetWorld(const Matrix& world);
    void SetView(const Matrix& view);
};

// The states a draw reads, as the device keeps them.
struct GlDrawState {
    const uint32_t* renderStates;
    const std::array<uint32_t, TEXTURE_STAGE_STATE_LIMIT>* stageStates;
    const std::array<uint32_t, SAMPLER_STATE_LIMIT>* samplerStates;
    const Matrix* world;
    const Matrix* view;
    const Matrix* projection;
    const Matrix* textureTransforms;
    const GlLightSlot* lights;
    size_t lightCount;
    const Material* material;
    const Viewport* viewport;
    const GlDerivedTransforms* derived;
};

// Direct3D's start values of the render, texture-stage and sampler states.
void DefaultRenderStates(uint32_t* renderStates);
void DefaultStageStates(uint32_t stage, std::array<uint32_t, TEXTURE_STAGE_STATE_LIMIT>* states);
void DefaultSamplerStates(std::array<uint32_t, SAMPLER_STATE_LIMIT>* states);

constexpr uint32_t MAX_LIGHTS = 8;

class GlPipeline {
public:
    GlPipeline() = default;
    ~GlPipeline();
    GlPipeline(const GlPipeline&) = delete;
    GlPipeline& operator=(const GlPipeline&) = delete;

    // Makes the program of the current states current and loads its
    // uniforms. False when it does not build.
    bool Use(const GlDrawState& state, const GlVertexDeclaration& declaration, const bool textureBound[TEXTURE_STAGES],
             GlStateMirror& gl);

    size_t ProgramCount() const { return m_programs.size(); }

private:
    struct SProgram;
    std::string Key(const GlDrawState& state, const GlVertexDeclaration& declaration,
                    const bool textureBound[TEXTURE_STAGES]) const;
    SProgram* Build(const std::string& key, GlStateMirror& gl);
    void LoadUniforms(SProgram& program, const GlDrawState& state);

    std::unordered_map<std::string, SProgram*> m_programs;
    std::string m_key;
    SProgram* m_current = nullptr;
};

} // namespace kv::gfx9
