#pragma once
// KV_CHECK(condition): a caller's contract that would cost a test on every
// call of a release build (an index inside its array, a count that stays
// above zero). Checks are compiled into the sanitizer build (CMake defines
// KV_CHECKS=1 there) and into every build without NDEBUG, and compiled out
// of the others, where the condition is not evaluated. A failed check names
// the condition and its place on stderr and aborts, so the caller that broke
// the contract stands at the top of the stack.

#include <cstdio>
#include <cstdlib>

#ifndef KV_CHECKS
#ifdef NDEBUG
#define KV_CHECKS 0
#else
#define KV_CHECKS 1
#endif
#endif

namespace kv {

[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "Check failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

} // namespace kv

#if KV_CHECKS
#define KV_CHECK(condition) ((condition) ? void(0) : ::kv::CheckFailed(#condition, __FILE__, __LINE__))
#else
// Still compiled, so a check cannot rot, but never evaluated.
#define KV_CHECK(condition) ((void)sizeof(!(condition)))
#endif
