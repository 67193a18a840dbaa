/*
 * Keeps timers in a ring around a sentinel that holds no timer, so linking and unlinking need no
 * special case at the ends. Add and the removing methods change the ring, and Run walks it and
 * calls what is due. As a callback may change the ring during that walk, Run and Unlink share two
 * pointers, the next timer to visit and the one running, and a running timer is freed only after
 * its callback returns.
 */
#include "plugins/gui/gui_timers.h"

#include "core/module_memory.h"
#include "kv/IMemory.h"

namespace kv::gui {

namespace {

// Whole milliseconds of an interval; one that cannot be counted is 0.
uint32_t WholeMilliseconds(float interval)
{
    // Written as a negation so that NaN gives 0 too, like zero and negative intervals.
    if (!(interval > 0.0f))
        return 0;
    return interval >= 4294967295.0f ? 0xFFFFFFFFu : uint32_t(interval);
}

} // namespace

CTimerList::CTimerList() : m_sentinel{}
{
    m_sentinel.next = m_sentinel.previous = &m_sentinel;
}

const SGuiTimer* CTimerList::Find(void* target, TimerCallback callback) const
{
    for (const SGuiTimer* timer = m_sentinel.next; timer != &m_sentinel; timer = timer->next)
        if (timer->target == target && timer->callback == callback)
            return timer;
    return nullptr;
}

uint32_t CTimerList::Count() const
{
    uint32_t count = 0;
    for (const SGuiTimer* timer = m_sentinel.next; timer != &m_sentinel; timer = timer->next)
        ++count;
    return count;
}

void CTimerList::Add(void* target, float interval, TimerCallback callback, int32_t user, uint32_t now)
{
    if (auto* existing = const_cast<SGuiTimer*>(Find(target, callback))) {
        existing->interval = interval;
        // With an interval of 400, a timer added at 1000 is due at 1400; added again at 1200 it
        // moves to 1600. Its old user value stays.
        existing->due = now + WholeMilliseconds(interval);
        return;
    }
    auto* timer = static_cast<SGuiTimer*>(ModuleMemory()->Alloc(sizeof(SGuiTimer)));
    if (!timer)
        return;
    *timer = SGuiTimer{target, now + WholeMilliseconds(interval), interval, callback, user, m_sentinel.next, &m_sentinel};
    m_sentinel.next->previous = timer;
    m_sentinel.next = timer;
}

void CTimerList::Unlink(SGuiTimer* timer)
{
    // Run would otherwise step onto a freed node.
    if (timer == m_walkNext)
        m_walkNext = timer->next;
    timer->previous->next = timer->next;
    timer->next->previous = timer->previous;
    if (timer == m_running) {
        // Freed once its callback has returned.
        m_runningRemoved = true;
        return;
    }
    ModuleMemory()->Free(timer);
}

void CTimerList::Remove(void* target, TimerCallback callback)
{
    if (auto* timer = const_cast<SGuiTimer*>(Find(target, callback)))
        Unlink(timer);
}

void CTimerList::RemoveAll(void* target)
{
    for (SGuiTimer* timer = m_sentinel.next; timer != &m_sentinel;) {
        SGuiTimer* next = timer->next;
        if (timer->target == target)
            Unlink(timer);
        timer = next;
    }
}

void CTimerList::Run(uint32_t now, float elapsed)
{
    for (SGuiTimer* timer = m_sentinel.next; timer != &m_sentinel; timer = m_walkNext) {
        // New timers go in at the head, behind the walk, so one added by a callback waits for the
        // next Run.
        m_walkNext = timer->next;
        if (timer->due > now)
            continue;
        m_running = timer;
        m_runningRemoved = false;
        // False ends the timer even if the callback added the same pair again, as that only
        // updated the entry still linked.
        const bool keep = timer->callback(timer->target, elapsed, timer->user);
        m_running = nullptr;
        if (m_runningRemoved)
            ModuleMemory()->Free(timer);
        else if (keep)
            timer->due = now + WholeMilliseconds(timer->interval);
        else
            Unlink(timer);
    }
    m_walkNext = nullptr;
}

void CTimerList::Clear()
{
    for (SGuiTimer* timer = m_sentinel.next; timer != &m_sentinel;) {
        SGuiTimer* next = timer->next;
        ModuleMemory()->Free(timer);
        timer = next;
    }
    m_sentinel.next = m_sentinel.previous = &m_sentinel;
}

} // namespace kv::gui
