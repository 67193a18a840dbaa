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
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetPath() = 0;
    virtual int32_t GetSize() = 0;
    virtual int32_t SetSize(int32_t size) = 0;
    virtual int32_t CanSetSize() = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t Write(const void* source, int32_t count) = 0;
    virtual int32_t Read(void* destination, int32_t count) = 0;
    virtual int32_t CopyTo(IStream* destination, int32_t max) = 0;
    virtual int32_t WriteString(const char* text) = 0;
    virtual int32_t ReadString(char** out) = 0;
    virtual int32_t WriteWString(const char16_t* text) = 0;
    virtual int32_t ReadWString(char16_t** out) = 0;
    virtual int32_t WriteInt(int32_t value) = 0;
    virtual int32_t ReadInt(int32_t* out) = 0;
    virtual int32_t WriteFloat(float value) = 0;
    virtual int32_t ReadFloat(float* out) = 0;
    virtual int32_t WriteDouble(double value) = 0;
    virtual int32_t ReadDouble(double* out) = 0;
    virtual int32_t WriteShort(int16_t value) = 0;
    virtual int32_t ReadShort(int16_t* out) = 0;
    virtual int32_t WriteByte(uint8_t value) = 0;
    virtual int32_t ReadByte(uint8_t* out) = 0;
    virtual const void* GetContent() = 0;
    virtual IStream* Clone() = 0;

protected:
    virtual ~IStream() = default;
};
