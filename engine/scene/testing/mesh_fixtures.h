#pragma once
// Mesh files the tests of the mesh resource start from.

#include <cstdint>

#include "engine/scene/mesh_writer.h"

namespace kv::testing {

// A triangle list of the given count over position-and-texture vertices,
// indexed 0, 1, 2, 0, 1, 2, ...
SMeshFile TriangleMesh(uint32_t triangles);

} // namespace kv::testing
