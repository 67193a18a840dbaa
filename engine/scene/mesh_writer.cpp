/*
 * Turns a mesh description into the bytes of a mesh file, appended field by field in a fixed
 * order. List lengths come from the containers, while the primitive and vertex counts are written
 * as the caller gave them, unchecked.
 */
#include "engine/scene/mesh_writer.h"

#include <cstring>

namespace kv {

namespace {

void Word(std::vector<uint8_t>& out, uint32_t value)
{
    // Low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
    for (uint32_t shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void Text(std::vector<uint8_t>& out, const std::string& text)
{
    // The length goes first and no terminator follows, so "Crate" takes 4 + 5 bytes.
    Word(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

std::vector<uint8_t> WriteMesh(const SMeshFile& mesh)
{
    std::vector<uint8_t> out;
    Word(out, mesh.version);
    Text(out, mesh.name);
    Word(out, mesh.primitiveCount);
    Word(out, mesh.primitiveType);
    for (float value : mesh.box) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        Word(out, bits);
    }
    Word(out, mesh.hasIndices ? 1 : 0);
    // Without the flag neither a count nor indices are written, even if the list is filled.
    if (mesh.hasIndices) {
        Word(out, uint32_t(mesh.indices.size()));
        for (uint16_t index : mesh.indices) {
            out.push_back(uint8_t(index));
            out.push_back(uint8_t(index >> 8));
        }
    }
    Word(out, uint32_t(mesh.materials.size()));
    for (const auto& [texture, variable] : mesh.materials) {
        Text(out, texture);
        Text(out, variable);
    }
    Text(out, mesh.shaderFile);
    Word(out, uint32_t(mesh.streams.size()));
    for (const auto& stream : mesh.streams) {
        Word(out, uint32_t(stream.size()));
        for (const SStreamComponent& component : stream) {
            Word(out, component.type);
            Word(out, component.usage);
        }
    }
    Word(out, mesh.vertexCount);
    // Raw bytes with no length of their own; only the vertex count precedes them.
    out.insert(out.end(), mesh.vertices.begin(), mesh.vertices.end());
    return out;
}

} // namespace kv
