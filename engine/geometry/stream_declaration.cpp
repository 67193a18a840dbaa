/*
 * Holds a vertex layout as one component list per stream, and offers keyword lookup, comparison
 * and saving around it. AddComponents fills the lists and raises the stream count, which Equals
 * and SaveStreamDeclaration then use as their bound. Both read the declaration they are given
 * through its interface, one stream at a time into a reused list, so it need not be of this class.
 */
#include "engine/geometry/stream_declaration.h"

#include "kv/IStream.h"

#include <cstring>

#include "engine/base/resource_id.h"

namespace kv {
namespace {

struct SKeyword {
    const char* word;
    uint32_t value;
};

const SKeyword s_componentTypes[] = {
    {"float4", COMPONENT_FLOAT4}, {"float3", COMPONENT_FLOAT3}, {"float2", COMPONENT_FLOAT2},
    {"float1", COMPONENT_FLOAT1}, {"color", COMPONENT_COLOR},   {"ushort", COMPONENT_USHORT},
    {"ulong", COMPONENT_ULONG},
};

const SKeyword s_componentUsages[] = {
    {"pos", USAGE_POSITION}, {"normal", USAGE_NORMAL}, {"diff", USAGE_DIFFUSE}, {"spec", USAGE_SPECULAR},
    {"tex1", USAGE_TEX1},    {"tex2", USAGE_TEX2},     {"tex3", USAGE_TEX3},    {"tex4", USAGE_TEX4},
    {"tex5", USAGE_TEX5},    {"tex6", USAGE_TEX6},     {"tex7", USAGE_TEX7},    {"tex8", USAGE_TEX8},
    {"blend", USAGE_BLEND},
};

// Searches a table whose length comes from its type, so a new row needs no other change. The value
// is left untouched when no word matches.
template <size_t N>
bool LookUp(const SKeyword (&table)[N], const char* keyword, uint32_t& value)
{
    if (!keyword)
        return false;
    for (const SKeyword& entry : table) {
        if (strcmp(entry.word, keyword) == 0) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

} // namespace

bool LookUpComponentType(const char* keyword, uint32_t& type)
{
    return LookUp(s_componentTypes, keyword, type);
}

bool LookUpComponentUsage(const char* keyword, uint32_t& usage)
{
    return LookUp(s_componentUsages, keyword, usage);
}

CStreamDeclaration::CStreamDeclaration() : m_id(NewResourceId(RESOURCE_STREAM_DECLARATION)) {}

int32_t CStreamDeclaration::AddComponents(uint32_t stream, uint32_t count, const SStreamComponent* components)
{
    if (stream >= MAX_DECLARATION_STREAMS || (count && !components))
        return 0;
    CArrayOf<SStreamComponent>& list = m_streams[stream];
    // Checked before anything is added, so a call is taken whole or not at all: 6 components
    // present and 3 more make 9, past the limit of 8. The 64-bit sum keeps a huge count from
    // wrapping below it.
    if (uint64_t(list.GetCount()) + count > MAX_STREAM_COMPONENTS)
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        list.Add(components[i]);
    // The count is the highest stream used plus one. Filling stream 3 first gives 4, with streams
    // 0 to 2 present but empty.
    if (stream + 1 > m_streamsUsed)
        m_streamsUsed = stream + 1;
    return 1;
}

void CStreamDeclaration::GetStream(CDynamicArray* out, uint32_t stream)
{
    // Cleared before any check, so that each early return leaves no components from an earlier
    // call.
    out->Clear();
    CArrayView<SStreamComponent> copy(*out);
    if (stream >= MAX_DECLARATION_STREAMS || !copy.IsValid())
        return;
    const CArrayOf<SStreamComponent>& list = m_streams[stream];
    const uint32_t count = list.GetCount();
    if (count == 0)
        return;
    copy.Reset(count);
    if (copy.AddCount(count) == CDynamicArray::ADD_FAILED)
        return;
    memcpy(copy.GetData(), list.GetData(), uint64_t(count) * sizeof(SStreamComponent));
}

// Equal means the same stream count and, per stream, the same components in the same order; ids
// play no part. A trailing empty stream makes a difference.
int32_t CStreamDeclaration::Equals(IStreamDeclaration* other)
{
    if (!other || other->GetStreamCount() != m_streamsUsed)
        return 0;
    CArrayOf<SStreamComponent> theirs;
    for (uint32_t stream = 0; stream < m_streamsUsed; ++stream) {
        other->GetStream(&theirs.Untyped(), stream);
        const CArrayOf<SStreamComponent>& mine = m_streams[stream];
        const uint32_t count = mine.GetCount();
        if (theirs.GetCount() != count ||
            (count && memcmp(theirs.GetData(), mine.GetData(), uint64_t(count) * sizeof(SStreamComponent)) != 0))
            return 0;
    }
    return 1;
}

int32_t SaveStreamDeclaration(IStream* stream, IStreamDeclaration* declaration)
{
    if (!stream || !declaration)
        return 0;
    const uint32_t streams = declaration->GetStreamCount();
    // The first short write ends both loops, and words already written stay in the stream. One
    // stream of two components takes 1 + 1 + 4 words, 24 bytes.
    bool written = stream->WriteInt(int32_t(streams)) == 4;
    CArrayOf<SStreamComponent> components;
    for (uint32_t i = 0; written && i < streams; ++i) {
        declaration->GetStream(&components.Untyped(), i);
        written = stream->WriteInt(int32_t(components.GetCount())) == 4;
        for (uint32_t c = 0; written && c < components.GetCount(); ++c) {
            const SStreamComponent& component = components.At(c);
            written = stream->WriteInt(int32_t(component.type)) == 4 && stream->WriteInt(int32_t(component.usage)) == 4;
        }
    }
    return written ? 1 : 0;
}

} // namespace kv
