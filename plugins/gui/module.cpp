// The exports of gui.kvx. Its fonts are rasterised by FreeType.

#include "core/plugin_module.h"
#include "kv/IGui.h"
#include "platform/font/freetype/freetype_font.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_system.h"

namespace {

kv::font::IFontSystem* NewFontSystem()
{
    return kv::font::CreateFreeTypeFontSystem().release();
}

void* CreateGui(ISystem* system, const SPlugInDescriptor* descriptor)
{
    return static_cast<IGui*>(kv::gui::CreateGuiSystem(system, descriptor, NewFontSystem));
}

} // namespace

KV_PLUGIN_MODULE_EXPORTS(kv::gui::Module(), CreateGui)
