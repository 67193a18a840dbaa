#pragma once
// The channel handles of a sound library: one entry per mixing slot with
// the handle that last started there, so a handle from before the slot was
// reused is recognised as stale.

#include <cstdint>
#include <vector>

#include "platform/sound/sound.h"

namespace kv::sound {

class CChannelTable {
public:
    // slots mixing channels and, after them, the one music slot.
    void Reset(int32_t slots)
    {
        m_handles.assign(size_t(slots) + 1, 0);
        m_loopModes.assign(size_t(slots) + 1, LOOP_OFF);
    }
    int32_t MusicSlot() const { return int32_t(m_handles.size()) - 1; }
    int32_t SampleSlots() const { return MusicSlot(); }

    int32_t Mint(int32_t slot)
    {
        ++m_serial;
        m_handles[size_t(slot)] = MakeHandle(m_serial, slot);
        m_loopModes[size_t(slot)] = LOOP_OFF;
        return m_handles[size_t(slot)];
    }
    // The slot a handle names while it is the slot's newest one, else -1.
    int32_t Slot(int32_t handle) const
    {
        const int32_t slot = HandleSlot(handle);
        if (slot < 0 || slot >= int32_t(m_handles.size()) || m_handles[size_t(slot)] != handle)
            return -1;
        return slot;
    }
    int32_t& LoopMode(int32_t slot) { return m_loopModes[size_t(slot)]; }

private:
    std::vector<int32_t> m_handles;
    std::vector<int32_t> m_loopModes;
    uint32_t m_serial = 0;
};

} // namespace kv::sound
