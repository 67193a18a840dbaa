#pragma once
// The deleter of an owned widget, for a holder that keeps it in a
// std::unique_ptr (the application's desktop) without the widget's header.

namespace kv {

class CWidget;

// Ends the widget, and its children, through Destroy(1).
struct SWidgetDestroyer {
    void operator()(CWidget* widget) const;
};

} // namespace kv
