/*
 * Collects 2D lines and triangles in pixel coordinates and draws them in as few kernel calls as
 * the order allows. Each drawing method builds its vertices and passes them through SetBatchState,
 * which flushes when the primitive type or texture changes, and then Append, which copies them.
 * The batch is itself the vertex stream that Flush hands to the kernel, so m_data and m_count must
 * mirror the vertex list. What is still pending is drawn by the next Flush or by the destructor.
 */
#include "engine/draw2d/batch2d.h"

#include "engine/geometry/stream_declaration.h"
#include "kv/IImage.h"
#include "kv/IShader.h"
#include "kv/IStreamDeclaration.h"

namespace kv {

CBatch2D::CBatch2D(IDrawcore* kernel, const SScreenRect& screen, IShader* shader)
    : m_kernel(CRef<IDrawcore>::Share(kernel)), m_shader(CRef<IShader>::Share(shader)),
      m_declaration(new CStreamDeclaration)
{
    m_stride = sizeof(SVertex2D);
    // The order must match the fields of SVertex2D as the quads fill them: x, y, depth, color, u,
    // v.
    static constexpr SStreamComponent kComponents[] = {
        {COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_COLOR, USAGE_DIFFUSE}, {COMPONENT_FLOAT2, USAGE_TEX1}};
    m_declaration->AddComponents(0, 3, kComponents);
    // A zero size becomes 1 so that the projection below does not divide by zero.
    const uint32_t width = screen.width ? uint32_t(screen.width) : 1u;
    const uint32_t height = screen.height ? uint32_t(screen.height) : 1u;
    // Maps pixels to clip space with y pointing down: at width 800, x 0 gives -1, 400 gives 0 and
    // 800 gives 1, while y 0 gives 1 and y equal to the height gives -1.
    m_projection.m[0] = 2.0f / float(width);
    m_projection.m[5] = -2.0f / float(height);
    m_projection.m[10] = 1.0f;
    m_projection.m[12] = -1.0f;
    m_projection.m[13] = 1.0f;
}

CBatch2D::~CBatch2D()
{
    // Draws what is still pending, which would otherwise be lost.
    Flush(0);
    // The data block is the vertex list's; the stream must not free it.
    m_data = nullptr;
    m_count = 0;
}

void CBatch2D::SetBatchState(PrimitiveType type, IImage* texture)
{
    if (type != m_type || texture != m_texture) {
        // The flush must come before the assignments, because it draws the old vertices with the
        // old type and texture.
        Flush(0);
        m_type = type;
        m_texture = texture;
    }
    // Advances even when the state is unchanged, since the caller is about to add vertices.
    ++m_version;
}

// The vertices are copied, so callers may pass arrays from their stack. The primitive count grows
// only together with the vertices it describes.
void CBatch2D::Append(uint32_t count, const SVertex2D* vertices, uint32_t primitives)
{
    const uint32_t first = m_vertices.AddCount(count);
    // Vertices that find no room are dropped with their primitives.
    if (first == CDynamicArray::ADD_FAILED)
        return;
    for (uint32_t i = 0; i < count; ++i)
        m_vertices.At(first + i) = vertices[i];
    m_primitives += primitives;
    m_count = m_vertices.GetCount();
    // Taken afresh each time, as adding vertices may have moved the storage.
    m_data = reinterpret_cast<uint8_t*>(m_vertices.GetData());
}

void CBatch2D::DrawLine(float x1, float y1, float x2, float y2, uint32_t color)
{
    SetBatchState(PRIMITIVE_LINE_LIST, nullptr);
    const SVertex2D line[2] = {{x1, y1, 0.0f, color, 0.0f, 0.0f}, {x2, y2, 0.0f, color, 0.0f, 0.0f}};
    Append(2, line, 1);
}

// The source rectangle is in texels and is divided by the texture size: left 32 in a width of 128
// gives u 0.25. Without a texture the divisor is 1, so source values pass through as coordinates.
// Positions get no half-pixel shift, unlike DrawTexturedRect and DrawSprite.
void CBatch2D::DrawImage(float x1, float y1, float x2, float y2, float sourceLeft, float sourceTop,
                         float sourceRight, float sourceBottom, float depth, IImage* texture, uint32_t color)
{
    SetBatchState(PRIMITIVE_TRIANGLE_LIST, texture);
    // A texture without pixels is taken as one without, rather than divided by.
    const uint32_t width = texture && texture->GetWidth() ? texture->GetWidth() : 1u;
    const uint32_t height = texture && texture->GetHeight() ? texture->GetHeight() : 1u;
    const float u1 = sourceLeft / float(width), u2 = sourceRight / float(width);
    const float v1 = sourceTop / float(height), v2 = sourceBottom / float(height);
    // These triangles wind the opposite way to those of DrawTexturedRect, which matters to the
    // cull mode.
    const SVertex2D quad[6] = {
        {x1, y1, depth, color, u1, v1}, {x1, y2, depth, color, u1, v2}, {x2, y2, depth, color, u2, v2},
        {x1, y1, depth, color, u1, v1}, {x2, y2, depth, color, u2, v2}, {x2, y1, depth, color, u2, v1}};
    Append(6, quad, 2);
}

void CBatch2D::DrawTriangles(uint32_t count, const SVertex2D* vertices, IImage* texture)
{
    SetBatchState(PRIMITIVE_TRIANGLE_LIST, texture);
    // Leftover vertices are ignored: a count of 7 gives 2 triangles. Null vertices add nothing,
    // though the state change above may already have flushed.
    const uint32_t triangles = vertices ? count / 3 : 0;
    if (triangles)
        Append(triangles * 3, vertices, triangles);
}

// Returns 0 when the texture coordinates cannot be worked out, otherwise 1, even if Append then
// finds no room.
int32_t CBatch2D::DrawTexturedRect(IImage* texture, int32_t x, int32_t y, uint32_t width, uint32_t height,
                                   float depth, int32_t tile, float alpha, int32_t sourceLeft, int32_t sourceTop,
                                   int32_t sourceWidth, int32_t sourceHeight)
{
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines texels up
    // with pixels.
    const float x0 = float(x) - 0.5f, y0 = float(y) - 0.5f;
    const float x1 = x0 + float(width), y1 = y0 + float(height);
    float ua, va, ub, vb;
    if (tile) {
        if (sourceWidth == 0 || sourceHeight == 0)
            return 0;
        ua = va = 0.0f;
        // When tiling, the source size is the size of one tile and the source position is not
        // used: width 256 with tiles of 64 gives u 4, four repeats if the sampler wraps.
        ub = float(width) / float(sourceWidth);
        vb = float(height) / float(sourceHeight);
    } else {
        if (!texture || texture->GetWidth() == 0 || texture->GetHeight() == 0)
            return 0;
        const float tw = float(texture->GetWidth()), th = float(texture->GetHeight());
        ua = float(sourceLeft) / tw;
        va = float(sourceTop) / th;
        ub = ua + float(sourceWidth) / tw;
        vb = va + float(sourceHeight) / th;
    }
    const uint32_t color = (uint32_t(AlphaToByte(alpha)) << 24) | 0x00FFFFFFu;
    const SVertex2D quad[6] = {
        {x0, y0, depth, color, ua, va}, {x1, y0, depth, color, ub, va}, {x0, y1, depth, color, ua, vb},
        {x0, y1, depth, color, ua, vb}, {x1, y0, depth, color, ub, va}, {x1, y1, depth, color, ub, vb}};
    DrawTriangles(6, quad, texture);
    return 1;
}

// Each flag switches on its part of params; without it the sprite sits at 0, 0, unscaled, opaque
// and showing the whole texture.
int32_t CBatch2D::DrawSprite(const SSpriteParams& params, IImage* texture)
{
    if (!texture || texture->GetWidth() == 0 || texture->GetHeight() == 0)
        return 0;
    const bool positioned = (params.flags & SPRITE_POSITION) != 0;
    const float originX = (positioned ? float(params.x) : 0.0f) - 0.5f;
    const float originY = (positioned ? float(params.y) : 0.0f) - 0.5f;
    const bool scaled = (params.flags & SPRITE_SCALE) != 0;
    const float scaleX = scaled ? params.scaleX : 1.0f, scaleY = scaled ? params.scaleY : 1.0f;
    uint32_t color = 0xFFFFFFFFu;
    if (params.flags & SPRITE_ALPHA)
        color = (uint32_t(AlphaToByte(params.alpha)) << 24) | 0x00FFFFFFu;
    const float textureWidth = float(texture->GetWidth()), textureHeight = float(texture->GetHeight());
    float width, height, u1 = 0.0f, v1 = 0.0f, u2 = 1.0f, v2 = 1.0f;
    if (params.flags & SPRITE_SOURCE) {
        // The source rectangle also sets the size on screen: a source width of 32 at scale 2
        // covers 64 pixels.
        width = params.sourceWidth * scaleX;
        height = params.sourceHeight * scaleY;
        u1 = params.sourceLeft / textureWidth;
        v1 = params.sourceTop / textureHeight;
        u2 = (params.sourceLeft + params.sourceWidth) / textureWidth;
        v2 = (params.sourceTop + params.sourceHeight) / textureHeight;
    } else {
        width = textureWidth * scaleX;
        height = textureHeight * scaleY;
    }
    CVector3 corners[4] = {{0.0f, 0.0f, 0.0f}, {width, 0.0f, 0.0f}, {0.0f, height, 0.0f}, {width, height, 0.0f}};
    // The corners are still relative to the sprite's top left, so it turns about that corner; the
    // position is added afterwards.
    if (params.flags & SPRITE_ROTATION) {
        CMatrix3 rotation;
        rotation.RotateZ(params.rotation);
        for (CVector3& corner : corners)
            corner = rotation.TransformVector(corner);
    }
    SVertex2D points[4];
    const float u[4] = {u1, u2, u1, u2}, v[4] = {v1, v1, v2, v2};
    for (int i = 0; i < 4; ++i)
        points[i] = {originX + corners[i].x, originY + corners[i].y, 0.0f, color, u[i], v[i]};
    const SVertex2D quad[6] = {points[0], points[1], points[2], points[2], points[1], points[3]};
    DrawTriangles(6, quad, texture);
    return 1;
}

void CBatch2D::DrawRectOutline(float x1, float y1, float x2, float y2, float depth, uint32_t color)
{
    SetBatchState(PRIMITIVE_LINE_LIST, nullptr);
    // A line list shares no vertices, so each of the four edges brings both its ends.
    const SVertex2D edges[8] = {
        {x1, y1, depth, color, 0.0f, 0.0f}, {x2, y1, depth, color, 0.0f, 0.0f},
        {x2, y1, depth, color, 0.0f, 0.0f}, {x2, y2, depth, color, 0.0f, 0.0f},
        {x2, y2, depth, color, 0.0f, 0.0f}, {x1, y2, depth, color, 0.0f, 0.0f},
        {x1, y2, depth, color, 0.0f, 0.0f}, {x1, y1, depth, color, 0.0f, 0.0f}};
    Append(8, edges, 4);
}

// Draws the pending vertices. A nonzero keep leaves them in the batch, so the next flush draws
// them again with whatever was added since.
void CBatch2D::Flush(int32_t keep)
{
    if (m_primitives == 0) {
        if (!keep)
            m_data = nullptr;
        return;
    }
    if (m_kernel) {
        const CMatrix4 identity;
        // Vertices are already in pixels, so only the projection may act on them. The three
        // transforms stay set in the kernel afterwards.
        m_kernel->SetTransform(TRANSFORM_WORLD, &identity);
        m_kernel->SetTransform(TRANSFORM_VIEW, &identity);
        m_kernel->SetTransform(TRANSFORM_PROJECTION, &m_projection);
        m_kernel->SetStreamDeclaration(m_declaration.Get());
        // The return value is where these vertices begin in the kernel's dynamic buffer, and each
        // Draw must start there.
        const uint32_t first = m_kernel->SetDynamicVertices(this);
        m_kernel->SetIndices(nullptr);
        // Without a shader nothing is drawn, yet the batch is still emptied below.
        if (m_shader) {
            m_shader->SetTexture("tflr", m_texture);
            const uint32_t passes = m_shader->GetPassCount();
            for (uint32_t pass = 0; pass < passes; ++pass) {
                m_shader->ApplyPass(pass);
                // Pending primitives imply at least one vertex, so m_count - 1 cannot wrap.
                m_kernel->Draw(m_type, 0, first, m_primitives, 0, m_count - 1);
            }
            m_shader->EndPass();
        }
    }
    if (keep)
        return;
    // The storage stays for the next frame's vertices, which would otherwise
    // grow it again from nothing every frame.
    m_vertices.EmptyKeepingStorage();
    m_primitives = 0;
    m_count = 0;
    // Append sets the pointer again with the next vertices.
    m_data = nullptr;
}

} // namespace kv
