#include "core/stream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/growth.h"
#include "kv/IMemory.h"

namespace kv::core {

char* CopyText(const char* text)
{
    if (!text || !*text)
        return nullptr;
    const size_t length = strlen(text);
    if (length >= UINT32_MAX)
        return nullptr;
    auto* copy = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(length + 1)));
    if (copy)
        memcpy(copy, text, length + 1);
    return copy;
}

CStream::CStream(const char* name) : m_name(CopyText(name))
{
}

CStream::~CStream()
{
    ModuleMemory()->Free(m_name);
}

void* CStream::QueryInterface(uint32_t code)
{
    // Streams answer only 0 and add no reference.
    return code == 0 ? this : nullptr;
}

const char* CStream::GetName()
{
    return m_name ? m_name : "";
}

const char* CStream::GetPath()
{
    return GetName();
}

int32_t CStream::SetSize(int32_t size)
{
    return size;
}

int32_t CStream::CanSetSize()
{
    return 0;
}

int32_t CStream::WriteCounted(const void* text, int64_t length, uint32_t unit)
{
    if (!text || length > INT32_MAX / int64_t(unit))
        return -1;
    if (WriteInt(int32_t(length)) == -1)
        return -1;
    const int32_t bytes = int32_t(length * unit);
    return Write(text, bytes) == bytes ? int32_t(length) : -1;
}

int64_t CStream::BytesLeft()
{
    const int64_t position = Seek(0, STREAM_SEEK_CURRENT);
    const int64_t size = GetSize();
    return position < 0 || size < position ? 0 : size - position;
}

int32_t CStream::ReadCounted(void** out, uint32_t unit)
{
    if (!out)
        return 0;
    *out = nullptr;
    int32_t length = 0;
    if (ReadInt(&length) != 4 || length < 0)
        return 0;
    // The prefix comes from the file: a length the stream cannot hold is a
    // damaged record, refused before anything is allocated. Where the end is
    // not known ahead, the text is taken in pieces that double, so a lying
    // length costs at most twice the bytes that really arrive, and an honest
    // one moves the block a number of times that grows with the logarithm
    // of its length (every grown block is a copy of the whole text so far).
    // The text and its terminator must also fit one block whose size the
    // stream and memory interfaces can state, or the size of the grown block
    // would wrap.
    const int64_t bytes = int64_t(length) * unit;
    const int64_t left = BytesLeft();
    if (bytes + unit > INT32_MAX || (left >= 0 && bytes > left))
        return 0;
    constexpr int64_t FIRST_PIECE = 65536;
    const int64_t firstPiece = left >= 0 ? bytes : std::min(bytes, FIRST_PIECE);
    auto* buffer = static_cast<uint8_t*>(ModuleMemory()->Alloc(uint32_t(firstPiece + unit)));
    if (!buffer)
        return 0;
    int64_t done = 0;
    for (int64_t room = firstPiece;;) {
        const int64_t wanted = room - done;
        // A short read is as much a failure as an error: no half-filled text.
        // (A stream that refuses reads of nothing gives no empty text either.)
        if (Read(buffer + done, int32_t(wanted)) != int32_t(wanted)) {
            ModuleMemory()->Free(buffer);
            return 0;
        }
        done = room;
        if (done == bytes)
            break;
        room = int64_t(std::min(uint64_t(bytes), GrownFromFull(uint64_t(room), 0)));
        void* grown = ModuleMemory()->Realloc(buffer, uint32_t(room + unit));
        if (!grown) {
            ModuleMemory()->Free(buffer);
            return 0;
        }
        buffer = static_cast<uint8_t*>(grown);
    }
    memset(buffer + bytes, 0, unit);
    *out = buffer;
    return length;
}

int32_t CStream::WriteString(const char* text)
{
    return WriteCounted(text, text ? int64_t(strlen(text)) : 0, 1);
}

int32_t CStream::ReadString(char** out)
{
    return ReadCounted(reinterpret_cast<void**>(out), 1);
}

int32_t CStream::WriteWString(const char16_t* text)
{
    return WriteCounted(text, text ? int64_t(std::char_traits<char16_t>::length(text)) : 0, 2);
}

int32_t CStream::ReadWString(char16_t** out)
{
    return ReadCounted(reinterpret_cast<void**>(out), 2);
}

int32_t CStream::WriteInt(int32_t value)
{
    return Write(&value, sizeof(value));
}

int32_t CStream::ReadInt(int32_t* out)
{
    return Read(out, sizeof(*out));
}

int32_t CStream::WriteFloat(float value)
{
    return Write(&value, sizeof(value));
}

int32_t CStream::ReadFloat(float* out)
{
    return Read(out, sizeof(*out));
}

int32_t CStream::WriteDouble(double value)
{
    return Write(&value, sizeof(value));
}

int32_t CStream::ReadDouble(double* out)
{
    return Read(out, sizeof(*out));
}

int32_t CStream::WriteShort(int16_t value)
{
    return Write(&value, sizeof(value));
}

int32_t CStream::ReadShort(int16_t* out)
{
    return Read(out, sizeof(*out));
}

int32_t CStream::WriteByte(uint8_t value)
{
    return Write(&value, sizeof(value));
}

int32_t CStream::ReadByte(uint8_t* out)
{
    return Read(out, sizeof(*out));
}

} // namespace kv::core
