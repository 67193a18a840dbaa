// The widget type table of the screen files: each kind's element name
// (widget_kinds.h) makes a widget of that kind.

#include "game/widgets/button_widget.h"
#include "game/widgets/dialog_widget.h"
#include "game/widgets/display_widgets.h"
#include "game/widgets/edit_widget.h"
#include "game/widgets/progress_bar_widget.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/slider_widget.h"
#include "game/widgets/widget_desktop.h"
#include "game/widgets/widget_kinds.h"

namespace kv {
namespace {

template <class T>
CWidget* Create()
{
    return new T();
}

} // namespace

SWidgetType WidgetTypeTable[WIDGET_TYPE_COUNT] = {
    {ElementOf(WidgetKind::Bitmap), &CreateBitmapWidget},
    {ElementOf(WidgetKind::Button), &CreateButtonWidget},
    {ElementOf(WidgetKind::Checkbox), &CreateCheckboxWidget},
    {ElementOf(WidgetKind::Edit), &Create<CEditWidget>},
    {ElementOf(WidgetKind::Screen), &CreateScreenWidget},
    {ElementOf(WidgetKind::Static), &CreateStaticWidget},
    {ElementOf(WidgetKind::ProgressBar), &Create<CProgressBarWidget>},
    {ElementOf(WidgetKind::Dialog), &Create<CDialogWidget>},
    {ElementOf(WidgetKind::Slider), &Create<CSliderWidget>},
};

} // namespace kv
