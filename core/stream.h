#pragma once
#include <cstdint>

#include "core/module_memory.h"
#include "kv/IStream.h"
#include "kv/RefCounted.h"

namespace kv::core {

// Heap copy of a text through the core library's IMemory; null for a null
// or empty text.
char* CopyText(const char* text);

// The common base of every stream: name, reference count, and the
// length-prefixed strings and typed values built on Read and Write.
class CStream : public CCounted<IStream>, public CAllocated {
public:
    void* QueryInterface(uint32_t code) override;
    const char* GetName() override;
    const char* GetPath() override;
    int32_t SetSize(int32_t size) override;
    int32_t CanSetSize() override;
    int32_t WriteString(const char* text) override;
    int32_t ReadString(char** out) override;
    int32_t WriteWString(const char16_t* text) override;
    int32_t ReadWString(char16_t** out) override;
    int32_t WriteInt(int32_t value) override;
    int32_t ReadInt(int32_t* out) override;
    int32_t WriteFloat(float value) override;
    int32_t ReadFloat(float* out) override;
    int32_t WriteDouble(double value) override;
    int32_t ReadDouble(double* out) override;
    int32_t WriteShort(int16_t value) override;
    int32_t ReadShort(int16_t* out) override;
    int32_t WriteByte(uint8_t value) override;
    int32_t ReadByte(uint8_t* out) override;

protected:
    explicit CStream(const char* name);
    ~CStream() override;

    // Bytes between the position and the end, or -1 where the stream cannot
    // know its end ahead (a download still arriving).
    virtual int64_t BytesLeft();

private:
    int32_t WriteCounted(const void* text, int64_t length, uint32_t unit);
    int32_t ReadCounted(void** out, uint32_t unit);

    char* m_name = nullptr;
};

} // namespace kv::core
