#pragma once
// KV_CHECK(condition): a fault the program must never reach, such as a
// reference released past zero or an index past an array's count. The
// sanitizer build (KV_CHECKS=1) tests the condition and ends the process
// with the condition, file and line on stderr; the other builds compile it
// out without evaluating the condition, so a check costs nothing there and
// must not hold work the program needs.

#include <cstdio>
#include <cstdlib>

#ifndef KV_CHECKS
#define KV_CHECKS 0
#endif

namespace kv {

[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "KV_CHECK failed: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace kv

#if KV_CHECKS
#define KV_CHECK(condition) ((condition) ? void(0) : ::kv::CheckFailed(#condition, __FILE__, __LINE__))
#else
#define KV_CHECK(condition) void(sizeof(!(condition)))
#endif
