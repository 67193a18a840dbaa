#pragma once
// The state one loaded gui.kvx keeps: the system object it was created
// with, the clock, the one GUI system, the batch every drawing goes into and
// the module-wide hover, capture and focus links.

#include <cstdint>

#include "core/plugin_module.h"
#include "kv/Types.h"

struct IScriptEngine;
struct ISystem;

namespace kv {
class CBatch2D;
}

namespace kv::gui {

class CGuiControl;
class CGuiSystem;

struct SGuiGlobals {
    ISystem* system = nullptr;
    TimerFunction clock = nullptr;
    CGuiSystem* gui = nullptr;
    CBatch2D* batch = nullptr;
    IScriptEngine* scriptEngine = nullptr; // no script engine ships
    CGuiControl* hover = nullptr;
    CGuiControl* capture = nullptr;
    CGuiControl* focus = nullptr;
};

SGuiGlobals& Globals();
CPlugInModule& Module();

// The clock's low 32 bits; 0 without a clock.
uint32_t Now();

// A line of the module's log, formatted as printf does. While a description
// file is built the line waits for the file to be kept: a refused file logs
// only why it was refused.
void GuiLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace kv::gui
