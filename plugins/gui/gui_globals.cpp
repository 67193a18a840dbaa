/*
 * Holds the module's one SGuiGlobals record, which Globals() hands out by reference and which Now
 * and GuiLog read directly. Module() builds the plug-in object on its first call and gives it
 * ResetGlobals.
 */
#include "plugins/gui/gui_globals.h"

#include <cstdarg>
#include <cstdio>

#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "plugins/gui/gui_file_build.h"

namespace kv::gui {
namespace {

SPlugInDescriptor s_descriptor = {
    FourCC("IGUI"), FourCC("k3d "), PLUGIN_KIND_INTERFACE, 1, "Tovrick 3D", "GUI System",
    "Graphical User Interface System", "Controls, resources, timers, tooltips and the mouse cursor", 1};
SPlugInDescriptor* s_list[] = {&s_descriptor, nullptr};

SGuiGlobals s_globals;

// A module loaded again by an engine restart starts from a fresh load's state.
void ResetGlobals()
{
    s_globals = SGuiGlobals();
}

} // namespace

SGuiGlobals& Globals()
{
    return s_globals;
}

CPlugInModule& Module()
{
    static CPlugInModule module(s_list, ResetGlobals);
    return module;
}

uint32_t Now()
{
    return s_globals.clock ? uint32_t(s_globals.clock()) : 0u;
}

void GuiLog(const char* format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    // The line is already formatted and cut to 1023 characters; it goes on as an argument of "%s",
    // so a percent sign in it is not read again.
    if (CFileBuild* build = CFileBuild::Current())
        build->DeferLog(line);
    else if (s_globals.system)
        s_globals.system->Log("%s", line);
}

} // namespace kv::gui
