#pragma once
// A test-only stream over a byte string, standing in for memory streams
// until the core provides them.

#include <algorithm>
#include <cstring>
#include <string>

#include "kv/IStream.h"

namespace kv::test {

class CBufferStream final : public IStream {
public:
    explicit CBufferStream(std::string bytes = {}) : m_bytes(std::move(bytes)) {}
    ~CBufferStream() override = default;

    const std::string& Bytes() const { return m_bytes; }
    int32_t References() const { return m_refCount; }
    // Makes every write after the first limit bytes fail.
    void SetWriteLimit(size_t limit) { m_writeLimit = limit; }

    int32_t AddRef() override { return ++m_refCount; }
    int32_t Release() override { return --m_refCount; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    const char* GetName() override { return "buffer"; }
    const char* GetPath() override { return "buffer"; }
    int32_t GetSize() override { return int32_t(m_bytes.size()); }
    int32_t SetSize(int32_t) override { return -1; }
    int32_t CanSetSize() override { return 0; }
    int32_t Seek(int32_t offset, int32_t origin) override
    {
        const int64_t base = origin == STREAM_SEEK_BEGIN ? 0 : origin == STREAM_SEEK_CURRENT ? int64_t(m_position)
                                                                                              : int64_t(m_bytes.size());
        const int64_t target = base + offset;
        if (target < 0 || target > int64_t(m_bytes.size()))
            return -1;
        m_position = size_t(target);
        return int32_t(m_position);
    }
    int32_t Write(const void* source, int32_t count) override
    {
        if (count < 0 || m_position + size_t(count) > m_writeLimit)
            return -1;
        if (m_position + size_t(count) > m_bytes.size())
            m_bytes.resize(m_position + size_t(count));
        memcpy(&m_bytes[m_position], source, size_t(count));
        m_position += size_t(count);
        return count;
    }
    int32_t Read(void* destination, int32_t count) override
    {
        // Short reads, as file and internet streams may give them.
        const size_t piece = std::min({size_t(count < 0 ? 0 : count), m_bytes.size() - m_position, size_t(5000)});
        memcpy(destination, m_bytes.data() + m_position, piece);
        m_position += piece;
        return int32_t(piece);
    }
    int32_t CopyTo(IStream*, int32_t) override { return -1; }
    int32_t WriteString(const char*) override { return -1; }
    int32_t ReadString(char**) override { return -1; }
    int32_t WriteWString(const char16_t*) override { return -1; }
    int32_t ReadWString(char16_t**) override { return -1; }
    int32_t WriteInt(int32_t) override { return -1; }
    int32_t ReadInt(int32_t*) override { return -1; }
    int32_t WriteFloat(float) override { return -1; }
    int32_t ReadFloat(float*) override { return -1; }
    int32_t WriteDouble(double) override { return -1; }
    int32_t ReadDouble(double*) override { return -1; }
    int32_t WriteShort(int16_t) override { return -1; }
    int32_t ReadShort(int16_t*) override { return -1; }
    int32_t WriteByte(uint8_t) override { return -1; }
    int32_t ReadByte(uint8_t*) override { return -1; }
    const void* GetContent() override { return m_bytes.data(); }
    IStream* Clone() override { return nullptr; }

private:
    std::string m_bytes;
    size_t m_position = 0;
    size_t m_writeLimit = SIZE_MAX;
    int32_t m_refCount = 1;
};

} // namespace kv::test
