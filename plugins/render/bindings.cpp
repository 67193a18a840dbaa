// Binding engine data through its device copies, the two dynamic rings,
// and the one draw call.

#include <algorithm>

#include "kv/ISystem.h"
#include "plugins/render/drawcore.h"

namespace kv::render {

using namespace gfx9;

namespace {

// The bind rule: find or make the object's copy; a new copy, or one made
// from another version, is uploaded again.
template <class TEntry, class TObject>
TEntry* BindCopy(Drawcore* kernel, TObject* object, TEntry* (CResourceEntry::*as)())
{
    uint64_t id = object->GetId();
    CResourceEntry* entry = kernel->LookupResource(id);
    TEntry* copy = entry ? (entry->*as)() : nullptr;
    bool fresh = copy == nullptr;
    if (fresh)
        copy = new TEntry(kernel, id);
    if (fresh || copy->GetVersion() != object->GetVersion())
        copy->Upload(object);
    return copy;
}

uint32_t DevicePrimitive(uint32_t type)
{
    static constexpr uint32_t TYPES[] = {D3DPT_POINTLIST,     D3DPT_LINELIST,     D3DPT_LINESTRIP,
                                         D3DPT_TRIANGLELIST,  D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN};
    return type < std::size(TYPES) ? TYPES[type] : D3DPT_TRIANGLELIST;
}

} // namespace

CDynamicVertexBuffer::CDynamicVertexBuffer(Drawcore* kernel) : CVertexBufferResource(kernel, 0)
{
    Regrow(START_SIZE);
}

void CDynamicVertexBuffer::Regrow(uint32_t size)
{
    m_buffer.Reset();
    m_size = size;
    m_position = 0;
    if (Result result = m_kernel->GetDevice()->CreateVertexBuffer(size, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                                                  D3DPOOL_DEFAULT, m_buffer.Put());
        Failed(result))
        m_kernel->FailWithResult("CreateVertexBuffer failed (%s).", result);
}

uint32_t CDynamicVertexBuffer::Append(IVertexStream* stream)
{
    uint32_t stride = stream->GetStride(), bytes = stream->GetByteSize();
    uint32_t lock = D3DLOCK_NOOVERWRITE;
    if (bytes > m_size) {
        Regrow(bytes);
        lock = D3DLOCK_DISCARD;
    }
    uint64_t end = uint64_t(m_position) + stride + bytes;
    if (end > m_size || end / stride > m_kernel->GetCaps().maxVertexIndex) {
        m_position = 0;
        lock = D3DLOCK_DISCARD;
    }
    uint32_t start = (m_position + stride - 1) / stride * stride;
    void* data = nullptr;
    if (Result result = m_buffer->Lock(start, bytes, &data, lock); Failed(result))
        m_kernel->FailWithResult("Lock failed (%s).", result);
    stream->GetData(data, 0, bytes / stride);
    if (Result result = m_buffer->Unlock(); Failed(result))
        m_kernel->FailWithResult("Unlock failed (%s).", result);
    m_position = start + bytes;
    return start / stride;
}

CDynamicIndexBuffer::CDynamicIndexBuffer(Drawcore* kernel) : CIndexBufferResource(kernel, 0)
{
    Regrow(START_SIZE);
}

void CDynamicIndexBuffer::Regrow(uint32_t size)
{
    m_buffer.Reset();
    m_size = size;
    m_position = 0;
    if (Result result = m_kernel->GetDevice()->CreateIndexBuffer(size, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                                 D3DFMT_INDEX16, D3DPOOL_DEFAULT, m_buffer.Put());
        Failed(result))
        m_kernel->FailWithResult("CreateIndexBuffer failed (%s).", result);
}

uint32_t CDynamicIndexBuffer::Append(IIndexBuffer* indices)
{
    uint32_t bytes = indices->GetByteSize();
    uint32_t lock = D3DLOCK_NOOVERWRITE;
    if (bytes > m_size) {
        Regrow(bytes);
        lock = D3DLOCK_DISCARD;
    }
    if (uint64_t(m_position) + bytes > m_size) {
        m_position = 0;
        lock = D3DLOCK_DISCARD;
    }
    uint32_t first = m_position / 2;
    // A lock of 0 bytes would take the whole ring; no indices need none.
    if (bytes) {
        void* data = nullptr;
        if (Result result = m_buffer->Lock(m_position, bytes, &data, lock); Failed(result))
            m_kernel->FailWithResult("Lock failed (%s).", result);
        indices->GetData(data);
        if (Result result = m_buffer->Unlock(); Failed(result))
            m_kernel->FailWithResult("Unlock failed (%s).", result);
    }
    m_position += bytes;
    return first;
}

void Drawcore::SetStreams(uint32_t count, IVertexStream* const* streams)
{
    count = std::min(count, KERNEL_STREAMS);
    for (uint32_t i = count; i < m_states.boundStreamCount; ++i)
        if (m_states.boundStreams[i]) {
            m_states.boundStreams[i] = nullptr;
            m_states.boundStrides[i] = 0;
            m_device->SetStreamSource(i, nullptr, 0, 0);
        }
    for (uint32_t i = 0; i < count; ++i) {
        CVertexBufferResource* copy = BindCopy(this, streams[i], &CResourceEntry::AsVertexBuffer);
        // The device object, not the entry: an upload that changed the size
        // made a new buffer that must be bound again. A copy without a
        // buffer (stride or size 0) leaves the stream unbound.
        VertexBuffer* buffer = copy->GetBuffer();
        uint32_t stride = buffer ? streams[i]->GetStride() : 0;
        if (m_states.boundStreams[i] != buffer || m_states.boundStrides[i] != stride) {
            m_device->SetStreamSource(i, buffer, 0, stride);
            m_states.boundStreams[i] = buffer;
            m_states.boundStrides[i] = stride;
        }
    }
    m_states.boundStreamCount = count;
}

uint32_t Drawcore::SetDynamicVertices(IVertexStream* stream)
{
    uint32_t first = 0;
    VertexBuffer* buffer = nullptr;
    uint32_t stride = stream->GetStride();
    // A stream without stride or vertices cannot go into the ring.
    if (stride != 0 && stream->GetByteSize() != 0) {
        if (!m_resources.vertexRing)
            m_resources.vertexRing = new CDynamicVertexBuffer(this);
        first = m_resources.vertexRing->Append(stream);
        buffer = m_resources.vertexRing->GetBuffer();
        m_device->SetStreamSource(0, buffer, 0, stride);
    } else {
        stride = 0;
        if (m_states.boundStreams[0])
            m_device->SetStreamSource(0, nullptr, 0, 0);
    }
    m_states.boundStreams[0] = buffer;
    m_states.boundStrides[0] = stride;
    for (uint32_t i = 1; i < m_states.boundStreamCount; ++i)
        if (m_states.boundStreams[i]) {
            m_states.boundStreams[i] = nullptr;
            m_states.boundStrides[i] = 0;
            m_device->SetStreamSource(i, nullptr, 0, 0);
        }
    m_states.boundStreamCount = 1;
    return first;
}

void Drawcore::SetIndices(IIndexBuffer* indices)
{
    if (!indices) {
        if (m_states.boundIndices) {
            m_states.boundIndices = nullptr;
            m_device->SetIndices(nullptr);
        }
        return;
    }
    IndexBuffer* buffer = BindCopy(this, indices, &CResourceEntry::AsIndexBuffer)->GetBuffer();
    if (m_states.boundIndices != buffer) {
        m_states.boundIndices = buffer;
        m_device->SetIndices(buffer);
    }
}

uint32_t Drawcore::SetDynamicIndices(IIndexBuffer* indices)
{
    if (!m_resources.indexRing)
        m_resources.indexRing = new CDynamicIndexBuffer(this);
    uint32_t first = m_resources.indexRing->Append(indices);
    IndexBuffer* buffer = m_resources.indexRing->GetBuffer();
    m_states.boundIndices = buffer;
    m_device->SetIndices(buffer);
    return first;
}

void Drawcore::SetTexture(uint32_t stage, IImage* image)
{
    if (stage >= KERNEL_TEXTURE_STAGES)
        return;
    STextureStageRecord& record = m_states.stages[stage];
    if (!image) {
        if (record.boundTexture) {
            record.boundTexture = nullptr;
            m_device->SetTexture(stage, nullptr);
        }
        return;
    }
    Texture* texture = BindCopy(this, image, &CResourceEntry::AsTexture)->GetTexture();
    if (record.boundTexture != texture) {
        record.boundTexture = texture;
        m_device->SetTexture(stage, texture);
    }
}

int32_t Drawcore::Draw(uint32_t type, int32_t baseVertex, uint32_t start, uint32_t primitiveCount,
                       uint32_t minimumVertex, uint32_t vertexEnd)
{
    uint32_t primitive = DevicePrimitive(type);
    if (m_states.boundIndices)
        return m_device->DrawIndexedPrimitive(primitive, baseVertex, minimumVertex, vertexEnd - minimumVertex, start,
                                              primitiveCount);
    return m_device->DrawPrimitive(primitive, start, primitiveCount);
}

} // namespace kv::render
