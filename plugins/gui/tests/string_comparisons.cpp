#include "plugins/gui/tests/string_comparisons.h"

#include <atomic>

namespace {

// strcmp may be called from any thread the test program runs.
std::atomic<uint64_t> g_comparisons{0};

} // namespace

// The linker's names for the wrapped function and the one it wraps.
extern "C" int __real_strcmp(const char* left, const char* right);

extern "C" int __wrap_strcmp(const char* left, const char* right)
{
    g_comparisons.fetch_add(1, std::memory_order_relaxed);
    return __real_strcmp(left, right);
}

namespace kv::gui::testing {

uint64_t StringComparisons()
{
    return g_comparisons.load(std::memory_order_relaxed);
}

} // namespace kv::gui::testing
