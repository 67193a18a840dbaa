#pragma once
// An image entry of the GUI system, as IGui::GetImage hands it out: a named
// texture cut into parts (columns) and frames (rows) of equal cells.

#include <cstdint>

#include "kv/ScriptObject.h"

struct IImage;

enum GuiImageMode : uint32_t {
    GUI_IMAGE_PLAIN = 0,         // the cell stretched over the control
    GUI_IMAGE_SINGLE = 1,        // the first cell stretched over the control
    GUI_IMAGE_FRAME = 2,         // nine pieces of a cell with fixed borders
    GUI_IMAGE_PLAIN_AT_BACK = 3, // as plain, at depth 1
    GUI_IMAGE_NONE = 4,          // drawn as nothing
};

struct SGuiImage;

// A link of the GUI system's list of image entries, the size of a pointer.
// It can be set and copied, and read only through FollowImageLink, which
// counts each link it follows: every walk of the list is counted.
class CGuiImageLink {
public:
    CGuiImageLink() = default;
    CGuiImageLink(SGuiImage* entry) : m_entry(entry) {}

private:
    friend SGuiImage* FollowImageLink(const CGuiImageLink& link);
    SGuiImage* m_entry = nullptr;
};

// The entry the link leads to, or null; defined and counted by the GUI
// module.
SGuiImage* FollowImageLink(const CGuiImageLink& link);

// The GUI module makes and destroys entries; callers of IGui::GetImage read
// them and never free them.
struct SGuiImage : CScriptObject {
    // Does nothing: scripts never see an image entry.
    void BindToScript(IScriptEngine*, const char*, CScriptObject*, const char*) override {}
    // "GuiImage".
    const char* GetTypeName() override { return "GuiImage"; }

    CGuiImageLink previous; // the GUI system's list of entries
    CGuiImageLink next;
    char* name = nullptr;      // the module's heap text; the key GetImage finds it by
    // One reference held, given back when the entry is destroyed. Counted
    // by hand: IGui::GetImage's callers give back through this field the
    // reference it adds for them.
    IImage* texture = nullptr;
    int32_t partCount = 1;     // columns, at least 1
    int32_t partWidth = 0;     // pixels per column
    int32_t frameCount = 1;    // rows, at least 1
    int32_t frameHeight = 0;   // pixels per row
    uint32_t mode = GUI_IMAGE_PLAIN; // a GuiImageMode
    // Controls showing the entry; an entry dropped from the list lives on
    // until the last of them lets it go.
    int32_t users = 0;
    bool dropped = false;
};

enum GuiFrameTiling : uint32_t {
    GUI_TILED_LEFT = 1,
    GUI_TILED_RIGHT = 2,
    GUI_TILED_TOP = 4,
    GUI_TILED_BOTTOM = 8,
    GUI_TILED_INNER = 0x10,
};

// The entry of a frame image: where the borders of a cell end and begin.
struct SGuiFrameImage : SGuiImage {
    int32_t topLeftX = 0;     // the left border's width
    int32_t topLeftY = 0;     // the top border's height
    int32_t bottomRightX = 0; // where the right border begins
    int32_t bottomRightY = 0; // where the bottom border begins
    uint32_t tiled = 0;       // read and kept; drawing stretches
};
