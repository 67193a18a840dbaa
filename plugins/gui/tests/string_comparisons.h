#pragma once
// The strcmp calls of the GUI test program, counted. The program is linked
// with strcmp wrapped, so every call in its code and in the module's code
// linked into it goes through the counter: a search that compares each entry
// of a list by name shows as a count in proportion to the list's size.

#include <cstdint>

namespace kv::gui::testing {

uint64_t StringComparisons();

} // namespace kv::gui::testing
