#include "engine/image_testing/byte_stream.h"

#include <cstring>

namespace kv::testing {

int32_t CByteStream::Seek(int32_t offset, int32_t origin)
{
    int64_t base = 0;
    if (origin == STREAM_SEEK_CURRENT)
        base = m_position;
    else if (origin == STREAM_SEEK_END)
        base = int64_t(m_bytes.size());
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t(m_bytes.size()))
        return -1;
    m_position = uint32_t(target);
    return int32_t(m_position);
}

int32_t CByteStream::Read(void* destination, int32_t count)
{
    if (count < 0)
        return -1;
    const uint32_t available = uint32_t(m_bytes.size()) - m_position;
    const uint32_t n = uint32_t(count) < available ? uint32_t(count) : available;
    if (n > 0)
        memcpy(destination, m_bytes.data() + m_position, n);
    m_position += n;
    return int32_t(n);
}

} // namespace kv::testing
