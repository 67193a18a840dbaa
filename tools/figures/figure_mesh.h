#pragma once
// Builds the triangle lists of the figures from boxes and ellipsoids, each
// part coloured by one cell of its figure's texture, and turns them into
// ".msh" records with a bounding box.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/mesh_writer.h"

namespace kv::figures {

// The vertex of the figures' meshes: ("float3", "pos"), ("float3",
// "normal"), ("float2", "tex1"). Without a colour the lighting takes the
// kernel's material, and the texture gives the colour.
struct SFigureVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(SFigureVertex) == 32);

// A square cell of the texture, in texels.
struct STextureCell {
    int column, row;
};

class CFigureMesh {
public:
    // cellTexels: the size of one texture cell; textureSize the whole width.
    CFigureMesh(int cellTexels, int textureSize) : m_cellTexels(cellTexels), m_textureSize(textureSize) {}

    void Box(const CVector3& centre, const CVector3& half, STextureCell cell);
    // Rings from latitude latFrom to latTo (degrees, -90 the bottom pole).
    void Ellipsoid(const CVector3& centre, const CVector3& radii, STextureCell cell, int segments = 12,
                   int rings = 8, float latFrom = -90.0f, float latTo = 90.0f);
    // A box whose every face shows the whole texture.
    void TexturedCube(const CVector3& centre, float half);

    // Scales every vertex about the origin, then moves it by offset.
    void ScaleAndMove(float scale, const CVector3& offset);

    uint32_t TriangleCount() const { return uint32_t(m_indices.size() / 3); }
    // The indexed triangle list as a mesh file named name, drawn through
    // shaderFile with texture bound to the variable "tdiff".
    SMeshFile ToFile(const std::string& name, const std::string& texture,
                              const std::string& shaderFile) const;

private:
    // The index of the next vertex, for a part that adds count vertices.
    uint16_t FirstIndexFor(size_t count) const;
    void Quad(const CVector3 corners[4], const CVector3& normal, float u0, float v0, float u1, float v1);
    // The cell's rectangle in texture coordinates, a texel inside its edges
    // so that filtering never reaches the neighbour.
    void CellRect(STextureCell cell, float& u0, float& v0, float& u1, float& v1) const;

    int m_cellTexels;
    int m_textureSize;
    std::vector<SFigureVertex> m_vertices;
    std::vector<uint16_t> m_indices;
};

} // namespace kv::figures
