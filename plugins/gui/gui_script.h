#pragma once
// What a script engine may see of the GUI module: its script classes with
// their methods and properties. The module registers some of them when a
// script engine is there; the operations run through IScriptCall.

#include <cstdint>

struct IScriptEngine;
struct SScriptMethod;
struct SScriptProperty;

namespace kv::gui {

struct SScriptClass {
    const char* name;
    const SScriptMethod* methods;       // null: none
    const SScriptProperty* properties; // null: none
};

// The description of a script class by its exact name; null for another.
const SScriptClass* FindScriptClass(const char* name);

// Registers the named class with its tables; the engine's result, -1 for a
// class the module does not describe.
int32_t RegisterScriptClass(IScriptEngine* engine, const char* name);

// Type tags of bound objects.
constexpr const char* SCRIPT_TAG_CONTROL = "ThisIsAGuiControl";
constexpr const char* SCRIPT_TAG_IMAGE = "GuiImageRes";
constexpr const char* SCRIPT_TAG_FONT = "GuiFontRes";

} // namespace kv::gui
