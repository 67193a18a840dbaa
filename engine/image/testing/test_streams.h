#pragma once
// Streams for loader tests: the core's memory stream holding given bytes,
// and a view of a stream that cannot show its bytes in place, as a file
// stream whose mapping failed.

#include <cstdint>
#include <vector>

#include "kv/IStream.h"

namespace kv::testing {

// A memory stream of the module's memory manager holding the bytes,
// positioned at its start; one reference for the caller.
IStream* NewByteStream(const std::vector<uint8_t>& bytes);

// Forwards every operation but GetContent, which answers null. Holds a
// reference to the stream it shows; owned by the test.
class CStreamWithoutContent final : public IStream {
public:
    explicit CStreamWithoutContent(IStream* stream) : m_stream(stream) { m_stream->AddRef(); }
    ~CStreamWithoutContent() override { m_stream->Release(); }

    int32_t AddRef() override { return ++m_refCount; }
    int32_t Release() override { return --m_refCount; }
    void* QueryInterface(uint32_t code) override { return code == 0 ? this : nullptr; }
    const char* GetName() override { return m_stream->GetName(); }
    const char* GetPath() override { return m_stream->GetPath(); }
    int32_t GetSize() override { return m_stream->GetSize(); }
    int32_t SetSize(int32_t size) override { return m_stream->SetSize(size); }
    int32_t CanSetSize() override { return m_stream->CanSetSize(); }
    int32_t Seek(int32_t offset, int32_t origin) override { return m_stream->Seek(offset, origin); }
    int32_t Write(const void* source, int32_t count) override { return m_stream->Write(source, count); }
    int32_t Read(void* destination, int32_t count) override { return m_stream->Read(destination, count); }
    int32_t CopyTo(IStream* destination, int32_t max) override { return m_stream->CopyTo(destination, max); }
    int32_t WriteString(const char* text) override { return m_stream->WriteString(text); }
    int32_t ReadString(char** out) override { return m_stream->ReadString(out); }
    int32_t WriteWString(const char16_t* text) override { return m_stream->WriteWString(text); }
    int32_t ReadWString(char16_t** out) override { return m_stream->ReadWString(out); }
    int32_t WriteInt(int32_t value) override { return m_stream->WriteInt(value); }
    int32_t ReadInt(int32_t* out) override { return m_stream->ReadInt(out); }
    int32_t WriteFloat(float value) override { return m_stream->WriteFloat(value); }
    int32_t ReadFloat(float* out) override { return m_stream->ReadFloat(out); }
    int32_t WriteDouble(double value) override { return m_stream->WriteDouble(value); }
    int32_t ReadDouble(double* out) override { return m_stream->ReadDouble(out); }
    int32_t WriteShort(int16_t value) override { return m_stream->WriteShort(value); }
    int32_t ReadShort(int16_t* out) override { return m_stream->ReadShort(out); }
    int32_t WriteByte(uint8_t value) override { return m_stream->WriteByte(value); }
    int32_t ReadByte(uint8_t* out) override { return m_stream->ReadByte(out); }
    const void* GetContent() override { return nullptr; }
    IStream* Clone() override { return nullptr; }

private:
    IStream* m_stream;
    int32_t m_refCount = 1;
};

} // namespace kv::testing
