/*
 * Turns a parsed description document into controls, templates, fonts and textures.
 * LoadDescriptionFile hands the top-level nodes to DispatchSections, whose tables lead from
 * section to handler; control elements end up in CreateLevel, which recurses through their
 * children. Templates from the classes section go into the static class table and are cloned by
 * controls that name them, so a template must be read before its use. A CFileBuild is current
 * during the whole outermost load; the node loops stop once it refuses the file, and the outermost
 * call then undoes the work.
 */
#include "plugins/gui/gui_description.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IScriptEngine.h"
#include "kv/IStream.h"
#include "kv/Ref.h"
#include "kv/Types.h"
#include "plugins/gui/gui_control.h"
#include "plugins/gui/gui_file_build.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_resources.h"
#include "plugins/gui/gui_static.h"
#include "plugins/gui/gui_system.h"

namespace kv::gui {
namespace {

constexpr uint32_t CONTROL_FLAGS = GUI_VISIBLE | GUI_CHILD | GUI_PARENT_COLOR | 0x80 | GUI_SIMPLE;

CGuiControl* NewStatic()
{
    return CGuiStatic::New();
}

// The entries are changed at run time: templates and name counters left by one file are still
// there for the next, until ResetClassTable or an undone build takes them back.
SGuiClassEntry s_classes[] = {
    {"static", NewStatic, "CGuiStatic", FourCC("stat"), nullptr, 0, {}},
    {nullptr, nullptr, nullptr, 0, nullptr, 0, {}},
};

void RunScript(IConfigNode* node)
{
    if (IScriptEngine* engine = Globals().scriptEngine.Get())
        engine->Execute(node->GetText(), -1);
}

CGuiControl* CreateLevel(IConfigNode* node, CGuiControl* parent, bool templateMode);

// The children of a control just made fitted to it.
void LayOut(CGuiControl* parent)
{
    if (parent->autoSize == 0)
        parent->LayoutChildren(parent->width, parent->height);
    else
        parent->ApplyAutoSize(parent->autoSize);
}

int32_t OnLua(IConfigNode* node, void*, void*)
{
    if (Globals().scriptEngine)
        RunScript(node);
    else
        GuiLog("Process instruction could not be executed, script engine was not loaded.");
    return 0;
}

// Declared ahead because the tables name the handlers, while OnGui and OnResources in turn name
// the tables.
int32_t OnGui(IConfigNode* node, void*, void* user);
int32_t OnResources(IConfigNode* node, void*, void* user);
int32_t OnClasses(IConfigNode* node, void*, void*);
int32_t OnTooltips(IConfigNode* node, void*, void*);
int32_t OnControls(IConfigNode* node, void*, void* user);
int32_t OnFont(IConfigNode* node, void*, void*);
int32_t OnCursor(IConfigNode*, void*, void*);
int32_t OnTexture(IConfigNode* node, void*, void*);

const SSectionEntry kTopTable[] = {
    {"lua", SECTION_INSTRUCTION, OnLua, nullptr},
    {"gui", SECTION_ELEMENT, OnGui, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// The first matching entry wins, so the empty name must stay last: placed earlier it would take
// the resources, classes and tooltips elements as controls.
const SSectionEntry kGuiTable[] = {
    {"resources", SECTION_ELEMENT, OnResources, nullptr},
    {"classes", SECTION_ELEMENT, OnClasses, nullptr},
    {"tooltips", SECTION_ELEMENT, OnTooltips, nullptr},
    {"", SECTION_ELEMENT, OnControls, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

const SSectionEntry kResourcesTable[] = {
    {"font", SECTION_ELEMENT, OnFont, nullptr},
    {"cursor", SECTION_ELEMENT, OnCursor, nullptr},
    {"texture", SECTION_ELEMENT, OnTexture, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

int32_t DispatchChildren(IConfigNode* node, const SSectionEntry* table, void* user)
{
    if (const CRef<IConfigNode> first{node->FirstChild(nullptr)})
        DispatchSections(first.Get(), table, user);
    // The nested result is dropped: the 1 from OnControls ends the walk of this level, and the
    // siblings of the node itself are still dispatched.
    return 0;
}

int32_t OnGui(IConfigNode* node, void*, void* user)
{
    return DispatchChildren(node, kGuiTable, user);
}

int32_t OnResources(IConfigNode* node, void*, void* user)
{
    return DispatchChildren(node, kResourcesTable, user);
}

int32_t OnClasses(IConfigNode* node, void*, void*)
{
    // Template mode without a parent makes each control of this level a template in its class
    // entry instead of a child of the desktop.
    if (const CRef<IConfigNode> first{node->FirstChild(nullptr)})
        CreateControlsFromNode(first.Get(), nullptr, true);
    return 0;
}

int32_t OnTooltips(IConfigNode* node, void*, void*)
{
    CGuiSystem* gui = Globals().gui;
    return gui ? gui->ReadTooltipsSection(node) : 0;
}

// The first control element: it and every sibling after it are controls.
int32_t OnControls(IConfigNode* node, void*, void* user)
{
    CreateControlsFromNode(node, static_cast<CGuiControl*>(user), false);
    // CreateLevel has already walked the siblings, so the dispatch must end: with controls A, B
    // and C, returning 0 would build C three times. It also means that a resources or classes
    // element placed after the first control is not dispatched as a section.
    return 1;
}

int32_t OnFont(IConfigNode* node, void*, void*)
{
    return ReadFontSection(node);
}

int32_t OnCursor(IConfigNode*, void*, void*)
{
    return 0;
}

int32_t OnTexture(IConfigNode* node, void*, void*)
{
    return ReadTextureSection(node);
}

} // namespace

SGuiClassEntry* ClassTable()
{
    return s_classes;
}

SGuiClassEntry* ClassNamed(const char* name)
{
    // CreateLevel passes a node's name unchecked, so a null name has to be accepted here and finds
    // nothing.
    for (SGuiClassEntry* entry = s_classes; entry->name; ++entry)
        if (name && std::strcmp(entry->name, name) == 0)
            return entry;
    return nullptr;
}

SGuiClassEntry* ClassOfCode(uint32_t classCode)
{
    for (SGuiClassEntry* entry = s_classes; entry->name; ++entry)
        if (entry->classCode == classCode)
            return entry;
    return nullptr;
}

namespace {

const char* TemplateName(const SGuiTemplate* item)
{
    return item->control->name ? item->control->name : "";
}

} // namespace

SGuiTemplate* FindTemplate(const SGuiClassEntry* entry, const char* templateName)
{
    const auto found = entry->templatesByName.find(templateName ? templateName : "");
    // back() needs a non-empty list; DropTemplatesUntil keeps that true by erasing a name together
    // with its last template.
    return found == entry->templatesByName.end() ? nullptr : found->second.back();
}

void AddTemplate(SGuiClassEntry* entry, CGuiControl* control)
{
    auto* item = static_cast<SGuiTemplate*>(ModuleMemory()->Alloc(sizeof(SGuiTemplate)));
    if (!item)
        return;
    *item = SGuiTemplate{nullptr, entry->templates, control};
    if (entry->templates)
        entry->templates->previous = item;
    entry->templates = item;
    // The key is taken from the control's name here and again when the template is dropped, so the
    // name must not change while the template is listed.
    entry->templatesByName[TemplateName(item)].push_back(item);
}

bool NameIs(IConfigNode* node, const char* name)
{
    const char* own = node->GetName();
    return own && std::strcmp(own, name) == 0;
}

// With templates C, B, A from newest to oldest and A kept, C and B are destroyed. A kept pointer
// that is no longer in the list is never met, and the whole list goes.
void DropTemplatesUntil(SGuiClassEntry* entry, const SGuiTemplate* kept)
{
    while (entry->templates && entry->templates != kept) {
        SGuiTemplate* item = entry->templates;
        entry->templates = item->next;
        if (entry->templates)
            entry->templates->previous = nullptr;
        // Looked up while the control still exists, because the key is read from its name.
        if (const auto named = entry->templatesByName.find(TemplateName(item));
            named != entry->templatesByName.end()) {
            named->second.pop_back();
            if (named->second.empty())
                entry->templatesByName.erase(named);
        }
        delete item->control;
        ModuleMemory()->Free(item);
    }
}

void ResetClassTable()
{
    for (SGuiClassEntry* entry = s_classes; entry->name; ++entry) {
        DropTemplatesUntil(entry, nullptr);
        entry->counter = 0;
    }
}

int32_t DispatchSections(IConfigNode* first, const SSectionEntry* table, void* user)
{
    const CFileBuild* build = CFileBuild::Current();
    for (CRef<IConfigNode> node = CRef<IConfigNode>::Share(first); node;) {
        CRef<IConfigNode> next(node->NextSibling(nullptr));
        for (const SSectionEntry* entry = table; entry->name; ++entry) {
            if (entry->kind != node->GetType() || (entry->name[0] && !NameIs(node.Get(), entry->name)))
                continue;
            if (const int32_t result = entry->handler(node.Get(), entry->data, user))
                return result;
            // One entry per node: without the break, a resources element would go on to match the
            // empty name too.
            break;
        }
        // A refused file is read no further, at any level.
        if (build && build->Refused())
            return 0;
        node = std::move(next);
    }
    return 0;
}

CGuiControl* CreateControlOfClass(uint32_t flags, uint32_t classCode, CGuiControl* parent, const char* templateName,
                                  const char* name)
{
    SGuiClassEntry* entry = ClassOfCode(classCode);
    if (!entry)
        return nullptr;
    // An automatic name is drawn once, even when a failed clone falls back
    // to a new control.
    char automatic[32];
    const char* chosen = name && name[0] ? name : nullptr;
    // With the counter of "static" at 4, this gives "static5" and leaves the counter at 5. It runs
    // only when a name is needed, so a factory that returns null uses up no number.
    const auto nameOrNext = [&]() -> const char* {
        if (!chosen) {
            std::snprintf(automatic, sizeof(automatic), "%s%d", entry->name, ++entry->counter);
            chosen = automatic;
        }
        return chosen;
    };
    if (templateName && templateName[0]) {
        if (SGuiTemplate* found = FindTemplate(entry, templateName)) {
            // The flags are not passed to a clone; they reach only a control made by the factory.
            if (CGuiControl* clone = found->control->Clone(parent, nameOrNext()))
                return clone;
        } else {
            GuiLog("GUI: No template \"%s\" of class \"%s\"; a plain control is made", templateName, entry->name);
        }
    }
    CGuiControl* control = entry->factory();
    if (!control)
        return nullptr;
    control->Create(parent, nameOrNext(), flags);
    return control;
}

CGuiControl* CreateControlsFromNode(IConfigNode* node, CGuiControl* parent, bool templateMode)
{
    return node ? CreateLevel(node, parent, templateMode) : nullptr;
}

namespace {

// Builds one level of siblings in document order, so a script between two controls runs after the
// first is built and before the second. Each control gets its properties, then its parent and
// onCreate call, and only then the children its node describes; onCreate therefore runs before
// those children exist.
CGuiControl* CreateLevel(IConfigNode* first, CGuiControl* parent, bool templateMode)
{
    CGuiControl* result = nullptr;
    CFileBuild* build = CFileBuild::Current();
    // Asked anew at each step, because a control, a nested level or a script may have passed a
    // budget since the last check.
    const auto refused = [build] { return build && build->Refused(); };
    for (CRef<IConfigNode> node = CRef<IConfigNode>::Share(first); node && !refused();) {
        CRef<IConfigNode> next(node->NextSibling(nullptr));
        if (node->GetType() == SECTION_INSTRUCTION) {
            if (NameIs(node.Get(), "lua"))
                RunScript(node.Get());
        } else if (SGuiClassEntry* entry = ClassNamed(node->GetName())) {
            // An empty class name means no template, and an empty name asks CreateControlOfClass
            // for an automatic one.
            char templateName[257] = "", name[257] = "";
            ReadTextAttribute(node.Get(), "Class", templateName, sizeof(templateName));
            ReadTextAttribute(node.Get(), "Name", name, sizeof(name));
            const uint32_t flags = templateMode ? CONTROL_FLAGS | GUI_TEMPLATE : CONTROL_FLAGS;
            CGuiControl* control = CreateControlOfClass(flags, entry->classCode, parent, templateName, name);
            // A non-zero result rejects the control: it is deleted, its child nodes are not read,
            // and the level goes on with the next sibling.
            if (control && control->ReadProperties(node.Get()) != 0) {
                delete control;
                control = nullptr;
            } else if (control) {
                if (parent)
                    control->SetParent(parent);
                IScriptEngine* engine = Globals().scriptEngine.Get();
                if (!templateMode && control->onCreate && engine)
                    engine->CallFunction(control->onCreate, "o", control->scriptHandle);
                // Only the outermost control of a template is listed; nested ones hang under it.
                // It is listed before its children are read, so that if one of them gets the file
                // refused, Undo finds the template in the table and removes it.
                if (templateMode && !parent)
                    AddTemplate(entry, control);
                if (const CRef<IConfigNode> child{refused() ? nullptr : node->FirstChild(nullptr)})
                    CreateLevel(child.Get(), control, templateMode);
            }
            result = control;
        } else if (node->GetType() == SECTION_ELEMENT) {
            GuiLog("GUI: Element \"%s\" names no control class and is skipped", node->GetName());
        }
        node = std::move(next);
    }
    // Nested levels have returned by now, so the children's own contents are laid out before the
    // children are fitted to this parent. A refused file skips the work, since its controls are
    // about to be destroyed.
    if (parent && !refused()) {
        // The desktop holds every control of the earlier files and of each
        // top-level element: it is laid out once, when the file is read.
        if (build && (parent->flags & GUI_ROOT))
            build->LayOutDesktopLater();
        else
            LayOut(parent);
    }
    return result;
}

} // namespace

namespace {

// The document's sections built under the desktop, then the desktop laid
// out when a level of the file made children of it.
void ReadDocument(IConfigNode* document, CGuiSystem& gui, CFileBuild& build)
{
    if (const CRef<IConfigNode> first{document->FirstChild(nullptr)})
        DispatchSections(first.Get(), kTopTable, gui.Desktop());
    // A nested file shares the outer build, so the desktop is laid out at the end of that file
    // too, and again later if another level under the desktop ends after it.
    if (!build.Refused() && build.TakeDesktopLayout())
        LayOut(gui.Desktop());
}

} // namespace

int32_t LoadDescriptionFile(const char* fileName)
{
    if (!fileName)
        return 2;
    CGuiSystem* gui = Globals().gui;
    // Controls need the desktop Init makes.
    if (!gui || !gui->Desktop())
        return 0;
    // A file that a script loads while another file is read is part of that
    // file: it counts against the outermost file's budgets and is taken back
    // with it.
    CFileBuild* outer = CFileBuild::Current();
    if (outer && outer->Refused())
        return 0;
    if (outer) {
        // Asked before the file is opened, so a name that cannot be opened still uses up one of
        // the loads.
        const LoadRefusal refusal = outer->AskToLoad();
        if (refusal != LoadRefusal::NONE) {
            if (!outer->FirstRefusedFor(refusal))
                return 0;
            if (refusal == LoadRefusal::TOO_DEEP)
                GuiLog("GUI: \"%s\" would nest description files more than %d deep; it is not loaded", fileName,
                       MAX_FILE_NESTING);
            else
                GuiLog("GUI: \"%s\" would pass the %u loads the scripts of one description file may ask for; it "
                       "and later loads are not loaded",
                       fileName, MAX_FILE_LOADS);
            return 0;
        }
    }
    // Declared outside the block so that the document outlives the stream, whose reference is
    // given up before any section is read or script run.
    CRef<IConfigNode> document;
    {
        const CRef<IStream> stream(gui->FileSystem()->OpenFile(fileName, OPEN_READ, 0, CACHE_CLONE));
        if (!stream)
            return 0;
        document.Reset(gui->Config()->Parse(stream.Get()));
    }
    if (!document)
        return 0;
    if (outer) {
        // The depth is raised only around the nested read, so two files loaded one after the other
        // by the outermost file are both read at depth 2. A refusal inside stays recorded in the
        // outer build, and the outermost call undoes everything.
        outer->EnterFile();
        ReadDocument(document.Get(), *gui, *outer);
        outer->LeaveFile();
        return 0;
    }
    CFileBuild build(*gui);
    ReadDocument(document.Get(), *gui, build);
    if (build.Refused()) {
        // Undo comes before the messages because it clears the build's deferred log lines and ends
        // its time as the current build. It leaves the refusal reason in place for the switch.
        build.Undo();
        switch (build.Refusal()) {
        case FileRefusal::TOO_DEEP:
            GuiLog("GUI: \"%s\" nests its elements deeper than the limit; nothing is built", fileName);
            break;
        case FileRefusal::TOO_MANY_CONTROLS:
            GuiLog("GUI: \"%s\" would make more than %llu controls; nothing is built", fileName,
                   static_cast<unsigned long long>(MAX_FILE_CONTROLS));
            break;
        case FileRefusal::TOO_MANY_IMAGES:
            GuiLog("GUI: \"%s\" would make more than %llu image entries; nothing is built", fileName,
                   static_cast<unsigned long long>(MAX_FILE_IMAGES));
            break;
        // TOO_MUCH_FONT is the one reason left, as NONE cannot get here.
        default:
            GuiLog("GUI: \"%s\" would build more than %llu bytes of fonts; nothing is built", fileName,
                   static_cast<unsigned long long>(MAX_FILE_FONT_BYTES));
            break;
        }
    }
    return 0;
}

} // namespace kv::gui
