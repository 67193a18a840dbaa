#pragma once
// The font a widget's element asks for by its "Font" (a face name),
// "Fontheight" (default 8) and "Fontflag" (the letters B, I and U, in
// either case, for the font::FaceFlags bits) attributes: the static text
// and the edit field read them alike.

#include "kv/Ref.h"

struct IConfigNode;

namespace kv {

class CFont;
class CFontScope;

// Whether the element names a face; when it does, *font becomes the font
// asked for, with its reference, or null when none can be had. While a
// screen file loads the font comes from its load's font scope, else from the
// desktop's resources.
bool ReadWidgetFont(IConfigNode* element, CRef<CFont>* font);

// The font scope ReadWidgetFont asks while this object lives (null: none),
// set around the building of one screen file's widgets.
class CFontScopeInUse {
public:
    explicit CFontScopeInUse(CFontScope* scope);
    CFontScopeInUse(const CFontScopeInUse&) = delete;
    CFontScopeInUse& operator=(const CFontScopeInUse&) = delete;
    ~CFontScopeInUse();

private:
    CFontScope* m_outer;
};

} // namespace kv
