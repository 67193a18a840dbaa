#include "platform/dinput/keyboard_repeat.h"

#include <cstdlib>

namespace kv::dinput {
namespace {

int32_t FromEnvironment(const char* name, int32_t fallback, int32_t max)
{
    const char* text = getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    if (*end != '\0' || value < 0 || value > max)
        return fallback;
    return int32_t(value);
}

} // namespace

int32_t KeyboardDelay()
{
    return FromEnvironment("KV_KEYBOARD_DELAY", 1, 3);
}

int32_t KeyboardSpeed()
{
    return FromEnvironment("KV_KEYBOARD_SPEED", 31, 31);
}

} // namespace kv::dinput
