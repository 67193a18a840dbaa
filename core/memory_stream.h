#pragma once
#include <cstdint>

#include "core/stream.h"
#include "kv/Ref.h"

struct IMemory;

namespace kv::core {

// A stream over an IMemory block. A clone reads and writes the block of the
// stream it was made from: size, capacity and the block itself are the
// source's, so growth through either side is seen by both.
class CMemoryStream final : public CStream {
public:
    CMemoryStream(IMemory* allocator, uint32_t initialSize, int32_t growStep, const char* name);

    int32_t GetSize() override;
    int32_t SetSize(int32_t size) override;
    int32_t CanSetSize() override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Write(const void* source, int32_t count) override;
    int32_t Read(void* destination, int32_t count) override;
    int32_t CopyTo(IStream* destination, int32_t max) override;
    const void* GetContent() override;
    IStream* Clone() override;

    uint32_t GetCapacity() const { return *m_capacityInUse; }

private:
    explicit CMemoryStream(CMemoryStream* source);
    ~CMemoryStream() override;

    bool Grow(uint64_t needed);

    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    uint32_t* m_sizeInUse = &m_size;
    uint32_t* m_capacityInUse = &m_capacity;
    uint8_t* m_buffer = nullptr;
    uint8_t** m_bufferInUse = &m_buffer;
    CBorrowed<IMemory> m_allocator; // the process's manager, never destroyed
    int32_t m_growStep = 0;
    CRef<CMemoryStream> m_source; // the stream whose buffer this one reads
    uint32_t m_position = 0;
};

} // namespace kv::core
