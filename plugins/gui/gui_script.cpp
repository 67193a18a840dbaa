/*
 * Lets a script engine read and drive the GUI. Each function takes its arguments from an
 * IScriptCall, acts on the bound object and puts any result back into the same call, returning 0.
 * The tables near the end pair these functions with the names a script uses, and s_classes joins
 * the tables to class names. RegisterScriptClass finds a class there by name and hands its tables
 * to the engine. Integer and alpha setters of controls pass the current value as the fallback of
 * the read, so a call that yields the fallback asks for what is already there.
 */
#include "plugins/gui/gui_script.h"

#include <cstring>

#include "engine/draw2d/font.h"
#include "kv/GuiImage.h"
#include "kv/IImage.h"
#include "kv/IScriptEngine.h"
#include "kv/ISystem.h"
#include "plugins/gui/gui_control.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_image.h"
#include "plugins/gui/gui_resources.h"
#include "plugins/gui/gui_static.h"
#include "plugins/gui/gui_system.h"

namespace kv::gui {
namespace {

// This cast and the three below are unchecked. What makes them valid is the table a function is
// listed in: its rows may only go to classes that are, or derive from, the type cast to.
CGuiSystem* System(CScriptObject* object)
{
    return static_cast<CGuiSystem*>(object);
}

CGuiControl* Control(CScriptObject* object)
{
    return static_cast<CGuiControl*>(object);
}

CGuiStatic* Static(CScriptObject* object)
{
    return static_cast<CGuiStatic*>(object);
}

CGuiImage* Image(CScriptObject* object)
{
    return static_cast<CGuiImage*>(object);
}

// Takes the class out of a pointer-to-member type, so GetInteger needs only the member. For
// &CGuiStatic::textColor, a uint32_t CGuiStatic::*, Class is CGuiStatic.
template <class>
struct SMemberOf;
template <class T, class V>
struct SMemberOf<V T::*> {
    using Class = T;
};

// The getter of a number kept in a member of the object's class.
template <auto Member>
int32_t GetInteger(CScriptObject* object, IScriptCall* call)
{
    using Class = typename SMemberOf<decltype(Member)>::Class;
    // Widening to 64 bits keeps unsigned members positive: a textColor of 0xFFFFFFFF reaches the
    // script as 4294967295, not -1.
    call->SetInt(int64_t(static_cast<Class*>(object)->*Member));
    return 0;
}

// The system's methods.

int32_t Rgb(CScriptObject*, IScriptCall* call)
{
    // Each component keeps only its low byte, with no clamping: 256 becomes 0 and -1 becomes 255.
    const uint32_t r = uint8_t(call->GetInt(0, 0));
    const uint32_t g = uint8_t(call->GetInt(1, 0));
    const uint32_t b = uint8_t(call->GetInt(2, 0));
    // The alpha byte is always 0xFF. The sum is unsigned, so rgb(255, 128, 0) gives 0xFFFF8000, or
    // 4294934528, and not a negative number.
    call->SetInt(int64_t(0xFF000000u + r * 65536u + g * 256u + b));
    return 0;
}

int32_t CreateControl(CScriptObject*, IScriptCall* call)
{
    const char* type = call->GetString(0, nullptr);
    if (!type || !type[0]) {
        if (ISystem* system = Globals().system)
            system->Log("GUI: Could not create control from script, no type given");
        return 0;
    }
    // The name and flags are read; no control is made from a script.
    (void)call->GetString(1, "");
    (void)call->GetInt(2, 451);
    return 0;
}

int32_t LoadFile(CScriptObject* object, IScriptCall* call)
{
    // A null name loads nothing. The script gets no result either way, so it cannot tell a failed
    // load from here.
    if (const char* name = call->GetString(0, nullptr))
        System(object)->LoadFile(name);
    return 0;
}

int32_t GetShowStats(CScriptObject* object, IScriptCall* call)
{
    call->SetInt(System(object)->ShowStats());
    return 0;
}

int32_t SetShowStats(CScriptObject* object, IScriptCall* call)
{
    // Only exactly 1 turns the stats on; 2 or -1 turns them off, unlike Visible and Enabled, where
    // any nonzero value counts as true.
    System(object)->SetShowStats(call->GetInt(0, 0) == 1 ? 1 : 0);
    return 0;
}

// Properties of every control.

int32_t GetParent(CScriptObject* object, IScriptCall* call)
{
    call->SetObject(Control(object)->parent);
    return 0;
}

// When the call yields no control, the parent stays as it is, so setting Parent to nothing does
// not detach the control.
int32_t SetParent(CScriptObject* object, IScriptCall* call)
{
    CGuiControl* control = Control(object);
    // The static_cast relies on the tag: an object bound under another tag must not come back from
    // this request.
    auto* parent = static_cast<CGuiControl*>(call->GetObject(0, SCRIPT_TAG_CONTROL));
    // A control never goes under itself: the tree would become a loop.
    if (parent && !control->Holds(parent))
        control->SetParent(parent);
    return 0;
}

// The four extent setters change one value and pass its partner unchanged, going through SetSize
// or SetPosition instead of writing the member. LimitExtent is applied to the script's number
// first.
int32_t SetWidth(CScriptObject* object, IScriptCall* call)
{
    CGuiControl* control = Control(object);
    control->SetSize(LimitExtent(call->GetInt(0, control->width)), control->height);
    return 0;
}

int32_t SetHeight(CScriptObject* object, IScriptCall* call)
{
    CGuiControl* control = Control(object);
    control->SetSize(control->width, LimitExtent(call->GetInt(0, control->height)));
    return 0;
}

int32_t SetLeft(CScriptObject* object, IScriptCall* call)
{
    CGuiControl* control = Control(object);
    control->SetPosition(LimitExtent(call->GetInt(0, control->left)), control->top);
    return 0;
}

int32_t SetTop(CScriptObject* object, IScriptCall* call)
{
    CGuiControl* control = Control(object);
    control->SetPosition(control->left, LimitExtent(call->GetInt(0, control->top)));
    return 0;
}

int32_t GetVisible(CScriptObject* object, IScriptCall* call)
{
    call->SetInt((Control(object)->flags & GUI_VISIBLE) ? 1 : 0);
    return 0;
}

int32_t SetVisible(CScriptObject* object, IScriptCall* call)
{
    CGuiControl* control = Control(object);
    // Any nonzero value shows the control. The fallback is the flag turned into 1 or 0, the same
    // form GetVisible reports.
    control->Show(call->GetInt(0, (control->flags & GUI_VISIBLE) ? 1 : 0) != 0, false);
    return 0;
}

int32_t GetEnabled(CScriptObject* object, IScriptCall* call)
{
    // The flag is stored the other way round: GUI_DISABLED set reads as 0, clear reads as 1.
    // SetEnabled inverts its fallback in the same way, so the two must change together.
    call->SetInt((Control(object)->flags & GUI_DISABLED) ? 0 : 1);
    return 0;
}

int32_t SetEnabled(CScriptObject* object, IScriptCall* call)
{
    CGuiControl* control = Control(object);
    control->Enable(call->GetInt(0, (control->flags & GUI_DISABLED) ? 0 : 1) != 0);
    return 0;
}

int32_t GetAlpha(CScriptObject* object, IScriptCall* call)
{
    call->SetFloat(Control(object)->alpha);
    return 0;
}

int32_t SetAlpha(CScriptObject* object, IScriptCall* call)
{
    CGuiControl* control = Control(object);
    control->SetAlpha(call->GetFloat(0, control->alpha));
    return 0;
}

// Properties of text controls.

int32_t GetText(CScriptObject* object, IScriptCall* call)
{
    call->SetString(Static(object)->text);
    return 0;
}

int32_t SetText(CScriptObject* object, IScriptCall* call)
{
    Static(object)->SetText(call->GetString(0, nullptr));
    return 0;
}

int32_t SetTextColor(CScriptObject* object, IScriptCall* call)
{
    CGuiStatic* control = Static(object);
    // Written straight to the member, since Draw reads the colour each time. The cast keeps the
    // low 32 bits, so both -1 and 4294967295 mean 0xFFFFFFFF.
    control->textColor = uint32_t(call->GetInt(0, control->textColor));
    return 0;
}

int32_t SetFont(CScriptObject* object, IScriptCall* call)
{
    auto* entry = static_cast<SFontCache*>(call->GetObject(0, SCRIPT_TAG_FONT));
    if (!entry)
        return 0;
    // CGuiStatic::SetFont takes over a reference, while the entry must keep its own. Share adds
    // one and Detach hands it on without releasing it; passing the entry's pointer directly would
    // leave two owners with one reference.
    Static(object)->SetFont(CRef<CFont>::Share(entry->font.Get()).Detach());
    return 0;
}

// Properties of image controls.

int32_t GetImage(CScriptObject* object, IScriptCall* call)
{
    call->SetObject(Image(object)->image);
    return 0;
}

// Accepts either an image name or an image object. The name is tried first, and the object is read
// only when no image came of it.
int32_t SetImage(CScriptObject* object, IScriptCall* call)
{
    CGuiImage* control = Image(object);
    CGuiSystem* gui = Globals().gui;
    const char* name = call->GetString(0, nullptr);
    if (SGuiImage* found = (gui && name) ? gui->GetImage(name) : nullptr) {
        control->SetImage(found);
        // GetImage's reference; the control took its own.
        found->texture->Release();
        return 0;
    }
    // Reached without a GUI system, without a name, or with a name that GetImage finds nothing
    // for. Whatever the object read gives is set, null included.
    control->SetImage(static_cast<SGuiImage*>(call->GetObject(0, SCRIPT_TAG_IMAGE)));
    return 0;
}

int32_t SetAutosize(CScriptObject* object, IScriptCall* call)
{
    CGuiImage* control = Image(object);
    control->SetAutoSize(uint32_t(call->GetInt(0, control->autoSize)));
    // Tests the stored mode rather than the argument, so the size follows what SetAutoSize left in
    // place. With a nonzero mode and an image, the control at once takes the image's partWidth and
    // frameHeight; otherwise its size is untouched.
    if (control->autoSize != 0 && control->image)
        control->SetSize(control->image->partWidth, control->image->frameHeight);
    return 0;
}

// No row count goes along with a table, so the row of nulls marks its end. New rows go before it,
// here and in the property tables.
const SScriptMethod s_systemMethods[] = {
    {"rgb", Rgb},
    {"CreateControl", CreateControl},
    {"LoadFile", LoadFile},
    {nullptr, nullptr},
};

const SScriptProperty s_systemProperties[] = {
    {"ShowStats", GetShowStats, SetShowStats},
    {nullptr, nullptr, nullptr},
};

// The rows every control class begins with.
#define KV_CONTROL_PROPERTIES                                                                                        \
    {"Parent", GetParent, SetParent},                                                                                \
        {"Width", GetInteger<&CGuiControl::width>, SetWidth},                                                        \
        {"Height", GetInteger<&CGuiControl::height>, SetHeight},                                                     \
        {"Left", GetInteger<&CGuiControl::left>, SetLeft},                                                           \
        {"Top", GetInteger<&CGuiControl::top>, SetTop},                                                              \
        {"Visible", GetVisible, SetVisible},                                                                         \
        {"Enabled", GetEnabled, SetEnabled},                                                                         \
        {"Alpha", GetAlpha, SetAlpha}

// Shared by CGuiStatic and CGuiFadingStatic, so a row added here appears on both and its functions
// must work on a plain CGuiStatic. Font has a null getter: a script can set it but not read it.
const SScriptProperty s_staticProperties[] = {
    KV_CONTROL_PROPERTIES,
    {"Text", GetText, SetText},
    {"TextColor", GetInteger<&CGuiStatic::textColor>, SetTextColor},
    {"Font", nullptr, SetFont},
    {nullptr, nullptr, nullptr},
};

// Autosize reads a member of CGuiControl, but its setter casts to CGuiImage, so that row cannot
// simply move to the rows shared by all controls.
const SScriptProperty s_imageProperties[] = {
    KV_CONTROL_PROPERTIES,
    {"Image", GetImage, SetImage},
    {"Autosize", GetInteger<&CGuiControl::autoSize>, SetAutosize},
    {nullptr, nullptr, nullptr},
};

#undef KV_CONTROL_PROPERTIES

// The names are what FindScriptClass compares, and for the two text controls they equal what
// ScriptClassName returns; renaming one side alone breaks the match. A class with two null tables
// can still be registered, with nothing to call on it.
const SScriptClass s_classes[] = {
    {"CGuiSystem", s_systemMethods, s_systemProperties},
    {"CGuiStatic", nullptr, s_staticProperties},
    {"CGuiFadingStatic", nullptr, s_staticProperties},
    {"CGuiImage", nullptr, s_imageProperties},
    {"CGuiDesktop", nullptr, nullptr},
    {"SGuiImage", nullptr, nullptr},
    {"SGuiFrameImage", nullptr, nullptr},
    {"SFontCache", nullptr, nullptr},
};

} // namespace

// The result points into the static table: it stays valid while the module is loaded and is not to
// be freed.
const SScriptClass* FindScriptClass(const char* name)
{
    if (!name)
        return nullptr;
    for (const SScriptClass& c : s_classes)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

int32_t RegisterScriptClass(IScriptEngine* engine, const char* name)
{
    const SScriptClass* description = FindScriptClass(name);
    // A null engine gives -1 just as an unknown name does.
    if (!engine || !description)
        return -1;
    // The engine writes the class handle here, and it is dropped on return; callers get only the
    // engine's result.
    uint32_t handle = 0;
    return engine->RegisterClass(description->name, nullptr, description->methods, description->properties, nullptr,
                                 &handle);
}

} // namespace kv::gui
