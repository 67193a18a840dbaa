#pragma once
// The GUI system's named resources: image entries over the texture
// source's textures, font entries holding bitmap fonts, and the cursor
// entries.

#include <cstdint>

#include "core/module_memory.h"
#include "engine/draw2d/font.h"
#include "kv/GuiImage.h"
#include "kv/Ref.h"
#include "kv/ScriptObject.h"

struct IConfigNode;

namespace kv {
class CFont;
}

namespace kv::gui {

class CGuiCursor;

struct SFontCache : CScriptObject, CAllocated {
    ~SFontCache() override;
    void BindToScript(IScriptEngine*, const char*, CScriptObject*, const char*) override {}
    const char* GetTypeName() override { return "GuiFont"; }

    SFontCache* previous = nullptr;
    SFontCache* next = nullptr;
    char* name = nullptr;
    uint32_t style = 0; // font::FaceFlags
    CRef<CFont> font;
    // What the font was built from: with the style, the key under which
    // entries share one font.
    char* face = nullptr;
    int32_t size = 0; // as built, held to what a font is built at
};

// The entry of a name (exact); null for a null or empty name. Without one
// and with create, a new entry at the head of the list: a frame image for
// GUI_IMAGE_FRAME, else a plain one of that mode.
SGuiImage* FindImage(const char* name, bool create, uint32_t mode);
// The entry of a name; the most recently added entry for a null or empty or
// (without create) unknown name.
SFontCache* FindFont(const char* name, bool create);
// Makes, names and puts a font entry at the head of the list.
SFontCache* AddFont(const char* name);
// The entry's font becomes the one of face, size and style: the font an
// entry already holds for them, else a new one. Size is held to what a
// font is built at, with a line in the log when that font is built. False
// when no font could be had; the entry then holds none.
bool SetEntryFont(SFontCache* entry, const char* face, int32_t size, uint32_t style);
// The entry holds the font (a reference of its own added), built from face
// and size at the entry's style; or, for a null font, none.
void HoldEntryFont(SFontCache* entry, CFont* font, const char* face, int32_t size);
// The entry holds no font.
void DropEntryFont(SFontCache* entry);
// The cursor entry of a name; the default cursor for a null or empty or
// unknown name.
CGuiCursor* FindCursor(const char* name);

// Readers of the "texture" and "font" elements of a resources section: 0
// goes on with the next element, 1 ends the section.
int32_t ReadTextureSection(IConfigNode* node);
int32_t ReadFontSection(IConfigNode* node);

// Takes the entry out of the list; it is destroyed once no control shows it.
void DestroyImage(SGuiImage* image);
// The links between image entries followed (FollowImageLink, the only way
// to read one) since the module was loaded, for gui_bench to report: an
// entry leaves by its own links, so releasing n entries follows at most 2n,
// where a walk of the list to the entry would follow some n * n / 2.
uint64_t ImageLinksFollowed();
// A control starts or stops showing the entry.
void UseImage(SGuiImage* image);
void LeaveImage(SGuiImage* image);

} // namespace kv::gui
