#pragma once
// A vertex layout of up to 16 streams of up to 8 components each. The
// render kernel finds its device declaration by Equals, not by the id.

#include <cstdint>

#include "core/dynamic_array.h"
#include "engine/base/data_object.h"
#include "kv/IStreamDeclaration.h"
#include "kv/Types.h"

struct IStream;

namespace kv {

// The keywords of a "streamdecl" element's "type" and "comp" attributes,
// compared exactly, letter case included. False for a word outside the table.
bool LookUpComponentType(const char* keyword, uint32_t& type);
bool LookUpComponentUsage(const char* keyword, uint32_t& usage);

// Writes the stream count, then per stream its component count and its
// components (type, usage), every value a little-endian 32-bit word. 1, or 0
// when a write fails or there is nothing to write with.
int32_t SaveStreamDeclaration(IStream* stream, IStreamDeclaration* declaration);

class CStreamDeclaration : public CDataObject<IStreamDeclaration, FourCC("I3SD")> {
public:
    CStreamDeclaration();

    uint64_t GetId() override { return m_id; }
    uint32_t GetVersion() override { return 0; }
    uint32_t GetStreamCount() override { return m_streamsUsed; }
    // A stream index of 16 or more gives an empty list.
    void GetStream(CDynamicArray* out, uint32_t stream) override;
    int32_t Equals(IStreamDeclaration* other) override;

    // Appends count components to the stream: 0 past stream 15 or past 8
    // components in the stream, and nothing added. A count of 0 only makes
    // the stream count reach the stream.
    int32_t AddComponents(uint32_t stream, uint32_t count, const SStreamComponent* components);

private:
    uint64_t m_id;
    uint32_t m_streamsUsed = 0;
    CArrayOf<SStreamComponent> m_streams[MAX_DECLARATION_STREAMS];
};

} // namespace kv
