#pragma once
#include <cstdint>

#include "kv/IScriptEngine.h"
#include "kv/InputEvent.h"

namespace kv::input {

// The process-wide key table, rows by key code. Its characters are 0 until a
// keyboard fills them for the layout in force.
SKeyTableEntry* KeyTable();

// The US layout's characters of a key, for platforms that give none.
char16_t UsLayoutCharacter(int32_t code, bool shift);

// The key constants published to a script engine, ended by a row of zeros.
const SScriptConstant* KeyScriptConstants();

} // namespace kv::input
