#pragma once
// What the widgets take from the engine services object: textures, fonts
// and texts of the text base. The engine services object implements it; the
// tests use a small fake.

#include <cstdint>

struct IImage;

namespace kv {

class CFont;
class CFontScope;

class IWidgetResources {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // The image of the file, with a reference for the caller, or null.
    virtual IImage* GetTexture(const char* fileName) = 0;
    // Flags: font::FaceFlags. With a reference for the caller, or null. The
    // font stays cached as long as the resources.
    virtual CFont* GetFont(const char* face, int32_t size, uint32_t flags) = 0;
    // The fonts of one screen-file load (engine/services/font_scope.h), with
    // a reference for the caller; null where fonts are had only through
    // GetFont.
    virtual CFontScope* OpenFontScope() = 0;
    // The text base's string for the id, owned by the services, or null.
    virtual const char* GetText(const char* textId) = 0;

protected:
    virtual ~IWidgetResources() = default;
};

} // namespace kv
