#include "plugins/gui/gui_classes.h"

#include "kv/Types.h"
#include "plugins/gui/gui_image.h"
#include "plugins/gui/gui_static.h"

namespace kv::gui {

CGuiControl* NewControlOfClass(uint32_t classCode)
{
    if (classCode == FourCC("stat"))
        return CGuiStatic::New();
    if (classCode == FourCC("img "))
        return CGuiImage::New();
    if (classCode == FourCC("fade"))
        return CGuiFadingStatic::New();
    return nullptr;
}

} // namespace kv::gui
