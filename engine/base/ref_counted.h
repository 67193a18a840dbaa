#pragma once
// The reference counting of the scene graph and the sector map: a plain
// counter starting at 1, the object destroyed when it reaches 0. Unlike the
// engine data objects these answer no code of their own, only 0.

#include <cstdint>

#include "core/module_memory.h"
#include "kv/RefCounted.h"

namespace kv {

class CRefCounted : public CCounted<ICounted<uint32_t>>, public CAllocated {
public:
    // Code 0: this object with a reference added; any other code: null.
    virtual void* QueryInterface(uint32_t id)
    {
        if (id != 0)
            return nullptr;
        AddRef();
        return this;
    }
};

} // namespace kv
