#include "platform/os/os.h"

#include <ctime>

namespace kv::os {
namespace {

bool s_manual = false;
int64_t s_manualNow = 0;

} // namespace

int64_t Milliseconds()
{
    if (s_manual)
        return s_manualNow;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SetManualClock(int64_t start)
{
    s_manual = true;
    s_manualNow = start;
}

void AdvanceManualClock(int64_t step)
{
    s_manualNow += step;
}

void ClearManualClock()
{
    s_manual = false;
}

bool ManualClockSet()
{
    return s_manual;
}

} // namespace kv::os
