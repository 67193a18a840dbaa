#pragma once
// The font a widget's element asks for by its "Font" (a face name),
// "Fontheight" (default 8) and "Fontflag" (the letters B, I and U, in
// either case, for the font::FaceFlags bits) attributes: the static text
// and the edit field read them alike.

#include "kv/Ref.h"

struct IConfigNode;

namespace kv {

class CFont;
class CWidgetDesktop;

// Whether the element names a face; when it does, *font becomes the font
// asked for, with its reference, or null when none can be had. While the
// desktop builds a screen file the font comes from that file's font scope
// (CWidgetDesktop::GetBuild), else from the desktop's resources.
bool ReadWidgetFont(CWidgetDesktop* desktop, IConfigNode* element, CRef<CFont>* font);

} // namespace kv
