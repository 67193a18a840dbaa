#include "tools/figures/figure_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kv/Check.h"

namespace kv::figures {

namespace {

constexpr float DEGREES = 3.14159265358979f / 180.0f;

CVector3 Add(const CVector3& a, const CVector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

CVector3 Normalised(const CVector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? CVector3{v.x / length, v.y / length, v.z / length} : CVector3{0, 1, 0};
}

} // namespace

void CFigureMesh::CellRect(STextureCell cell, float& u0, float& v0, float& u1, float& v1) const
{
    const float size = float(m_textureSize);
    u0 = (float(cell.column * m_cellTexels) + 1.5f) / size;
    v0 = (float(cell.row * m_cellTexels) + 1.5f) / size;
    u1 = (float((cell.column + 1) * m_cellTexels) - 1.5f) / size;
    v1 = (float((cell.row + 1) * m_cellTexels) - 1.5f) / size;
}

uint16_t CFigureMesh::FirstIndexFor(size_t count) const
{
    // The mesh file's indices are 16-bit: no vertex of a figure may lie past them.
    KV_CHECK(m_vertices.size() + count <= size_t(UINT16_MAX) + 1);
    return uint16_t(m_vertices.size());
}

void CFigureMesh::Quad(const CVector3 corners[4], const CVector3& normal, float u0, float v0, float u1, float v1)
{
    const uint16_t first = FirstIndexFor(4);
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v1, v1, v0, v0};
    for (int i = 0; i < 4; ++i)
        m_vertices.push_back({corners[i].x, corners[i].y, corners[i].z, normal.x, normal.y, normal.z, us[i], vs[i]});
    for (int corner : {0, 1, 2, 0, 2, 3})
        m_indices.push_back(uint16_t(first + corner));
}

void CFigureMesh::Box(const CVector3& c, const CVector3& h, STextureCell cell)
{
    float u0, v0, u1, v1;
    CellRect(cell, u0, v0, u1, v1);
    // Each face by its normal and two edge vectors spanning it.
    struct SFace {
        CVector3 normal, right, up;
    };
    const SFace faces[6] = {
        {{0, 0, -1}, {h.x, 0, 0}, {0, h.y, 0}}, {{0, 0, 1}, {-h.x, 0, 0}, {0, h.y, 0}},
        {{-1, 0, 0}, {0, 0, -h.z}, {0, h.y, 0}}, {{1, 0, 0}, {0, 0, h.z}, {0, h.y, 0}},
        {{0, 1, 0}, {h.x, 0, 0}, {0, 0, h.z}},   {{0, -1, 0}, {h.x, 0, 0}, {0, 0, -h.z}},
    };
    for (const SFace& face : faces) {
        const CVector3 middle = Add(c, {face.normal.x * h.x, face.normal.y * h.y, face.normal.z * h.z});
        const CVector3 corners[4] = {
            {middle.x - face.right.x - face.up.x, middle.y - face.right.y - face.up.y, middle.z - face.right.z - face.up.z},
            {middle.x + face.right.x - face.up.x, middle.y + face.right.y - face.up.y, middle.z + face.right.z - face.up.z},
            {middle.x + face.right.x + face.up.x, middle.y + face.right.y + face.up.y, middle.z + face.right.z + face.up.z},
            {middle.x - face.right.x + face.up.x, middle.y - face.right.y + face.up.y, middle.z - face.right.z + face.up.z},
        };
        Quad(corners, face.normal, u0, v0, u1, v1);
    }
}

void CFigureMesh::TexturedCube(const CVector3& centre, float half)
{
    const int saved = m_cellTexels;
    m_cellTexels = m_textureSize;
    Box(centre, {half, half, half}, {0, 0});
    m_cellTexels = saved;
}

void CFigureMesh::Ellipsoid(const CVector3& c, const CVector3& r, STextureCell cell, int segments, int rings,
                            float latFrom, float latTo)
{
    float u0, v0, u1, v1;
    CellRect(cell, u0, v0, u1, v1);
    const uint16_t first = FirstIndexFor(size_t(rings + 1) * size_t(segments + 1));
    for (int ring = 0; ring <= rings; ++ring) {
        const float latitude = (latFrom + (latTo - latFrom) * float(ring) / float(rings)) * DEGREES;
        for (int segment = 0; segment <= segments; ++segment) {
            const float longitude = 2.0f * 3.14159265358979f * float(segment) / float(segments);
            const CVector3 unit = {std::cos(latitude) * std::sin(longitude), std::sin(latitude),
                                   -std::cos(latitude) * std::cos(longitude)};
            const CVector3 normal = Normalised({unit.x / r.x, unit.y / r.y, unit.z / r.z});
            const float u = u0 + (u1 - u0) * float(segment) / float(segments);
            const float v = v1 + (v0 - v1) * float(ring) / float(rings);
            m_vertices.push_back({c.x + unit.x * r.x, c.y + unit.y * r.y, c.z + unit.z * r.z, normal.x, normal.y,
                                  normal.z, u, v});
        }
    }
    const int row = segments + 1;
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            const uint16_t a = uint16_t(first + ring * row + segment);
            const uint16_t b = uint16_t(a + 1);
            const uint16_t d = uint16_t(a + row);
            const uint16_t e = uint16_t(d + 1);
            for (uint16_t index : {a, d, b, b, d, e})
                m_indices.push_back(index);
        }
    }
}

void CFigureMesh::ScaleAndMove(float scale, const CVector3& offset)
{
    for (SFigureVertex& vertex : m_vertices) {
        vertex.x = vertex.x * scale + offset.x;
        vertex.y = vertex.y * scale + offset.y;
        vertex.z = vertex.z * scale + offset.z;
    }
}

SMeshFile CFigureMesh::ToFile(const std::string& name, const std::string& texture,
                                       const std::string& shaderFile) const
{
    SMeshFile file;
    file.name = name;
    file.primitiveCount = TriangleCount();
    file.primitiveType = 3; // triangle list
    CVector3 low = {1e30f, 1e30f, 1e30f}, high = {-1e30f, -1e30f, -1e30f};
    for (const SFigureVertex& vertex : m_vertices) {
        low = {std::min(low.x, vertex.x), std::min(low.y, vertex.y), std::min(low.z, vertex.z)};
        high = {std::max(high.x, vertex.x), std::max(high.y, vertex.y), std::max(high.z, vertex.z)};
    }
    const float box[15] = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2,
                           (high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2,
                           1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(file.box, box, sizeof(box));
    file.hasIndices = true;
    file.indices = m_indices;
    file.materials = {{texture, "tdiff"}};
    file.shaderFile = shaderFile;
    file.streams = {{{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_FLOAT3, USAGE_NORMAL},
                     {COMPONENT_FLOAT2, USAGE_TEX1}}};
    file.vertexCount = uint32_t(m_vertices.size());
    file.vertices.resize(m_vertices.size() * sizeof(SFigureVertex));
    std::memcpy(file.vertices.data(), m_vertices.data(), file.vertices.size());
    return file;
}

} // namespace kv::figures
