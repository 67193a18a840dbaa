/*
 * Looks the whole name up in a fixed table, then tries it as a single capital letter.
 */
#include "tools/replay/key_names.h"

#include <map>

#include "kv/InputEvent.h"

namespace kv::replay {

int32_t KeyByName(const std::string& name)
{
    // Built once, on the first call; the match is exact, so case matters.
    static const std::map<std::string, int32_t> NAMED = {
        {"Up", KEY_UP},         {"Down", KEY_DOWN},     {"Left", KEY_LEFT},
        {"Right", KEY_RIGHT},   {"Escape", KEY_ESCAPE}, {"Return", KEY_RETURN},
        {"Space", KEY_SPACE},   {"Backspace", KEY_BACKSPACE},
        // The camera modes of play.
        {"F1", KEY_F1},         {"F2", KEY_F2},         {"F3", KEY_F3},
        {"F4", KEY_F4},         {"F5", KEY_F5},
    };
    if (const auto found = NAMED.find(name); found != NAMED.end())
        return found->second;
    // Relies on the letter codes running on from KEY_A: "C" gives KEY_A + 2.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return KEY_A + (name[0] - 'A');
    return -1;
}

} // namespace kv::replay
