#include "engine/stream_declaration.h"

#include <cstring>

#include "engine/resource_id.h"

namespace kv {

CStreamDeclaration::CStreamDeclaration() : m_id(NewResourceId(RESOURCE_STREAM_DECLARATION)) {}

int32_t CStreamDeclaration::AddComponents(uint32_t stream, uint32_t count, const SStreamComponent* components)
{
    if (stream >= MAX_DECLARATION_STREAMS || (count && !components))
        return 0;
    CDynamicArray& list = m_streams[stream];
    if (uint64_t(list.GetCount()) + count > MAX_STREAM_COMPONENTS)
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        list.Add(&components[i]);
    if (stream + 1 > m_streamsUsed)
        m_streamsUsed = stream + 1;
    return 1;
}

void CStreamDeclaration::GetStream(CDynamicArray* out, uint32_t stream)
{
    out->Clear();
    if (stream >= MAX_DECLARATION_STREAMS || out->GetElementSize() != sizeof(SStreamComponent))
        return;
    const CDynamicArray& list = m_streams[stream];
    const uint32_t count = list.GetCount();
    if (count == 0)
        return;
    out->Reset(count);
    out->AddCount(count);
    memcpy(out->ElementAt(0), list.GetData(), uint64_t(count) * sizeof(SStreamComponent));
}

int32_t CStreamDeclaration::Equals(IStreamDeclaration* other)
{
    if (!other || other->GetStreamCount() != m_streamsUsed)
        return 0;
    CDynamicArray theirs(sizeof(SStreamComponent));
    for (uint32_t stream = 0; stream < m_streamsUsed; ++stream) {
        other->GetStream(&theirs, stream);
        const CDynamicArray& mine = m_streams[stream];
        const uint32_t count = mine.GetCount();
        if (theirs.GetCount() != count ||
            (count && memcmp(theirs.GetData(), mine.GetData(), uint64_t(count) * sizeof(SStreamComponent)) != 0))
            return 0;
    }
    return 1;
}

} // namespace kv
