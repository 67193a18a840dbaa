// Tooltip entries, the tooltip box and its timing, and what the GUI system
// forgets of a control that leaves the tree.

#include <cstring>

#include "engine/base/heap_text.h"
#include "kv/IConfigNode.h"
#include "kv/IImage.h"
#include "kv/Ref.h"
#include "kv/Types.h"
#include "kv/IMemory.h"
#include "plugins/gui/gui_control.h"
#include "plugins/gui/gui_cursor.h"
#include "plugins/gui/gui_description.h"
#include "plugins/gui/gui_file_build.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_system.h"

namespace kv::gui {

STooltip* CGuiSystem::FindTooltip(const char* id) const
{
    if (!id)
        return nullptr;
    const auto found = m_tooltipIndex.find(id);
    return found == m_tooltipIndex.end() ? nullptr : found->second;
}

STooltip* CGuiSystem::AddTooltip(const char* id, const char* text)
{
    if (!id)
        return nullptr;
    // An id already present keeps its first text; the new one is ignored.
    if (STooltip* entry = FindTooltip(id)) {
        ++entry->useCount;
        if (CFileBuild* build = CFileBuild::Current())
            build->NoteTooltipUse(entry);
        return entry;
    }
    auto* entry = static_cast<STooltip*>(ModuleMemory()->Alloc(sizeof(STooltip)));
    if (!entry)
        return nullptr;
    *entry = STooltip{CopyHeapText(text ? text : ""), m_tooltips, CopyHeapText(id), 1};
    // Entries go in at the head, so DropTooltipsUntil can drop what was added after a given entry
    // by popping from the front.
    m_tooltips = entry;
    m_tooltipIndex.emplace(id, entry);
    return entry;
}

void CGuiSystem::DropTooltipsUntil(const STooltip* kept)
{
    while (m_tooltips && m_tooltips != kept) {
        STooltip* entry = m_tooltips;
        m_tooltips = entry->next;
        // The index looks the id up by its text, so this must come before the id is freed.
        m_tooltipIndex.erase(entry->id);
        FreeHeapText(entry->text);
        FreeHeapText(entry->id);
        ModuleMemory()->Free(entry);
    }
}

int32_t CGuiSystem::ReadTooltipsSection(IConfigNode* node)
{
    // The current delays serve as defaults, so a file that names none leaves them as they are.
    m_tooltipDelay = uint32_t(node->GetInt("TooltipDelay", int32_t(m_tooltipDelay)));
    m_tooltipHideDelay = uint32_t(node->GetInt("TooltipHideDelay", int32_t(m_tooltipHideDelay)));
    if (const CRef<IConfigNode> boxNode{node->FirstChild("ToolTipBox")}) {
        if (const CRef<IConfigNode> first{boxNode->FirstChild(nullptr)}) {
            if (CGuiControl* made = CreateControlsFromNode(first.Get(), m_desktop, false))
                m_tooltipBox = made;
        }
    }
    // The plain box is made only if there is none yet, from this file or from before.
    if (!m_tooltipBox) {
        m_tooltipBox = CreateControlOfClass(GUI_VISIBLE | GUI_PARENT_COLOR, FourCC("stat"), m_desktop, "ToolTipBox",
                                            nullptr);
        if (m_tooltipBox)
            m_tooltipBox->SetSize(150, 20);
    }
    if (m_tooltipBox) {
        // ShowTooltip sends the same message with a text; here it carries none, and the box stays
        // hidden until a tooltip is shown.
        m_tooltipBox->HandleMessage(1, 0, 0);
        m_tooltipBox->Show(false, false);
    }
    for (CRef<IConfigNode> entry(node->FirstChild("tooltip")); entry; entry.Reset(entry->NextSibling("tooltip"))) {
        char text[257] = "", id[257] = "";
        ReadTextAttribute(entry.Get(), "Text", text, sizeof(text));
        ReadTextAttribute(entry.Get(), "ID", id, sizeof(id));
        if (id[0])
            AddTooltip(id, text);
        else
            GuiLog("GUI: A tooltip without \"ID\" is skipped");
    }
    return 0;
}

void CGuiSystem::ShowTooltip(CGuiControl* control)
{
    if (!control || !control->tooltip || !m_tooltipBox || !m_desktop)
        return;
    CGuiControl* box = m_tooltipBox;
    // Sent before the box is measured, so the placement below uses the size it has after the text
    // changed.
    box->HandleMessage(1, reinterpret_cast<intptr_t>(control->tooltip->text), 0);
    box->Show(true, false);
    box->BringToFront();
    int32_t x = 0, y = 0;
    GetMousePos(&x, &y);
    // With a desktop 800 wide and a box 150 wide, a mouse at x 700 would put the right edge at
    // 850, so the box moves to 650.
    if (x + box->width > m_desktop->width)
        x = m_desktop->width - box->width;
    const int32_t cursorHeight =
        m_currentCursor && m_currentCursor->texture ? int32_t(m_currentCursor->texture->GetHeight()) : 0;
    // A box that would cross the bottom edge goes up by the cursor's height, else down by it: with
    // a desktop 600 high, a box of 20 and a cursor of 32, y 590 becomes 558 and y 300 becomes 332.
    if (y + box->height > m_desktop->height)
        y -= cursorHeight;
    else
        y += cursorHeight;
    box->SetPosition(x, y);
}

void CGuiSystem::HideTooltip()
{
    // Only the box is hidden; m_tooltipShowing is left for the caller to clear.
    if (m_tooltipBox)
        m_tooltipBox->Show(false, false);
}

bool CGuiSystem::HideTooltipTimer(float, int32_t)
{
    HideTooltip();
    m_tooltipShowing = nullptr;
    // False takes the timer off the list, so it fires once for each time it is added.
    return false;
}

namespace {

// The show timer runs on the control; the GUI system shows its box.
bool ShowTooltipOf(void* target, float, int32_t)
{
    auto* control = static_cast<CGuiControl*>(target);
    if (CGuiSystem* gui = Globals().gui)
        gui->ShowTooltipNow(control);
    return false;
}

} // namespace

void CGuiSystem::ShowTooltipNow(CGuiControl* control)
{
    ShowTooltip(control);
    m_tooltipShowing = control;
}

TimerCallback CGuiSystem::ShowTimerCallback()
{
    return ShowTooltipOf;
}

TimerCallback CGuiSystem::HideTimerCallback()
{
    // Timers are matched by callback address, so adding and removing must both use this same
    // thunk.
    return TimerThunk<CGuiSystem, &CGuiSystem::HideTooltipTimer>;
}

void CGuiSystem::ArmTooltip(CGuiControl* control)
{
    m_timers.Remove(control, ShowTooltipOf);
    AddTimer(control, float(m_tooltipDelay), ShowTooltipOf, 0);
}

void CGuiSystem::DisarmTooltip(CGuiControl* control)
{
    if (!control->tooltip)
        return;
    m_timers.Remove(control, ShowTooltipOf);
    if (m_tooltipShowing == control) {
        HideTooltip();
        // Left in the list, the hide timer could close the box early on the next control that
        // shows a tooltip.
        m_timers.Remove(this, HideTimerCallback());
        m_tooltipShowing = nullptr;
    }
}

void CGuiSystem::ForgetControl(CGuiControl* control)
{
    ClearLinksTo(control);
    m_timers.RemoveAll(control);
    if (m_tooltipShowing == control) {
        // This comes before the box pointer may be cleared below, as HideTooltip works through it.
        HideTooltip();
        m_tooltipShowing = nullptr;
    }
    if (m_tooltipBox == control)
        m_tooltipBox = nullptr;
    // The cursor of a leaving control must not stay current. The null test keeps a control without
    // a cursor from matching when no cursor is set.
    if (m_currentCursor && m_currentCursor == control->cursor)
        m_currentCursor = DefaultCursor();
}

} // namespace kv::gui
