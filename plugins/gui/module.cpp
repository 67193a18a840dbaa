// The exports of gui.kvx. Its fonts are rasterised by FreeType.

#include "kv/IGui.h"
#include "platform/font/freetype/freetype_font.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_system.h"

namespace {

kv::font::IFontSystem* NewFontSystem()
{
    return kv::font::CreateFreeTypeFontSystem().release();
}

} // namespace

KV_PLUGIN_EXPORT SPlugInDescriptor** GetPlugInList(ISystem* system)
{
    return kv::gui::Module().GetPlugInList(system);
}

KV_PLUGIN_EXPORT void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)
{
    if (!kv::gui::Module().Enter(system, descriptor))
        return nullptr;
    return static_cast<IGui*>(kv::gui::CreateGuiSystem(system, descriptor, NewFontSystem));
}

// True when no GUI system exists.
KV_PLUGIN_EXPORT int32_t CanBeUnloaded()
{
    return kv::gui::Module().CanBeUnloaded();
}
