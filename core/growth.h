#pragma once
// How the engine's growable stores grow: by at least doubling, so that n
// additions move what a store holds a number of times that grows with the
// logarithm of n. A store growing by a fixed step copies everything it holds
// again every step additions, which costs the square of n.

#include <algorithm>
#include <cstdint>

namespace kv {

// The capacity a store of the given capacity grows to when it needs room
// for needed: twice the capacity, and at least needed plus the store's
// least growth.
constexpr uint64_t GrownCapacity(uint64_t capacity, uint64_t needed, uint64_t leastGrowth)
{
    return std::max(capacity * 2, needed + leastGrowth);
}

} // namespace kv
