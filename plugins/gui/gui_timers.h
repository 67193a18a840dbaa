#pragma once
// The GUI system's timers: a circular doubly linked list with a sentinel,
// newest first, run by each update. A timer is known by its target and its
// callback.

#include <cstdint>

namespace kv::gui {

// Called on the target with the time since the previous update; false
// ends the timer.
using TimerCallback = bool (*)(void* target, float elapsed, int32_t user);

// The callback that calls a member function of the target's class.
template <class T, bool (T::*Member)(float, int32_t)>
bool TimerThunk(void* target, float elapsed, int32_t user)
{
    return (static_cast<T*>(target)->*Member)(elapsed, user);
}

struct SGuiTimer {
    void* target;
    uint32_t due; // clock milliseconds
    float interval;
    TimerCallback callback;
    int32_t user;
    SGuiTimer* next;
    SGuiTimer* previous;
};

class CTimerList {
public:
    CTimerList();
    ~CTimerList() { Clear(); }
    CTimerList(const CTimerList&) = delete;
    CTimerList& operator=(const CTimerList&) = delete;

    // An existing timer of the target and callback takes the new interval
    // and falls due one interval from now.
    void Add(void* target, float interval, TimerCallback callback, int32_t user, uint32_t now);
    void Remove(void* target, TimerCallback callback);
    // Every timer of the target: a destroyed control leaves none behind.
    void RemoveAll(void* target);
    // Calls every timer that is due at now. A callback may add or remove
    // timers, itself included.
    void Run(uint32_t now, float elapsed);
    void Clear();

    const SGuiTimer* Find(void* target, TimerCallback callback) const;
    uint32_t Count() const;

private:
    void Unlink(SGuiTimer* timer);

    SGuiTimer m_sentinel;
    SGuiTimer* m_walkNext = nullptr; // the next timer Run visits
    SGuiTimer* m_running = nullptr;  // the timer whose callback runs
    bool m_runningRemoved = false;
};

} // namespace kv::gui
