#pragma once
// A block of 16-bit vertex indices, read by the render kernel through
// IIndexBuffer.

#include <cstdint>

#include "engine/base/data_object.h"
#include "kv/IIndexBuffer.h"
#include "kv/Types.h"

namespace kv {

class CIndexBuffer : public CDataObject<IIndexBuffer, FourCC("IIDX")> {
public:
    CIndexBuffer();

    uint64_t GetId() override { return m_id; }
    uint32_t GetVersion() override { return m_version; }
    uint32_t GetByteSize() override { return m_count * 2; }
    uint32_t GetData(void* destination) override;

    // Replaces the indices with a copy; without a source the buffer holds
    // none. The version goes up.
    void SetData(uint32_t count, const uint16_t* indices);
    uint32_t GetIndexCount() const { return m_count; }
    const uint16_t* GetIndices() const { return m_data; }

protected:
    ~CIndexBuffer() override;

private:
    void FreeData();

    uint32_t m_count = 0;
    uint16_t* m_data = nullptr;
    uint64_t m_id;
    uint32_t m_version = 0;
};

} // namespace kv
