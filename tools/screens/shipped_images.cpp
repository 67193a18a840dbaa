#include "tools/screens/shipped_images.h"

#include "platform/files/files.h"
#include "tools/screens/word_images.h"

namespace kv::screens {
namespace {

struct SShippedImage {
    const char* name; // under the data folder
    bool title;       // a shipped collection's title image
};

const SShippedImage SHIPPED[] = {
// Written by "screens --gui-list" at build time.
#include "shipped_gui_list.inc"
};

} // namespace

std::string ShippedImageClash(const std::string& title)
{
    const std::string image = TitleImageName(title);
    for (const SShippedImage& shipped : SHIPPED) {
        if (files::CompareNoCase(image.c_str(), shipped.name) != 0 || (shipped.title && image == shipped.name))
            continue;
        std::string clash = "its image would be " + std::string(shipped.name) + ", a file the game ships";
        if (image != shipped.name)
            clash += " (the game matches file names whatever their case)";
        return clash + "; a collection needs a title of its own";
    }
    return "";
}

} // namespace kv::screens
