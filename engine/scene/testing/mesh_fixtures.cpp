/*
 * Fills a mesh file in memory with computed values, so equal counts give equal contents.
 */
#include "engine/scene/testing/mesh_fixtures.h"

namespace kv::testing {

SMeshFile TriangleMesh(uint32_t triangles)
{
    SMeshFile mesh;
    mesh.primitiveCount = triangles;
    for (uint32_t i = 0; i < 15; ++i)
        mesh.box[i] = float(i) * 0.5f;
    mesh.hasIndices = true;
    for (uint32_t i = 0; i < triangles * 3; ++i)
        mesh.indices.push_back(uint16_t(i % 3));
    mesh.streams = {{{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_FLOAT2, USAGE_TEX1}}};
    mesh.vertexCount = 3;
    // Each of the three vertices takes 20 bytes: 12 for the position, 8 for the texture pair.
    for (uint32_t i = 0; i < 3 * 20; ++i)
        mesh.vertices.push_back(uint8_t(i * 7 + 1));
    return mesh;
}

} // namespace kv::testing
