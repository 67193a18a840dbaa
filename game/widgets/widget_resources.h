#pragma once
// What the widgets take from the engine services object: textures, fonts
// and texts of the text base. The engine services object implements it; the
// tests use a small fake.

#include <cstdint>

struct IImage;

namespace kv {

class CFont;

// The fonts of one screen file, counted against the file's budget of font
// texture (MAX_FILE_FONT_BYTES) and kept built while the scope lives: the
// screen holds it while it is shown.
class IWidgetFontScope {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // Flags: font::FaceFlags. With a reference for the caller, or null when
    // no face can be had, and for every request once the fonts asked for
    // passed the budget.
    virtual CFont* GetFont(const char* face, int32_t size, uint32_t flags) = 0;
    virtual bool PassedBudget() = 0;
    // The file is refused: its fonts leave the cache with the scope, unless
    // something else holds them.
    virtual void Refuse() = 0;

protected:
    virtual ~IWidgetFontScope() = default;
};

class IWidgetResources {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // The image of the file, with a reference for the caller, or null.
    virtual IImage* GetTexture(const char* fileName) = 0;
    // Flags: font::FaceFlags. With a reference for the caller, or null. The
    // font stays cached as long as the resources.
    virtual CFont* GetFont(const char* face, int32_t size, uint32_t flags) = 0;
    // The fonts of one screen-file load, with a reference for the caller;
    // null where fonts are had only through GetFont.
    virtual IWidgetFontScope* OpenFontScope() = 0;
    // The text base's string for the id, owned by the services, or null.
    virtual const char* GetText(const char* textId) = 0;

protected:
    virtual ~IWidgetResources() = default;
};

} // namespace kv
