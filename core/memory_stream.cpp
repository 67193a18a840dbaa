#include "core/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "core/growth.h"
#include "core/streams_seam.h"
#include "kv/IMemory.h"
#include "kv/Ref.h"

namespace kv::core {

IStream* NewMemoryStream(IMemory* allocator, uint32_t initialSize, int32_t growStep, const char* name)
{
    CRef<CMemoryStream> stream(new CMemoryStream(allocator, initialSize, growStep, name));
    if (stream && initialSize != 0 && !stream->GetContent())
        return nullptr;
    return stream.Detach();
}

CMemoryStream::CMemoryStream(IMemory* allocator, uint32_t initialSize, int32_t growStep, const char* name)
    : CStream(name), m_allocator(allocator), m_growStep(growStep)
{
    if (initialSize != 0) {
        m_buffer = static_cast<uint8_t*>(allocator->Alloc(initialSize));
        if (m_buffer)
            m_size = m_capacity = initialSize;
    }
}

CMemoryStream::CMemoryStream(CMemoryStream* source)
    : CStream(source->GetName()),
      m_sizeInUse(source->m_sizeInUse),
      m_capacityInUse(source->m_capacityInUse),
      m_bufferInUse(source->m_bufferInUse),
      m_allocator(source->m_allocator),
      m_growStep(source->m_growStep),
      m_source(CRef<CMemoryStream>::Share(source)),
      m_position(source->m_position)
{
}

CMemoryStream::~CMemoryStream()
{
    if (m_source)
        m_source.Reset();
    else
        m_allocator->Free(m_buffer);
}

bool CMemoryStream::Grow(uint64_t needed)
{
    if (needed <= *m_capacityInUse)
        return true;
    if (m_growStep == 0 || m_growStep < -1)
        return false;
    // Step -1 takes sizes to the byte.
    const uint64_t step = m_growStep > 0 ? uint64_t(m_growStep) : 1;
    const auto toStep = [step](uint64_t size) { return (size + step - 1) / step * step; };
    // Sizes and positions travel as 32-bit signed values.
    const uint64_t largest = uint64_t(INT32_MAX) / step * step;
    if (toStep(needed) > largest)
        return false;
    // Each new block copies the old one, so a stream written piece by piece
    // takes at least twice its capacity each time: n bytes cost a number of
    // blocks in the logarithm of n, whatever the step. A first block, and a
    // write that passes twice the capacity, still take the size needed in
    // whole steps.
    const uint64_t capacity = std::min(toStep(GrownCapacity(*m_capacityInUse, needed, 0)), largest);
    auto* grown = static_cast<uint8_t*>(m_allocator->Alloc(uint32_t(capacity)));
    if (!grown)
        return false;
    if (*m_bufferInUse)
        memcpy(grown, *m_bufferInUse, *m_sizeInUse);
    m_allocator->Free(*m_bufferInUse);
    *m_bufferInUse = grown;
    *m_capacityInUse = uint32_t(capacity);
    return true;
}

int32_t CMemoryStream::GetSize()
{
    return int32_t(*m_sizeInUse);
}

int32_t CMemoryStream::SetSize(int32_t size)
{
    if (size >= 0 && Grow(uint32_t(size)))
        *m_sizeInUse = uint32_t(size);
    return int32_t(*m_sizeInUse);
}

int32_t CMemoryStream::CanSetSize()
{
    return 1;
}

int32_t CMemoryStream::Seek(int32_t offset, int32_t origin)
{
    int64_t position;
    switch (origin) {
    case STREAM_SEEK_BEGIN:
        position = offset;
        break;
    case STREAM_SEEK_CURRENT:
        position = int64_t(m_position) + offset;
        break;
    case STREAM_SEEK_END:
        position = int64_t(*m_sizeInUse) + offset;
        break;
    default:
        return -1;
    }
    if (position < 0 || position > INT32_MAX)
        return -1;
    m_position = uint32_t(position);
    if (m_position > *m_capacityInUse) {
        if (!Grow(m_position))
            m_position = *m_capacityInUse;
        *m_sizeInUse = m_position;
    }
    return int32_t(m_position);
}

int32_t CMemoryStream::Write(const void* source, int32_t count)
{
    if (!source || count < 0)
        return -1;
    if (count == 0)
        return 0;
    uint32_t n = uint32_t(count);
    if (uint64_t(m_position) + n > *m_capacityInUse && !Grow(uint64_t(m_position) + n)) {
        if (m_position >= *m_sizeInUse)
            return 0;
        n = std::min(n, *m_sizeInUse - m_position);
    }
    memcpy(*m_bufferInUse + m_position, source, n);
    m_position += n;
    *m_sizeInUse = std::max(*m_sizeInUse, m_position);
    return int32_t(n);
}

int32_t CMemoryStream::Read(void* destination, int32_t count)
{
    if (!destination || count <= 0)
        return -1;
    if (m_position >= *m_sizeInUse)
        return 0;
    const uint32_t n = std::min(uint32_t(count), *m_sizeInUse - m_position);
    memcpy(destination, *m_bufferInUse + m_position, n);
    m_position += n;
    return int32_t(n);
}

int32_t CMemoryStream::CopyTo(IStream* destination, int32_t max)
{
    if (!destination || max <= 0)
        return -1;
    // A position past the size leaves nothing to copy.
    if (m_position >= *m_sizeInUse)
        return 0;
    const uint32_t n = std::min(uint32_t(max), *m_sizeInUse - m_position);
    const int32_t written = destination->Write(*m_bufferInUse + m_position, int32_t(n));
    if (written > 0)
        m_position += uint32_t(written);
    return written;
}

const void* CMemoryStream::GetContent()
{
    return *m_bufferInUse;
}

IStream* CMemoryStream::Clone()
{
    return new CMemoryStream(this);
}

} // namespace kv::core
