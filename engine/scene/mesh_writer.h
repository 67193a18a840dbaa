#pragma once
// Writes ".msh" files as the mesh resource reads them (version 3 by
// default): the figures tool writes the game's meshes with it, and the tests
// of the mesh resource their fixtures.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kv/IStreamDeclaration.h"

namespace kv {

struct SMeshFile {
    uint32_t version = 3;
    std::string name = "Crate";
    uint32_t primitiveCount = 0;
    uint32_t primitiveType = 3;
    float box[15] = {};
    bool hasIndices = false;
    std::vector<uint16_t> indices;
    // {texture file, variable}
    std::vector<std::pair<std::string, std::string>> materials;
    std::string shaderFile = "Shader/Mesh.sha";
    std::vector<std::vector<SStreamComponent>> streams;
    uint32_t vertexCount = 0;
    std::vector<uint8_t> vertices; // vertexCount × stride of stream 0
};

std::vector<uint8_t> WriteMesh(const SMeshFile& mesh);

} // namespace kv
