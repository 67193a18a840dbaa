#pragma once
// The engine's heap string: size counts the terminating NUL (0 when empty
// and without a buffer); the buffer is an IMemory block of exactly size bytes.

#include <cstdint>

namespace kv {

class CEngineString {
public:
    CEngineString() = default;
    explicit CEngineString(const char* text);
    // The decimal text of value.
    explicit CEngineString(int32_t value);
    ~CEngineString() { Clear(); }
    // One holder owns the buffer: the string moves but does not copy.
    CEngineString(CEngineString&& other) noexcept;
    CEngineString& operator=(CEngineString&& other) noexcept;
    CEngineString(const CEngineString&) = delete;
    CEngineString& operator=(const CEngineString&) = delete;

    void Clear();
    // Appends text (nothing for null) in a new block of the joined size.
    void Append(const char* text);

    uint32_t GetSize() const { return m_size; }
    // Null while the string holds no buffer.
    const char* GetData() const { return m_data; }
    // Never null.
    const char* GetText() const { return m_data ? m_data : ""; }

private:
    uint32_t m_size = 0;
    char* m_data = nullptr;
};

} // namespace kv
