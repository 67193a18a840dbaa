#pragma once
// The background of every 3D screen: up to a limit of white points that
// fly toward the viewer out of the dark, brighten as they come closer and
// are replaced once they pass. The field is a vertex stream of its own,
// drawn as one point list per pass of "Shader/Star.sha" under a view matrix
// of its own.

#include <cstdint>

#include "core/dynamic_array.h"
#include "engine/base/math.h"
#include "engine/geometry/vertex_stream.h"
#include "kv/Ref.h"

struct IDrawcore;
struct IShader;
struct IStreamDeclaration;

namespace kv::game {

class CGame;
struct SSceneState;

struct SStar {
    float x, y, z;
    float speed;
};
static_assert(sizeof(SStar) == 16);

// The layout of the star field's stream declaration: ("float3", "pos"),
// ("color", "diff").
struct SStarVertex {
    float x, y, z;
    uint32_t color; // ARGB
};
static_assert(sizeof(SStarVertex) == 16);

class CStarField final : public CVertexStream {
public:
    // Stars spawn at this z and are removed once below STAR_PASSED_Z.
    static constexpr float STAR_SPAWN_Z = 500.0f;
    static constexpr float STAR_PASSED_Z = -300.0f;
    static constexpr uint32_t GAME_STAR_LIMIT = 500;

    // Holds a reference on the kernel and on the shader; seeds the game's
    // random generator from the clock (a fixed seed on the test clock).
    CStarField(IDrawcore* kernel, IShader* shader, uint32_t starLimit);

    // Spawns up to the limit, moves every star by dt seconds, draws them and
    // gives the kernel the camera's view back.
    void Render(float frameTime);
    void ClearVertices();

    uint32_t GetStarCount() const { return m_stars.GetCount(); }
    const SStar& GetStar(uint32_t index) const { return m_stars.At(index); }
    const SStarVertex& GetStarVertex(uint32_t index) const { return m_starVertices.At(index); }
    IStreamDeclaration* GetStreamDeclaration() const { return m_declaration.Get(); }
    const CMatrix4& GetViewMatrix() const { return m_view; }

private:
    ~CStarField() override;
    void Spawn();
    // Moves the stars, removes those that passed, writes the vertices; the
    // number of live stars.
    uint32_t Move(float frameTime);
    void Draw(uint32_t count);

    // Released from the bottom up: the declaration, the shader, the kernel.
    CRef<IDrawcore> m_kernel;
    CRef<IShader> m_shader;
    CRef<IStreamDeclaration> m_declaration;
    CMatrix4 m_view;
    uint32_t m_starLimit;
    CArrayOf<SStar> m_stars;
    CArrayOf<SStarVertex> m_starVertices;
};

// Creates the game's star field from "Shader/Star.sha" when it has none.
// False when the script does not open, parse or declare a technique: the
// caller draws nothing more this frame, and the next frame tries again.
bool EnsureStarField(SSceneState& scene);
// Moves and draws the scene's star field by the application's frame time;
// false when there is none, and the scene draws nothing over it.
bool RenderStarField(const SSceneState& scene);
// The two screens that show the star field alone, when there is one.
void RenderOptionsScene(const CGame& game);
void RenderCreditsScene(const CGame& game);

} // namespace kv::game
