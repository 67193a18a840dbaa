#pragma once
// Screen-space triangles and lines gathered into one vertex list and drawn
// with as few kernel draws as the primitive kinds and textures allow. The
// batch is itself the vertex stream the kernel reads.

#include <cstdint>

#include "core/dynamic_array.h"
#include "engine/base/math.h"
#include "engine/geometry/vertex_stream.h"
#include "kv/IDrawcore.h"
#include "kv/Ref.h"
#include "kv/ScreenRect.h"

struct IImage;
struct IShader;

namespace kv {

class CStreamDeclaration;

struct SVertex2D {
    float x, y; // screen pixels, top-left origin, y downward
    float z;
    uint32_t color; // 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(SVertex2D) == 24);

enum SpriteFlags : uint32_t {
    SPRITE_POSITION = 0x1,
    SPRITE_SCALE = 0x2,
    SPRITE_ROTATION = 0x4,
    SPRITE_SOURCE = 0x8,
    SPRITE_ALPHA = 0x10,
};

// What DrawSprite reads; a field only when its flag is set.
struct SSpriteParams {
    uint32_t flags;
    int32_t x, y;
    float scaleX, scaleY;
    float rotation; // degrees about the sprite's top-left corner
    float alpha;
    float sourceLeft, sourceTop, sourceWidth, sourceHeight; // texture pixels
};

class CBatch2D : public CVertexStream {
public:
    // References the kernel and the shader. A zero screen side is taken as
    // one pixel, so that the projection stays finite.
    CBatch2D(IDrawcore* kernel, const SScreenRect& screen, IShader* shader);

    // A change of kind or texture draws what was gathered first.
    void SetBatchState(PrimitiveType type, IImage* texture);
    void DrawLine(float x1, float y1, float x2, float y2, uint32_t color);
    void DrawImage(float x1, float y1, float x2, float y2, float sourceLeft, float sourceTop, float sourceRight,
                   float sourceBottom, float depth, IImage* texture, uint32_t color);
    // Whole triangles only: vertices past the last multiple of 3 are dropped.
    void DrawTriangles(uint32_t count, const SVertex2D* vertices, IImage* texture);
    // 0, and nothing drawn, without the texture or source size the
    // coordinates are divided by.
    int32_t DrawTexturedRect(IImage* texture, int32_t x, int32_t y, uint32_t width, uint32_t height, float depth,
                             int32_t tile, float alpha, int32_t sourceLeft, int32_t sourceTop, int32_t sourceWidth,
                             int32_t sourceHeight);
    // A texture quad placed, scaled, turned and faded by the parameters;
    // without them the whole texture at its pixel size, top-left at the
    // origin, white and opaque. 1, or 0 and nothing drawn without a texture
    // that has pixels.
    int32_t DrawSprite(const SSpriteParams& params, IImage* texture);
    // The four edges of the rectangle as one line list without texture.
    void DrawRectOutline(float x1, float y1, float x2, float y2, float depth, uint32_t color);
    // With keep the gathered vertices stay to be drawn again; without, the
    // vertex list empties and keeps its storage for the next frame.
    void Flush(int32_t keep);

    const CMatrix4& GetProjection() const { return m_projection; }
    uint32_t GetPrimitiveCount() const { return m_primitives; }

protected:
    ~CBatch2D() override;

private:
    void Append(uint32_t count, const SVertex2D* vertices, uint32_t primitives);

    PrimitiveType m_type = PRIMITIVE_POINT_LIST;
    IImage* m_texture = nullptr;
    uint32_t m_primitives = 0;
    // Released from the bottom up: the declaration, the shader, the kernel.
    CRef<IDrawcore> m_kernel;
    CRef<IShader> m_shader;
    CRef<CStreamDeclaration> m_declaration;
    CMatrix4 m_projection;
    CArrayOf<SVertex2D> m_vertices;
};

} // namespace kv
