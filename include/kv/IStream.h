#pragma once
#include <cstdint>

enum StreamSeekOrigin : int32_t {
    STREAM_SEEK_BEGIN = 0,
    STREAM_SEEK_CURRENT = 1,
    STREAM_SEEK_END = 2,
};

// The stream interface of memory, file and internet streams. Counts and
// positions are 32-bit; -1 reports failure.
struct IStream {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the stream is destroyed (a clone lets its source go) and 0 is
    // returned. Release once for every stream an opener, Clone or AddRef gave you.
    virtual int32_t Release() = 0;
    // Code 0: this stream, without a reference added; else null.
    virtual void* QueryInterface(uint32_t code) = 0;
    // The name given at opening, owned by the stream; "" when none, never null.
    virtual const char* GetName() = 0;
    // The full file path a file stream opened (owned by the stream), else the name; never null.
    virtual const char* GetPath() = 0;
    // The content's size in bytes; -1 when it cannot be known.
    virtual int32_t GetSize() = 0;
    // Cuts or extends the content to size where the stream can (the position stays); returns the
    // size the stream has afterwards.
    virtual int32_t SetSize(int32_t size) = 0;
    // Non-zero when SetSize can change the size (memory and file streams).
    virtual int32_t CanSetSize() = 0;
    // Moves to offset from a StreamSeekOrigin; returns the new position, -1 (position unchanged)
    // for a bad origin or a position before the start.
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    // Writes count bytes at the position and moves past them; returns the bytes written (fewer
    // when a fixed-size stream is full), 0 for count 0, -1 on failure.
    virtual int32_t Write(const void* source, int32_t count) = 0;
    // Reads up to count bytes; returns the bytes read, 0 at the end, -1 on failure (a memory
    // stream also gives -1 for count 0).
    virtual int32_t Read(void* destination, int32_t count) = 0;
    // Writes up to max bytes from the position into destination; returns its Write's result, -1
    // for a null destination or max 0.
    virtual int32_t CopyTo(IStream* destination, int32_t max) = 0;
    // Writes a 32-bit length and the characters without the terminator; returns the length, -1
    // on failure.
    virtual int32_t WriteString(const char* text) = 0;
    // Reads what WriteString wrote into a new zero-ended IMemory block at *out, which the caller
    // frees with IMemory::Free; returns the length, or 0 with *out null when the record is damaged
    // or short.
    virtual int32_t ReadString(char** out) = 0;
    // WriteString for 16-bit characters: the length counts characters.
    virtual int32_t WriteWString(const char16_t* text) = 0;
    // ReadString for 16-bit characters; the caller frees *out with IMemory::Free.
    virtual int32_t ReadWString(char16_t** out) = 0;
    // The typed writes put the value's little-endian bytes and return Write's result (the
    // value's size when complete).
    virtual int32_t WriteInt(int32_t value) = 0;
    // The typed reads fill *out and return Read's result; only the value's size means a whole
    // value was read.
    virtual int32_t ReadInt(int32_t* out) = 0;
    // 4 bytes, as they stand in memory.
    virtual int32_t WriteFloat(float value) = 0;
    // 4 bytes into *out.
    virtual int32_t ReadFloat(float* out) = 0;
    // 8 bytes, as they stand in memory.
    virtual int32_t WriteDouble(double value) = 0;
    // 8 bytes into *out.
    virtual int32_t ReadDouble(double* out) = 0;
    // 2 bytes, little-endian.
    virtual int32_t WriteShort(int16_t value) = 0;
    // 2 bytes into *out.
    virtual int32_t ReadShort(int16_t* out) = 0;
    // 1 byte.
    virtual int32_t WriteByte(uint8_t value) = 0;
    // 1 byte into *out.
    virtual int32_t ReadByte(uint8_t* out) = 0;
    // The whole content in memory, owned by the stream and valid while it lives (a file is mapped
    // read-only on the first call); null when it cannot be had, as for an empty file.
    virtual const void* GetContent() = 0;
    // A second stream over the same content with its own position and one reference the caller
    // releases; it holds a reference on this stream. Null when it cannot be made.
    virtual IStream* Clone() = 0;

protected:
    virtual ~IStream() = default;
};
