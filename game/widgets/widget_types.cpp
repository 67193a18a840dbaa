// The widget type table of the screen files: each element name makes a
// widget of its kind.

#include "game/widgets/button_widget.h"
#include "game/widgets/dialog_widget.h"
#include "game/widgets/display_widgets.h"
#include "game/widgets/edit_widget.h"
#include "game/widgets/progress_bar_widget.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/slider_widget.h"
#include "game/widgets/widget_desktop.h"

namespace kv {
namespace {

template <class T>
CWidget* Create()
{
    return new T();
}

} // namespace

SWidgetType WidgetTypeTable[WIDGET_TYPE_COUNT] = {
    {"bitmap", &CreateBitmapWidget},
    {"button", &CreateButtonWidget},
    {"checkbox", &CreateCheckboxWidget},
    {"edit", &Create<CEditWidget>},
    {"screen", &CreateScreenWidget},
    {"static", &CreateStaticWidget},
    {"progressbar", &Create<CProgressBarWidget>},
    {"dialog", &Create<CDialogWidget>},
    {"slider", &Create<CSliderWidget>},
};

} // namespace kv
