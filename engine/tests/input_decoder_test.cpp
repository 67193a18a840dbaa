/*
 * Checks how one input event record becomes one action for the controls, and how a mouse movement
 * shifts a pointer coordinate within the screen. The tests share no state: two build records with
 * a small helper and decode them, and the third moves single coordinates and looks at where they
 * end up.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/base/input_decoder.h"

namespace kv {
namespace {

// Fields that are not set stay zero. By default the event comes from device 0, the one that is
// decoded, and carries no character.
SInputEvent Event(uint32_t type, int32_t value, uint16_t character = 0, uint8_t modifiers = 0, uint32_t device = 0)
{
    SInputEvent event{};
    event.type = type;
    event.deviceIndex = device;
    event.value = value;
    event.character = character;
    event.modifiers = modifiers;
    return event;
}

TEST(InputDecoderTest, EveryEventOfTheFirstDeviceBecomesOneControlAction)
{
    struct SCase {
        const char* name;
        SInputEvent event;
        EInputAction action;
    };
    // Without a character a key press becomes KeyDown, and with one CharDown. Mouse buttons end at
    // BUTTON_0 + 31. The rising and falling events of an axis share one action, as the sign of the
    // value already gives the direction.
    const SCase cases[] = {
        {"left button down", Event(EVENT_PRESSED, BUTTON_0), EInputAction::ButtonDown},
        {"button 31 up", Event(EVENT_RELEASED, BUTTON_0 + 31), EInputAction::ButtonUp},
        // Past the mouse's 32 buttons a code is a key to the controls.
        {"button 32 down", Event(EVENT_PRESSED, BUTTON_0 + 32), EInputAction::KeyDown},
        {"left arrow down", Event(EVENT_PRESSED, KEY_LEFT), EInputAction::KeyDown},
        {"left arrow up", Event(EVENT_RELEASED, KEY_LEFT), EInputAction::KeyUp},
        {"a down", Event(EVENT_PRESSED, KEY_A, 'a'), EInputAction::CharDown},
        {"a up", Event(EVENT_RELEASED, KEY_A, 'a'), EInputAction::CharUp},
        {"x more", Event(EVENT_AXIS_X_INC, 4), EInputAction::MoveX},
        {"x less", Event(EVENT_AXIS_X_DEC, -4), EInputAction::MoveX},
        {"y more", Event(EVENT_AXIS_Y_INC, 3), EInputAction::MoveY},
        {"y less", Event(EVENT_AXIS_Y_DEC, -3), EInputAction::MoveY},
        {"wheel away", Event(EVENT_AXIS_Z_INC, 120), EInputAction::Wheel},
        {"wheel back", Event(EVENT_AXIS_Z_DEC, -120), EInputAction::Wheel},
        {"second device", Event(EVENT_PRESSED, BUTTON_0, 0, 0, 1), EInputAction::None},
        {"unknown type", Event(8, 1), EInputAction::None},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SInputAction decoded = DecodeInputEvent(c.event);
        EXPECT_EQ(decoded.action, c.action);
        // The record is packed: its fields are read by value, never bound.
        const int32_t value = c.event.value;
        // The code is checked only for decoded events, so nothing is promised about it when the
        // action is None.
        if (c.action != EInputAction::None) {
            EXPECT_EQ(decoded.code, value);
        }
    }
}

TEST(InputDecoderTest, CharacterAndEveryModifierBitReachTheControls)
{
    // The character lies above the ASCII range and three modifier bits are set at once, so
    // narrowing or dropping one would show.
    const SInputAction decoded =
        DecodeInputEvent(Event(EVENT_PRESSED, KEY_A, 0x00E9, MOD_SHIFT | MOD_ALT | MOD_CONTROL));
    EXPECT_EQ(decoded.character, 0x00E9);
    EXPECT_EQ(decoded.modifiers, uint32_t(MOD_SHIFT | MOD_ALT | MOD_CONTROL));
}

// The result is held between 0 and extent - 1: 630 + 50 stops at 639, and the next step of -1
// gives 638 because the overshoot is not remembered. With extent 0 there is no upper limit, so 0 +
// 7 gives 7, but 5 - 9 still stops at 0.
TEST(InputDecoderTest, PointerStaysOnTheScreenAndComesBackAtOnceWhenTheMouseTurns)
{
    struct SCase {
        float start;
        int32_t amount;
        float extent;
        float expected;
    };
    const SCase cases[] = {
        {10, 5, 640, 15},     {10, -20, 640, 0},   {630, 50, 640, 639},
        {639, -1, 640, 638},  {0, 7, 0, 7},        {5, -9, 0, 0},
    };
    for (const SCase& c : cases) {
        // MovePointer changes its argument in place, so it works on a copy of the constant case.
        float coordinate = c.start;
        MovePointer(coordinate, c.amount, c.extent);
        EXPECT_EQ(coordinate, c.expected) << c.start << " + " << c.amount << " on " << c.extent;
    }
}

} // namespace
} // namespace kv
