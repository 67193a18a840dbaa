#include "plugins/gui/gui_file_measure.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "kv/IConfigNode.h"
#include "kv/Ref.h"
#include "kv/Types.h"
#include "plugins/gui/gui_control.h"
#include "plugins/gui/gui_description.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_system.h"

namespace kv::gui {
namespace {

// The controls of one subtree and the levels it spans (a lone control: 1).
struct SSubtree {
    uint64_t controls = 0;
    int32_t height = 0;
};

uint64_t SaturatingSum(uint64_t a, uint64_t b)
{
    return std::min(a + b, MAX_FILE_CONTROLS + 1);
}

// Walks the document in the order LoadDescriptionFile builds it, keeping
// the templates the file defines as CreateControlOfClass finds them (by
// class and name, the newest first, a template found while it is still
// being defined copying nothing) and the automatic names it would draw.
class CMeasure {
public:
    SFileMeasure Document(IConfigNode* document)
    {
        ForEachSibling(document->FirstChild(nullptr), [&](IConfigNode* node) {
            if (node->GetType() == SECTION_ELEMENT && NameIs(node, "gui"))
                Gui(node, 1);
            return true;
        });
        return m_measure;
    }

private:
    template <class Visit>
    static void ForEachSibling(IConfigNode* first, Visit visit)
    {
        for (CRef<IConfigNode> node(first); node;) {
            const bool more = visit(node.Get());
            node.Reset(more ? node->NextSibling(nullptr) : nullptr);
        }
    }

    bool Over() const { return m_measure.controls > MAX_FILE_CONTROLS || m_measure.deepest > MAX_CONTROL_DEPTH; }

    void Gui(IConfigNode* gui, int32_t depth)
    {
        // Sections until the first element of another name, which starts
        // the controls: it and every sibling after it.
        ForEachSibling(gui->FirstChild(nullptr), [&](IConfigNode* node) {
            if (Over() || node->GetType() != SECTION_ELEMENT)
                return !Over();
            if (NameIs(node, "resources"))
                return true;
            if (NameIs(node, "tooltips")) {
                Tooltips(node, depth + 1);
                return !Over();
            }
            if (NameIs(node, "classes")) {
                Level(node->FirstChild(nullptr), depth + 2, true);
                return !Over();
            }
            node->AddRef();
            Level(node, depth + 1, false);
            return false;
        });
    }

    // The box the section's "ToolTipBox" element makes, else, while the
    // system has none, a copy of the "ToolTipBox" template or a plain one.
    void Tooltips(IConfigNode* tooltips, int32_t depth)
    {
        if (const CRef<IConfigNode> box{tooltips->FirstChild("ToolTipBox")}) {
            if (Level(box->FirstChild(nullptr), depth + 2, false).controls)
                m_hasTooltipBox = true;
        }
        SGuiClassEntry* entry = ClassOfCode(FourCC("stat"));
        if (m_hasTooltipBox || Over() || !entry)
            return;
        const SSubtree made = Template(entry, "ToolTipBox");
        m_measure.controls = SaturatingSum(m_measure.controls, made.controls);
        m_measure.deepest = std::max(m_measure.deepest, depth - 1 + made.height);
        m_hasTooltipBox = true;
    }

    // The controls of the node and its following siblings at that depth;
    // takes the node's reference.
    SSubtree Level(IConfigNode* first, int32_t depth, bool topTemplates)
    {
        SSubtree level;
        ForEachSibling(first, [&](IConfigNode* node) {
            SGuiClassEntry* entry = node->GetType() == SECTION_ELEMENT ? ClassNamed(node->GetName()) : nullptr;
            if (!entry)
                return true;
            const SSubtree made = Control(node, entry, depth, topTemplates);
            level.controls = SaturatingSum(level.controls, made.controls);
            level.height = std::max(level.height, made.height);
            m_measure.deepest = std::max(m_measure.deepest, depth - 1 + made.height);
            return !Over();
        });
        return level;
    }

    SSubtree Control(IConfigNode* node, SGuiClassEntry* entry, int32_t depth, bool topTemplate)
    {
        char templateName[257] = "", name[257] = "";
        ReadTextAttribute(node, "Class", templateName, sizeof(templateName));
        ReadTextAttribute(node, "Name", name, sizeof(name));
        SSubtree made{1, 1};
        if (templateName[0])
            made = Template(entry, templateName);
        // Counted as it is made, so that the walk ends as soon as the file
        // passes the budget, inside a template as anywhere else.
        m_measure.controls = SaturatingSum(m_measure.controls, made.controls);
        if (Over())
            return made;
        if (!name[0])
            std::snprintf(name, sizeof(name), "%s%d", entry->name, ++AutomaticCounter(entry));
        std::string key;
        if (topTemplate) {
            key = Key(entry, name);
            // Registered before its children are made: a copy of it inside
            // itself is refused and a plain control made instead.
            m_defined[key] = {};
        }
        const SSubtree children = Level(node->FirstChild(nullptr), depth + 1, false);
        made.controls = SaturatingSum(made.controls, children.controls);
        made.height = std::max(made.height, children.height + 1);
        if (topTemplate)
            m_defined[key] = made;
        return made;
    }

    int32_t& AutomaticCounter(SGuiClassEntry* entry)
    {
        auto found = m_counters.find(entry);
        if (found == m_counters.end())
            found = m_counters.emplace(entry, entry->counter).first;
        return found->second;
    }

    static std::string Key(const SGuiClassEntry* entry, const char* name)
    {
        return std::string(entry->name) + '\0' + name;
    }

    // What a copy of the named template makes; a plain control when there
    // is none.
    SSubtree Template(SGuiClassEntry* entry, const char* templateName)
    {
        const std::string key = Key(entry, templateName);
        if (auto defined = m_defined.find(key); defined != m_defined.end())
            return defined->second.controls ? defined->second : SSubtree{1, 1};
        const SGuiTemplate* made = FindTemplate(entry, templateName);
        if (!made)
            return {1, 1};
        auto copied = m_copied.find(made->control);
        if (copied == m_copied.end())
            copied = m_copied.emplace(made->control, Copied(made->control)).first;
        return copied->second;
    }

    // A template made by an earlier file, as its clone copies it: the
    // children marked not to be cloned stay behind.
    static SSubtree Copied(const CGuiControl* control)
    {
        SSubtree copy{1, 1};
        for (const CGuiControl* child = control->firstChild; child; child = child->nextSibling) {
            if (child->flags & GUI_NO_CLONE)
                continue;
            const SSubtree below = Copied(child);
            copy.controls = SaturatingSum(copy.controls, below.controls);
            copy.height = std::max(copy.height, below.height + 1);
        }
        return copy;
    }

    SFileMeasure m_measure;
    bool m_hasTooltipBox = Globals().gui && Globals().gui->TooltipBox();
    std::map<std::string, SSubtree> m_defined;
    std::map<const CGuiControl*, SSubtree> m_copied;
    std::map<const SGuiClassEntry*, int32_t> m_counters;
};

} // namespace

SFileMeasure MeasureDescription(IConfigNode* document)
{
    return CMeasure().Document(document);
}

} // namespace kv::gui
