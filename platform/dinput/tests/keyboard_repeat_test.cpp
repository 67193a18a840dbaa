#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dinput/keyboard_repeat.h"

TEST(KeyboardRepeat, WindowsDefaultsUnlessTheEnvironmentHoldsAValueInRange)
{
    struct SCase {
        const char* delay; // null: unset
        const char* speed;
        int32_t expectedDelay;
        int32_t expectedSpeed;
    };
    const SCase cases[] = {
        {nullptr, nullptr, 1, 31}, {"0", "0", 0, 0},   {"3", "15", 3, 15}, {"4", "32", 1, 31},
        {"-1", "x", 1, 31},        {"2x", "", 1, 31},
    };
    for (const SCase& c : cases) {
        if (c.delay)
            setenv("KV_KEYBOARD_DELAY", c.delay, 1);
        else
            unsetenv("KV_KEYBOARD_DELAY");
        if (c.speed)
            setenv("KV_KEYBOARD_SPEED", c.speed, 1);
        else
            unsetenv("KV_KEYBOARD_SPEED");
        EXPECT_EQ(kv::dinput::KeyboardDelay(), c.expectedDelay) << (c.delay ? c.delay : "unset");
        EXPECT_EQ(kv::dinput::KeyboardSpeed(), c.expectedSpeed) << (c.speed ? c.speed : "unset");
    }
    unsetenv("KV_KEYBOARD_DELAY");
    unsetenv("KV_KEYBOARD_SPEED");
}
