/*
 * Follows one description file while it is built, then keeps or reverses the result. The
 * constructor notes list positions, class counters and tooltip settings and makes the build
 * current, so that loading code can reach it through Current to count and note its work. The first
 * budget passed sets the refusal, and later ones do not replace it. Keep or Undo ends the build;
 * Undo removes what is newer than the noted positions and puts changed entries back.
 */
#include "plugins/gui/gui_file_build.h"

#include "engine/draw2d/font.h"
#include "kv/GuiImage.h"
#include "kv/ISystem.h"
#include "plugins/gui/gui_control.h"
#include "plugins/gui/gui_description.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_resources.h"
#include "plugins/gui/gui_system.h"

namespace kv::gui {
namespace {

CFileBuild* s_current = nullptr;

} // namespace

// One pointer per list is enough to undo additions: templates and fonts made later stand in front
// of the noted entry, and desktop children after it.
CFileBuild::CFileBuild(CGuiSystem& gui)
    : m_gui(gui), m_lastDesktopChild(gui.Desktop() ? gui.Desktop()->lastChild : nullptr),
      m_tooltipBox(gui.TooltipBox()), m_tooltipDelay(gui.TooltipDelay()), m_tooltipHideDelay(gui.TooltipHideDelay()),
      m_tooltips(gui.Tooltips()), m_fonts(gui.FontList())
{
    for (SGuiClassEntry* entry = ClassTable(); entry->name; ++entry)
        m_classes.push_back({entry, entry->templates, entry->counter});
    s_current = this;
}

CFileBuild::~CFileBuild()
{
    // Undo sets m_finished, so a build that was taken back is not kept as well.
    if (!m_finished)
        Keep();
}

CFileBuild* CFileBuild::Current()
{
    return s_current;
}

void CFileBuild::CountControl(const CGuiControl& control)
{
    ++m_controls;
    int32_t depth = 0;
    // A child of the desktop gets depth 1. The walk stops at 33, which already proves the limit of
    // 32 is passed, so its cost stays bounded in any tree.
    for (const CGuiControl* c = &control; c && !(c->flags & GUI_ROOT) && depth <= MAX_CONTROL_DEPTH; c = c->parent)
        ++depth;
    if (Refused())
        return;
    if (depth > MAX_CONTROL_DEPTH)
        m_refusal = FileRefusal::TOO_DEEP;
    else if (m_controls > MAX_FILE_CONTROLS)
        m_refusal = FileRefusal::TOO_MANY_CONTROLS;
}

// A file builds at most MAX_FILE_FONT_BYTES of font texture, the screen
// files' budget too; a font the file shares with an entry that already
// holds it is not counted.
void CFileBuild::CountFont(CFont& font)
{
    m_fontBytes += font.GetLevelBytes(0);
    if (!Refused() && m_fontBytes > MAX_FILE_FONT_BYTES)
        m_refusal = FileRefusal::TOO_MUCH_FONT;
}

void CFileBuild::CountImage()
{
    ++m_imagesMade;
    // The 65536th entry is still allowed; the next one refuses the file.
    if (!Refused() && m_imagesMade > MAX_FILE_IMAGES)
        m_refusal = FileRefusal::TOO_MANY_IMAGES;
}

LoadRefusal CFileBuild::AskToLoad()
{
    if (m_loadsAsked >= MAX_FILE_LOADS)
        return LoadRefusal::TOO_MANY;
    // Counted before the depth check, so a load refused as too deep uses up the budget too. At
    // depth 8 the next file would be at 9, hence the comparison with >=.
    ++m_loadsAsked;
    return m_fileDepth >= MAX_FILE_NESTING ? LoadRefusal::TOO_DEEP : LoadRefusal::NONE;
}

bool CFileBuild::FirstRefusedFor(LoadRefusal reason)
{
    bool& logged = reason == LoadRefusal::TOO_DEEP ? m_loggedTooDeep : m_loggedTooMany;
    // exchange sets the flag and returns its old value, so the first call for a reason gives true
    // and later ones false.
    return !std::exchange(logged, true);
}

void CFileBuild::NoteImage(SGuiImage* image, bool made)
{
    if (!image)
        return;
    // Paired with one LeaveImage for each noted state in Keep or Undo; an image noted twice is
    // used twice.
    UseImage(image);
    SImageState state{image, made, CRef<IImage>::Share(image->texture), image->partCount, image->partWidth,
                      image->frameCount, image->frameHeight, 0, 0, 0, 0, 0};
    // The mode tells whether the object really is an SGuiFrameImage; the cast would be invalid for
    // other images.
    if (image->mode == GUI_IMAGE_FRAME) {
        const auto* frame = static_cast<const SGuiFrameImage*>(image);
        state.topLeftX = frame->topLeftX;
        state.topLeftY = frame->topLeftY;
        state.bottomRightX = frame->bottomRightX;
        state.bottomRightY = frame->bottomRightY;
        state.tiled = frame->tiled;
    }
    m_images.push_back(std::move(state));
}

void CFileBuild::NoteFont(SFontCache* entry)
{
    if (entry)
        m_fontStates.push_back({entry, CRef<CFont>::Share(entry->font.Get()), entry->style,
                                entry->face ? entry->face : "", entry->size});
}

void CFileBuild::NoteTooltipUse(STooltip* entry)
{
    m_tooltipUses.push_back(entry);
}

void CFileBuild::Keep()
{
    m_finished = true;
    s_current = nullptr;
    m_fontStates.clear();
    for (SImageState& state : m_images) {
        state.texture.Reset();
        LeaveImage(state.image);
    }
    m_images.clear();
    // Each line goes in as an argument of "%s", so a percent sign in it is not read as a format.
    if (ISystem* system = Globals().system)
        for (const std::string& line : m_log)
            system->Log("%s", line.c_str());
}

void CFileBuild::Undo()
{
    m_finished = true;
    s_current = nullptr;
    // The controls first: they hold fonts and tooltips.
    if (CGuiDesktop* desktop = m_gui.Desktop())
        desktop->DestroyChildrenAfter(m_lastDesktopChild);
    for (const SClassState& state : m_classes) {
        DropTemplatesUntil(state.entry, state.templates);
        state.entry->counter = state.counter;
    }
    m_gui.SetTooltipBox(m_tooltipBox);
    m_gui.SetTooltipDelays(m_tooltipDelay, m_tooltipHideDelay);
    // One decrement for each noted use, done before the new tooltips are dropped, since these
    // pointers may name some of them.
    for (STooltip* entry : m_tooltipUses)
        --entry->useCount;
    m_gui.DropTooltipsUntil(m_tooltips);
    // Changes are put back newest first, so that an entry changed twice
    // ends as it was before the file, and one the file made holds no font
    // when it goes.
    for (auto state = m_fontStates.rbegin(); state != m_fontStates.rend(); ++state) {
        DropEntryFont(state->entry);
        state->entry->style = state->style;
        HoldEntryFont(state->entry, state->font.Get(), state->face.c_str(), state->size);
    }
    m_fontStates.clear();
    // A reference to the system's own list head, so advancing it unlinks each entry before the
    // entry is deleted.
    SFontCache*& fonts = m_gui.FontList();
    while (fonts && fonts != m_fonts) {
        SFontCache* made = fonts;
        fonts = made->next;
        delete made;
    }
    for (auto state = m_images.rbegin(); state != m_images.rend(); ++state) {
        SGuiImage* image = state->image;
        if (state->made) {
            DestroyImage(image);
        } else {
            if (image->texture)
                image->texture->Release();
            // Detach hands the state's reference over to the raw pointer, so none is added here
            // and the state releases none later.
            image->texture = state->texture.Detach();
            image->partCount = state->partCount;
            image->partWidth = state->partWidth;
            image->frameCount = state->frameCount;
            image->frameHeight = state->frameHeight;
            if (image->mode == GUI_IMAGE_FRAME) {
                auto* frame = static_cast<SGuiFrameImage*>(image);
                frame->topLeftX = state->topLeftX;
                frame->topLeftY = state->topLeftY;
                frame->bottomRightX = state->bottomRightX;
                frame->bottomRightY = state->bottomRightY;
                frame->tiled = state->tiled;
            }
            // An older entry the file dropped returns to the system's list. Clearing the flag
            // keeps an entry noted twice from being listed twice.
            if (image->dropped) {
                image->dropped = false;
                m_gui.ListImage(image);
            }
        }
        // The use taken in NoteImage must outlast DestroyImage and the restoring above, so it is
        // given up last.
        LeaveImage(image);
    }
    m_images.clear();
    m_log.clear();
}

} // namespace kv::gui
