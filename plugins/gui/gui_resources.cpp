/*
 * Keeps the named images, fonts and cursors that controls use, and fills image and font entries
 * from their sections of a description file. Images and fonts are found through name maps in
 * CGuiSystem, kept beside linked lists with the newest entry first; cursors are found by walking
 * their list. An image entry counts its users and outlives its removal from the list until the
 * last one leaves. Font entries with equal face, size and style share one built CFont, whose
 * holders DropEntryFont and HoldEntryFont count.
 */
#include "plugins/gui/gui_resources.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/base/heap_text.h"
#include "engine/draw2d/font.h"
#include "kv/IConfigNode.h"
#include "kv/IEngineServices.h"
#include "kv/IImage.h"
#include "kv/IMemory.h"
#include "kv/IScriptEngine.h"
#include "kv/Ref.h"
#include "platform/font/font.h"
#include "plugins/gui/gui_control.h"
#include "plugins/gui/gui_cursor.h"
#include "plugins/gui/gui_file_build.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_system.h"

namespace kv::gui {
namespace {

bool IsEmpty(const char* name)
{
    return !name || !name[0];
}

// Image entries are records of the module's memory manager.
template <class T>
T* NewImageEntry()
{
    // DestroyImage undoes both steps, calling the destructor and then Free on the same memory
    // manager; a plain delete would not match.
    void* storage = ModuleMemory()->Alloc(sizeof(T));
    return storage ? new (storage) T : nullptr;
}

// The cells of one side: count cells of size pixels over length pixels,
// from the attribute pair. A texture without pixels on that side has one
// cell of none.
void ReadCells(IConfigNode* node, const char* countName, const char* sizeName, int32_t length, int32_t& count,
               int32_t& size)
{
    const int32_t given = node->GetInt(countName, -1);
    if (length <= 0) {
        count = 1;
        size = 0;
        return;
    }
    // Without a count the size decides: 64 pixels in cells of 20 give 3 cells, and the last 4
    // pixels belong to none. An explicit -1 reads the same as a missing attribute.
    if (given == -1) {
        size = node->GetInt(sizeName, length);
        // A cell larger than the texture would give no cell at all.
        if (size <= 0 || size > length)
            size = length;
        count = length / size;
        if (count < 1)
            count = 1;
        return;
    }
    // Here the count decides: 4 cells over 64 pixels are 16 each, while a count of 0 or 65 falls
    // back to one cell of 64.
    count = given < 1 || given > length ? 1 : given;
    size = length / count;
}

// The links between image entries followed, each counted where it is
// followed (FollowImageLink): gui_bench reports them per entry released.
uint64_t s_imageLinksFollowed = 0;

std::string FontKey(const char* face, int32_t size, uint32_t style)
{
    // The null characters keep the fields apart: without them size 1 with style 23 and size 12
    // with style 3 would give the same key.
    return std::string(face ? face : "") + '\0' + std::to_string(size) + '\0' + std::to_string(style);
}

} // namespace

SGuiImage* CGuiSystem::ImageNamed(const char* name) const
{
    if (!name)
        return nullptr;
    const auto found = m_imagesByName.find(name);
    return found == m_imagesByName.end() ? nullptr : found->second;
}

void CGuiSystem::ListImage(SGuiImage* image)
{
    image->previous = nullptr;
    image->next = m_images;
    if (m_images)
        m_images->previous = image;
    m_images = image;
    // The newest entry takes the name, even if an older one is still listed under it.
    m_imagesByName.insert_or_assign(image->name, image);
}

void CGuiSystem::UnlistImage(SGuiImage* image)
{
    // Both neighbours are read before any link changes. The head moves only if this entry is the
    // head, so an entry without links that is not listed cannot empty the list.
    SGuiImage* const before = FollowImageLink(image->previous);
    SGuiImage* const after = FollowImageLink(image->next);
    if (before)
        before->next = after;
    else if (m_images == image)
        m_images = after;
    if (after)
        after->previous = before;
    image->previous = image->next = nullptr;
    // The name may belong to a newer entry by now, which must stay findable. The lookup needs
    // image->name, so it has to run before DestroyImage frees it.
    if (const auto found = m_imagesByName.find(image->name); found != m_imagesByName.end() && found->second == image)
        m_imagesByName.erase(found);
}

void DropEntryFont(SFontCache* entry)
{
    if (!entry->font)
        return;
    // The key is rebuilt from the entry's face, size and style, so none of them may change between
    // HoldEntryFont and this point. The last holder takes the shared record away before the
    // entry's own reference goes.
    if (CGuiSystem* gui = Globals().gui) {
        auto& shared = gui->FontsByKey();
        const auto found = shared.find(FontKey(entry->face, entry->size, entry->style));
        if (found != shared.end() && found->second.font == entry->font.Get() && --found->second.holders == 0)
            shared.erase(found);
    }
    entry->font.Reset();
    FreeHeapText(entry->face);
    entry->face = nullptr;
    entry->size = 0;
}

void HoldEntryFont(SFontCache* entry, CFont* font, const char* face, int32_t size)
{
    CGuiSystem* gui = Globals().gui;
    if (!font || !gui)
        return;
    // The entry must hold no font here, or its old face text and holder count would be lost, and
    // its style must already be set, since it is part of the key. A new record starts at 0 holders
    // and is raised to 1 below.
    entry->font = CRef<CFont>::Share(font);
    entry->face = CopyHeapText(face);
    entry->size = size;
    ++gui->FontsByKey().try_emplace(FontKey(face, size, entry->style), SSharedFont{font, 0}).first->second.holders;
}

uint64_t ImageLinksFollowed()
{
    return s_imageLinksFollowed;
}

void UseImage(SGuiImage* image)
{
    if (image)
        ++image->users;
}

void LeaveImage(SGuiImage* image)
{
    // The last user finishes what DestroyImage began: with two users left on a dropped entry, the
    // first call takes the count to 1 and the second to 0, which frees it.
    if (image && --image->users == 0 && image->dropped)
        DestroyImage(image);
}

SFontCache::~SFontCache()
{
    if (previous)
        previous->next = next;
    if (next)
        next->previous = previous;
    // This and the name lookup below need the entry's texts, so the name is freed last. The name
    // is erased only if it still leads to this entry, as AddFont may have given it to a newer one.
    DropEntryFont(this);
    if (CGuiSystem* gui = Globals().gui; gui && name) {
        auto& byName = gui->FontsByName();
        if (const auto found = byName.find(name); found != byName.end() && found->second == this)
            byName.erase(found);
    }
    FreeHeapText(name);
}

void DestroyImage(SGuiImage* image)
{
    if (!image)
        return;
    // The first call takes the entry off the list, which frees its name for a new entry at once;
    // the call from the last LeaveImage skips this step.
    if (!image->dropped) {
        if (CGuiSystem* gui = Globals().gui)
            gui->UnlistImage(image);
        image->dropped = true;
    }
    // Controls still point to the entry, so its storage and texture stay until they leave.
    if (image->users > 0)
        return;
    if (image->texture)
        image->texture->Release();
    FreeHeapText(image->name);
    image->~SGuiImage();
    ModuleMemory()->Free(image);
}

SGuiImage* FindImage(const char* name, bool create, uint32_t mode)
{
    CGuiSystem* gui = Globals().gui;
    if (IsEmpty(name) || !gui)
        return nullptr;
    // An existing entry is returned with the mode it was made with; the mode asked for matters
    // only for a new one.
    if (SGuiImage* entry = gui->ImageNamed(name))
        return entry;
    if (!create)
        return nullptr;
    // The mode fixes the record's type: Draw and ReadTextureSection cast to SGuiFrameImage on
    // GUI_IMAGE_FRAME alone, so it must not change later.
    SGuiImage* entry = mode == GUI_IMAGE_FRAME ? NewImageEntry<SGuiFrameImage>() : NewImageEntry<SGuiImage>();
    if (!entry)
        return nullptr;
    entry->mode = mode;
    entry->name = CopyHeapText(name);
    gui->ListImage(entry);
    if (IScriptEngine* engine = Globals().scriptEngine.Get()) {
        entry->scriptEngine = engine;
        engine->BindObject(entry, mode == GUI_IMAGE_FRAME ? "SGuiFrameImage" : "SGuiImage", nullptr, "GuiImageRes",
                           entry->name, &entry->scriptHandle);
    }
    return entry;
}

SFontCache* AddFont(const char* name)
{
    CGuiSystem* gui = Globals().gui;
    if (!gui)
        return nullptr;
    auto* entry = new SFontCache;
    if (!entry)
        return nullptr;
    entry->name = CopyHeapText(name);
    if (entry->name)
        gui->FontsByName().insert_or_assign(entry->name, entry);
    // A reference, so that the assignment below moves the system's own list head.
    SFontCache*& head = gui->FontList();
    entry->next = head;
    if (head)
        head->previous = entry;
    head = entry;
    if (IScriptEngine* engine = Globals().scriptEngine.Get()) {
        entry->scriptEngine = engine;
        engine->BindObject(entry, "SFontCache", nullptr, "GuiFontRes", entry->name, &entry->scriptHandle);
    }
    return entry;
}

SFontCache* FindFont(const char* name, bool create)
{
    CGuiSystem* gui = Globals().gui;
    if (!gui)
        return nullptr;
    SFontCache* head = gui->FontList();
    // An empty name, like an unknown one without create, gives the most recently added font, or
    // null while the list is empty.
    if (IsEmpty(name))
        return head;
    const auto& byName = gui->FontsByName();
    if (const auto found = byName.find(name); found != byName.end())
        return found->second;
    return create ? AddFont(name) : head;
}

CGuiCursor* FindCursor(const char* name)
{
    CGuiSystem* gui = Globals().gui;
    if (!gui)
        return nullptr;
    // The list is a ring closed by the sentinel, whose own cursor is the answer for an empty or
    // unknown name.
    SCursorEntry& sentinel = gui->Cursors();
    if (!IsEmpty(name))
        for (SCursorEntry* entry = sentinel.next; entry && entry != &sentinel; entry = entry->next)
            if (entry->name && std::strcmp(entry->name, name) == 0)
                return entry->cursor;
    return sentinel.cursor;
}

int32_t ReadTextureSection(IConfigNode* node)
{
    CGuiSystem* gui = Globals().gui;
    char name[257];
    if (!gui || !ReadTextAttribute(node, "Name", name, sizeof(name)) || !name[0])
        return 1;
    char text[257];
    uint32_t mode = GUI_IMAGE_PLAIN;
    if (ReadTextAttribute(node, "Mode", text, sizeof(text))) {
        switch (text[0]) {
        case 'F': case 'f': mode = GUI_IMAGE_FRAME; break;
        case 'S': case 's': mode = GUI_IMAGE_SINGLE; break;
        case 'T': case 't': mode = GUI_IMAGE_PLAIN_AT_BACK; break;
        case 'P': case 'p': mode = GUI_IMAGE_NONE; break;
        default: break;
        }
    }
    // A new entry goes to the head of the list.
    const SGuiImage* head = gui->Images();
    SGuiImage* entry = FindImage(name, true, mode);
    if (!entry)
        return 0;
    // Being the head does not prove the entry new, since an old one may have been there already;
    // the head must also have changed.
    const bool made = entry == gui->Images() && entry != head;
    if (CFileBuild* build = CFileBuild::Current()) {
        if (made)
            build->CountImage();
        build->NoteImage(entry, made);
    }
    // Controls showing the entry hold their own reference from SetImage, so the old texture lives
    // on for them.
    if (entry->texture) {
        entry->texture->Release();
        entry->texture = nullptr;
    }
    // Tests the entry's mode and not the one just read: a section naming an existing plain entry
    // must not be treated as the larger frame record.
    if (entry->mode == GUI_IMAGE_FRAME) {
        auto* frame = static_cast<SGuiFrameImage*>(entry);
        node->GetIntPair("TopLeftOffset", &frame->topLeftX, &frame->topLeftY);
        node->GetIntPair("BottomRightOffset", &frame->bottomRightX, &frame->bottomRightY);
        const struct {
            const char* attribute;
            uint32_t bit;
        } tilings[] = {{"LeftTiled", GUI_TILED_LEFT}, {"TopTiled", GUI_TILED_TOP}, {"RightTiled", GUI_TILED_RIGHT},
                       {"BottomTiled", GUI_TILED_BOTTOM}, {"InnerTiled", GUI_TILED_INNER}};
        for (const auto& tiling : tilings) {
            // The current bit is the default, so reading an entry again changes only the sides its
            // section mentions.
            if (node->GetInt(tiling.attribute, (frame->tiled & tiling.bit) ? 1 : 0) != 0)
                frame->tiled |= tiling.bit;
            else
                frame->tiled &= ~tiling.bit;
        }
    }
    if (!ReadTextAttribute(node, "Src", text, sizeof(text)))
        return 0;
    IEngineServices* textures = gui->Textures();
    entry->texture = textures ? textures->GetTexture(text) : nullptr;
    // Without its texture the entry leaves the list, even if it existed before this section; the
    // result is still 0.
    if (!entry->texture) {
        DestroyImage(entry);
        return 0;
    }
    ReadCells(node, "Frames", "FrameHeight", int32_t(entry->texture->GetHeight()), entry->frameCount,
              entry->frameHeight);
    ReadCells(node, "Parts", "PartWidth", int32_t(entry->texture->GetWidth()), entry->partCount, entry->partWidth);
    return 0;
}

bool SetEntryFont(SFontCache* entry, const char* face, int32_t size, uint32_t style)
{
    CGuiSystem* gui = Globals().gui;
    if (!entry || !gui)
        return false;
    const int32_t held = HeldFontSize(size);
    CRef<CFont> font;
    const auto& shared = gui->FontsByKey();
    if (const auto found = shared.find(FontKey(face, held, style)); found != shared.end())
        font = CRef<CFont>::Share(found->second.font);
    else {
        font.Reset(new CFont(gui->Fonts()));
        if (font && font->Build(face, held, style) != 1)
            font.Reset();
        // Logged only when a font is built; an entry that shares an existing one adds no line.
        if (font && held != size)
            GuiLog(HELD_FONT_SIZE_LOG, face, size, held);
        if (CFileBuild* build = CFileBuild::Current(); font && build)
            build->CountFont(*font);
    }
    // The order matters: the new reference is already taken, so a font held by this entry alone
    // survives the drop; the drop needs the old style for its key and the hold the new one. After
    // a failed build the entry keeps the new style but no font.
    DropEntryFont(entry);
    entry->style = style;
    HoldEntryFont(entry, font.Get(), face, held);
    return font.Get() != nullptr;
}

int32_t ReadFontSection(IConfigNode* node)
{
    CGuiSystem* gui = Globals().gui;
    char name[257];
    if (!gui || !ReadTextAttribute(node, "Name", name, sizeof(name)) || !name[0])
        return 0;
    SFontCache* entry = FindFont(name, true);
    if (!entry)
        return 0;
    if (CFileBuild* build = CFileBuild::Current())
        build->NoteFont(entry);
    char text[257];
    // Fonts from files are not supported: the entry stays without font.
    if (ReadTextAttribute(node, "Src", text, sizeof(text)) && text[0]) {
        DropEntryFont(entry);
        return 0;
    }
    const int32_t size = node->GetInt("Size", 12);
    // Starting from the entry's style lets a later section of the same name change one flag and
    // keep the others.
    uint32_t style = entry->style;
    const struct {
        const char* attribute;
        uint32_t bit;
    } styles[] = {{"Bold", font::FACE_BOLD}, {"Italic", font::FACE_ITALIC}, {"Underline", font::FACE_UNDERLINE}};
    for (const auto& flag : styles) {
        if (node->GetBool(flag.attribute, (style & flag.bit) ? 1 : 0))
            style |= flag.bit;
        else
            style &= ~flag.bit;
    }
    char face[65];
    if (!ReadTextAttribute(node, "Face", face, sizeof(face)))
        std::strcpy(face, "Times New Roman");
    // A failed build is not reported to the caller; the entry stays listed without a font.
    SetEntryFont(entry, face, size > 0 ? size : 12, style);
    return 0;
}

} // namespace kv::gui

SGuiImage* FollowImageLink(const CGuiImageLink& link)
{
    // Null links are not counted: taking an entry out of the middle of the list adds 2, and taking
    // out a lone one adds 0.
    if (link.m_entry)
        ++kv::gui::s_imageLinksFollowed;
    return link.m_entry;
}
