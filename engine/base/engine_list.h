#pragma once
// The doubly linked list of the engine services object's caches. The list
// owns its nodes (IMemory blocks), not the values they carry.

namespace kv {

struct SListNode {
    void* value;
    SListNode* prev; // toward the head
    SListNode* next; // toward the tail
};

class CEngineList {
public:
    CEngineList() = default;
    ~CEngineList() { FreeNodes(); }
    CEngineList(const CEngineList&) = delete;
    CEngineList& operator=(const CEngineList&) = delete;

    // The new node becomes the head; null when no node could be allocated.
    SListNode* PushFront(void* value);
    // Unlinks the node, mending head and tail, and frees it.
    void Remove(SListNode* node);
    // Frees every node; the values are not touched and the list is empty.
    void FreeNodes();

    SListNode* GetHead() const { return m_head; }
    SListNode* GetTail() const { return m_tail; }

private:
    SListNode* m_head = nullptr;
    SListNode* m_tail = nullptr;
};

} // namespace kv
