#pragma once
// A read-only stream over a byte buffer, for loader tests while the core
// library's memory stream is not there yet.

#include <cstdint>
#include <string>
#include <vector>

#include "kv/IStream.h"

namespace kv::testing {

class CByteStream final : public IStream {
public:
    // Without content the stream answers GetContent with null, as a stream
    // that cannot map its bytes does.
    explicit CByteStream(std::vector<uint8_t> bytes, std::string path = "bytes", bool content = true)
        : m_bytes(std::move(bytes)), m_path(std::move(path)), m_content(content)
    {
    }
    ~CByteStream() override = default;

    int32_t GetReferenceCount() const { return m_refCount; }

    int32_t AddRef() override { return ++m_refCount; }
    // Tests own the object; the count only shows balanced use.
    int32_t Release() override { return --m_refCount; }
    void* QueryInterface(uint32_t code) override { return code == 0 ? this : nullptr; }
    const char* GetName() override { return m_path.c_str(); }
    const char* GetPath() override { return m_path.c_str(); }
    int32_t GetSize() override { return int32_t(m_bytes.size()); }
    int32_t SetSize(int32_t) override { return -1; }
    int32_t CanSetSize() override { return 0; }
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Write(const void*, int32_t) override { return -1; }
    int32_t Read(void* destination, int32_t count) override;
    int32_t CopyTo(IStream*, int32_t) override { return -1; }
    int32_t WriteString(const char*) override { return -1; }
    int32_t ReadString(char**) override { return -1; }
    int32_t WriteWString(const char16_t*) override { return -1; }
    int32_t ReadWString(char16_t**) override { return -1; }
    int32_t WriteInt(int32_t) override { return -1; }
    int32_t ReadInt(int32_t* out) override { return Read(out, 4); }
    int32_t WriteFloat(float) override { return -1; }
    int32_t ReadFloat(float* out) override { return Read(out, 4); }
    int32_t WriteDouble(double) override { return -1; }
    int32_t ReadDouble(double* out) override { return Read(out, 8); }
    int32_t WriteShort(int16_t) override { return -1; }
    int32_t ReadShort(int16_t* out) override { return Read(out, 2); }
    int32_t WriteByte(uint8_t) override { return -1; }
    int32_t ReadByte(uint8_t* out) override { return Read(out, 1); }
    const void* GetContent() override { return m_content ? m_bytes.data() : nullptr; }
    IStream* Clone() override { return nullptr; }

private:
    std::vector<uint8_t> m_bytes;
    std::string m_path;
    bool m_content;
    uint32_t m_position = 0;
    int32_t m_refCount = 1;
};

} // namespace kv::testing
