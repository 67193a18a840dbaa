#pragma once
// Making a control of a class code: what cloning needs.

#include <cstdint>

namespace kv::gui {

class CGuiControl;

// A new control of the class ("img ", "stat", "fade"), not yet created;
// null for another code.
CGuiControl* NewControlOfClass(uint32_t classCode);

} // namespace kv::gui
