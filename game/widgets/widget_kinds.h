#pragma once
// Every kind of widget a screen file can name, once: the element that makes
// it and the type code the widget reports (CWidget::GetTypeCode). The
// widgets' constructors, the widget type table (widget_types.cpp), the
// game's list of the controls it looks up (game/screens/screen_controls.h)
// and the screens tool read it. A new kind is an enumerator and a row here,
// its widget class and its row of the type table.

#include <cstdint>

#include "kv/Types.h"

namespace kv {

enum class WidgetKind : uint32_t {
    Bitmap,
    Button,
    Checkbox,
    Edit,
    Screen,
    Static,
    ProgressBar,
    Dialog,
    Slider,
};

struct SWidgetKind {
    WidgetKind kind;
    const char* element; // the element name in the screen files
    uint32_t typeCode;
};

// In the order of the kinds. A checkbox is a button and reports its code.
inline constexpr SWidgetKind WIDGET_KINDS[] = {
    {WidgetKind::Bitmap, "bitmap", FourCC("bitm")},
    {WidgetKind::Button, "button", FourCC("btn ")},
    {WidgetKind::Checkbox, "checkbox", FourCC("btn ")},
    {WidgetKind::Edit, "edit", FourCC("edit")},
    {WidgetKind::Screen, "screen", FourCC("SCRN")},
    {WidgetKind::Static, "static", FourCC("stat")},
    {WidgetKind::ProgressBar, "progressbar", FourCC("PrgB")},
    {WidgetKind::Dialog, "dialog", FourCC("dlg ")},
    {WidgetKind::Slider, "slider", FourCC("slid")},
};

// The element names of the screen files, one per kind.
inline constexpr uint32_t WIDGET_TYPE_COUNT = uint32_t(sizeof(WIDGET_KINDS) / sizeof(WIDGET_KINDS[0]));

constexpr bool WidgetKindsInOrder()
{
    for (uint32_t i = 0; i < WIDGET_TYPE_COUNT; ++i) {
        if (uint32_t(WIDGET_KINDS[i].kind) != i)
            return false;
    }
    return true;
}
static_assert(WidgetKindsInOrder(), "every row of WIDGET_KINDS sits at its kind's place");

constexpr uint32_t TypeCodeOf(WidgetKind kind)
{
    return WIDGET_KINDS[uint32_t(kind)].typeCode;
}

constexpr const char* ElementOf(WidgetKind kind)
{
    return WIDGET_KINDS[uint32_t(kind)].element;
}

} // namespace kv
