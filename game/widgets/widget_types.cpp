// The widget type table of the screen files. Until a kind has its own class,
// its element builds a base widget carrying the kind's type code, which
// reads the common keys and the children.

#include "game/widgets/button_widget.h"
#include "game/widgets/display_widgets.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/widget_desktop.h"
#include "kv/Types.h"

namespace kv {
namespace {

template <uint32_t TypeCode>
CWidget* CreatePlain()
{
    return new CWidget(TypeCode);
}

} // namespace

SWidgetType WidgetTypeTable[WIDGET_TYPE_COUNT] = {
    {"bitmap", &CreateBitmapWidget},
    {"button", &CreateButtonWidget},
    {"checkbox", &CreateCheckboxWidget},
    {"edit", &CreatePlain<FourCC("edit")>},
    {"screen", &CreateScreenWidget},
    {"static", &CreateStaticWidget},
    {"progressbar", &CreatePlain<FourCC("PrgB")>},
    {"dialog", &CreatePlain<FourCC("dlg ")>},
    {"slider", &CreatePlain<FourCC("slid")>},
};

} // namespace kv
