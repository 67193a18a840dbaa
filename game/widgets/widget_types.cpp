// The widget type table of the screen files. Until a kind has its own class,
// its element builds a base widget carrying the kind's type code, which
// reads the common keys and the children.

#include "game/widgets/dialog_widget.h"
#include "game/widgets/edit_widget.h"
#include "game/widgets/progress_bar_widget.h"
#include "game/widgets/slider_widget.h"
#include "game/widgets/widget_desktop.h"
#include "kv/Types.h"

namespace kv {
namespace {

template <uint32_t TypeCode>
CWidget* CreatePlain()
{
    return new CWidget(TypeCode);
}

template <class T>
CWidget* Create()
{
    return new T();
}

} // namespace

SWidgetType WidgetTypeTable[WIDGET_TYPE_COUNT] = {
    {"bitmap", &CreatePlain<FourCC("bitm")>},
    {"button", &CreatePlain<FourCC("btn ")>},
    {"checkbox", &CreatePlain<FourCC("btn ")>},
    {"edit", &Create<CEditWidget>},
    {"screen", &CreatePlain<FourCC("SCRN")>},
    {"static", &CreatePlain<FourCC("stat")>},
    {"progressbar", &Create<CProgressBarWidget>},
    {"dialog", &Create<CDialogWidget>},
    {"slider", &Create<CSliderWidget>},
};

} // namespace kv
