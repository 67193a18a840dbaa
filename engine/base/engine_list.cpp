#include "engine/base/engine_list.h"

#include "core/module_memory.h"
#include "kv/IMemory.h"

namespace kv {

SListNode* CEngineList::PushFront(void* value)
{
    auto* node = static_cast<SListNode*>(ModuleMemory()->Alloc(sizeof(SListNode)));
    if (!node)
        return nullptr;
    *node = {value, nullptr, m_head};
    if (m_head)
        m_head->prev = node;
    m_head = node;
    if (!m_tail)
        m_tail = node;
    return node;
}

void CEngineList::Remove(SListNode* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        m_head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_tail = node->prev;
    ModuleMemory()->Free(node);
}

void CEngineList::FreeNodes()
{
    // Head and tail are reset as well, so that they never point at freed
    // nodes the owner would have to remember to reset.
    while (m_head)
        Remove(m_head);
}

} // namespace kv
