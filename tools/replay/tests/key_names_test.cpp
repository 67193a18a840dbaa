/*
 * Checks that KeyByName turns each listed key name into its key code and answers -1 for the names
 * it must refuse.
 */
#include <gtest/gtest.h>

#include "kv/InputEvent.h"
#include "tools/replay/key_names.h"

TEST(ReplayKeyNames, NameEveryKeyTheGameReads)
{
    // Names match by exact case: "F5" must give KEY_F5 but "f5" gives -1.
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {
        {"Up", KEY_UP},       {"Down", KEY_DOWN},     {"Left", KEY_LEFT},     {"Right", KEY_RIGHT},
        {"Escape", KEY_ESCAPE}, {"Return", KEY_RETURN}, {"Space", KEY_SPACE}, {"Backspace", KEY_BACKSPACE},
        {"F1", KEY_F1},       {"F2", KEY_F2},         {"F3", KEY_F3},         {"F4", KEY_F4},
        {"F5", KEY_F5},       {"A", KEY_A},           {"Y", KEY_Y},           {"Z", KEY_Z},
        // Names the game reads nothing from, or that are no key at all.
        {"F6", -1},           {"f5", -1},             {"a", -1},              {"", -1},
        {"Button0", -1},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch; the streamed name identifies the
    // failing row.
    for (const auto& c : cases)
        EXPECT_EQ(kv::replay::KeyByName(c.name), c.code) << c.name;
}
