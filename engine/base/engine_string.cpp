#include "engine/base/engine_string.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/module_memory.h"
#include "kv/IMemory.h"

namespace kv {

CEngineString::CEngineString(const char* text)
{
    Append(text);
}

CEngineString::CEngineString(int32_t value)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", value);
    Append(text);
}

CEngineString::CEngineString(CEngineString&& other) noexcept
    : m_size(std::exchange(other.m_size, 0)), m_data(std::exchange(other.m_data, nullptr))
{
}

CEngineString& CEngineString::operator=(CEngineString&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_size = std::exchange(other.m_size, 0);
        m_data = std::exchange(other.m_data, nullptr);
    }
    return *this;
}

void CEngineString::Clear()
{
    if (!m_data)
        return;
    m_size = 0;
    ModuleMemory()->Free(m_data);
    m_data = nullptr;
}

void CEngineString::Append(const char* text)
{
    if (!text)
        return;
    const uint64_t added = uint64_t(strlen(text)) + 1;
    const uint64_t start = m_size ? m_size - 1 : 0;
    const uint64_t size = start + added;
    // IMemory blocks are 32-bit sized; a longer text is refused whole.
    if (size > UINT32_MAX)
        return;
    auto* joined = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(size)));
    if (!joined)
        return;
    if (m_data && m_data[0] != '\0')
        memcpy(joined, m_data, m_size);
    memcpy(joined + start, text, added);
    if (m_data)
        ModuleMemory()->Free(m_data);
    m_data = joined;
    m_size = uint32_t(size);
}

} // namespace kv
