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
// least growth. A figure past the 64-bit range stays at UINT64_MAX, more
// than any store can take, so that the caller's own limit refuses it
// instead of a wrapped, small capacity being taken for room.
constexpr uint64_t GrownCapacity(uint64_t capacity, uint64_t needed, uint64_t leastGrowth)
{
    const uint64_t doubled = capacity > UINT64_MAX / 2 ? UINT64_MAX : capacity * 2;
    const uint64_t least = needed > UINT64_MAX - leastGrowth ? UINT64_MAX : needed + leastGrowth;
    return std::max(doubled, least);
}

// The capacity a full store grows to: twice its capacity, and at least its
// capacity plus its least growth.
constexpr uint64_t GrownFromFull(uint64_t capacity, uint64_t leastGrowth)
{
    return GrownCapacity(capacity, capacity, leastGrowth);
}

} // namespace kv
