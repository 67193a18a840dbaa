#pragma once
// Vertex data owned by its creator and read by the render kernel through
// IVertexStream. Every data change raises the version, which makes the
// kernel upload its copy again at the next bind.

#include <cstdint>

#include "engine/base/data_object.h"
#include "kv/IStreamDeclaration.h"
#include "kv/IVertexStream.h"
#include "kv/Types.h"

namespace kv {

// Bytes of a component type; 0 for a type outside the table.
uint32_t StreamComponentSize(uint32_t type);

class CVertexStream : public CDataObject<IVertexStream, FourCC("IVST")> {
public:
    CVertexStream();

    uint64_t GetId() override { return m_id; }
    uint32_t GetVersion() override { return m_version; }
    uint32_t GetStride() override { return m_stride; }
    uint32_t GetByteSize() override { return m_count * m_stride; }
    // A range reaching past the stream is cut at its end.
    uint32_t GetData(void* destination, uint32_t first, uint32_t count) override;

    uint32_t GetVertexCount() const { return m_count; }
    const void* GetVertices() const { return m_data; }

protected:
    ~CVertexStream() override;
    // Frees the block and keeps nothing.
    void FreeData();

    // The 2D batch, meshes and the star field keep these in step with their
    // own vertex lists.
    uint32_t m_stride = 0;
    uint32_t m_count = 0;
    uint8_t* m_data = nullptr;
    // Vertices the block has room for, where this class made the block.
    uint32_t m_capacity = 0;
    uint64_t m_id;
    uint32_t m_version = 0;
};

class CTypedVertexStream : public CVertexStream {
public:
    // The stride becomes the size of the declaration's stream 0; the data is
    // not touched.
    void SetStreamDecl(IStreamDeclaration* declaration);
    // Replaces the data with a copy of count vertices; without a source the
    // stream holds no data and count 0. Returns the new version.
    uint32_t SetData(uint32_t count, const void* source);
};

class CVertexBuffer : public CTypedVertexStream {
public:
    // Appends count vertices from source behind the present ones. The block
    // grows by half its size at a time, so that building a buffer from many
    // small appends costs the same per vertex however large it gets.
    void AppendData(uint32_t count, const void* source);
};

} // namespace kv
