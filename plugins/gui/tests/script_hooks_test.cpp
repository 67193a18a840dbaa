// The script hooks and bindings with a test script engine: registration and
// binding at Init, controls and resource entries bound as they are made,
// OnCreate run for controls of a description file, "lua" instructions and
// the pending text executed, the engine released at shutdown, and the
// methods and properties a script calls through the registered tables.

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/draw2d/font.h"
#include "kv/IScriptEngine.h"
#include "plugins/gui/gui_file_build.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_image.h"
#include "plugins/gui/gui_resources.h"
#include "plugins/gui/gui_script.h"
#include "plugins/gui/gui_static.h"
#include "plugins/gui/tests/gui_fixture.h"

namespace kv::gui::testing {
namespace {

// One argument or result of a script call.
struct SValue {
    enum Kind { NONE, INT, FLOAT, STRING, OBJECT } kind = NONE;
    int64_t i = 0;
    float f = 0.0f;
    std::string s;
    CScriptObject* object = nullptr;
    std::string tag; // of the object

    // The factories fill only the member that belongs to the kind, so a reader has to check kind
    // before it uses a value.
    static SValue Int(int64_t v)
    {
        SValue value;
        value.kind = INT, value.i = v;
        return value;
    }
    static SValue Float(float v)
    {
        SValue value;
        value.kind = FLOAT, value.f = v;
        return value;
    }
    static SValue String(const char* v)
    {
        SValue value;
        value.kind = STRING, value.s = v;
        return value;
    }
};

// Hands the arguments out strictly by type, as a typed script engine would.
struct CTestCall final : IScriptCall {
    std::vector<SValue> arguments;
    SValue result;

    // Gives null for an index out of range and also for a value of another kind. Nothing is
    // converted: an INT read through GetFloat yields the caller's default, so a property that asks
    // for the wrong type fails its test.
    const SValue* At(int32_t index, SValue::Kind kind) const
    {
        if (index < 0 || size_t(index) >= arguments.size() || arguments[size_t(index)].kind != kind)
            return nullptr;
        return &arguments[size_t(index)];
    }
    int32_t ArgumentCount() override { return int32_t(arguments.size()); }
    int64_t GetInt(int32_t index, int64_t defaultValue) override
    {
        const SValue* v = At(index, SValue::INT);
        return v ? v->i : defaultValue;
    }
    float GetFloat(int32_t index, float defaultValue) override
    {
        const SValue* v = At(index, SValue::FLOAT);
        return v ? v->f : defaultValue;
    }
    const char* GetString(int32_t index, const char* defaultValue) override
    {
        const SValue* v = At(index, SValue::STRING);
        return v ? v->s.c_str() : defaultValue;
    }
    // The tag must match as well as the kind. A control passed where a font entry is wanted comes
    // out as null, just like a missing argument.
    CScriptObject* GetObject(int32_t index, const char* typeTag) override
    {
        const SValue* v = At(index, SValue::OBJECT);
        return v && v->tag == typeTag ? v->object : nullptr;
    }
    void SetInt(int64_t value) override { result = SValue::Int(value); }
    void SetFloat(float value) override { result = SValue::Float(value); }
    // A null text leaves a result of kind NONE, which a test can tell from an empty string.
    void SetString(const char* value) override { result = value ? SValue::String(value) : SValue{}; }
    void SetObject(CScriptObject* object) override
    {
        // Clearing first means a null object leaves kind NONE and nothing from an earlier result.
        result = SValue{};
        if (object)
            result.kind = SValue::OBJECT, result.object = object;
    }
};

// Records every call the module makes and keeps what it registered and
// bound, so that tests call methods and properties as a script would.
struct SRecordingScriptEngine final : IScriptEngine {
    // The object pointer is borrowed and no reference is taken. An entry stays in the map after
    // its object is gone, so tests use only instances that are still alive.
    struct SBinding {
        CScriptObject* object;
        std::string className, typeTag;
    };
    // The tables stay the module's own and are kept by pointer. They end at an entry whose name is
    // null, which is where the loops below stop.
    struct SClass {
        const SScriptMethod* methods;
        const SScriptProperty* properties;
    };
    std::vector<std::string> calls;
    // What running a text does besides being recorded; nothing when empty.
    std::function<void(const std::string& text)> onExecute;
    std::map<std::string, SClass> classes;
    std::map<std::string, SBinding> objects; // by instance name
    // The one reference is the test's own. Release never deletes, because the engine is a member
    // of the fixture, so the count can still be read after the GUI has let go.
    int32_t references = 1;
    int32_t nextHandle = 1;

    int32_t AddRef() override { return ++references; }
    int32_t Release() override
    {
        calls.push_back("Release");
        return --references;
    }
    void* QueryInterface(uint32_t) override { return nullptr; }
    int32_t RegisterClass(const char* className, const char*, const SScriptMethod* methods,
                          const SScriptProperty* properties, const SScriptConstant*, uint32_t* classHandle) override
    {
        calls.push_back(std::string("RegisterClass ") + className);
        classes[className] = SClass{methods, properties};
        *classHandle = 1;
        return 0;
    }
    int32_t BindObject(CScriptObject* object, const char* className, CScriptObject*, const char* typeTag,
                       const char* instanceName, int32_t* scriptHandle) override
    {
        // The call is logged with class, tag and instance name in this order, and the tests
        // compare whole lines. Binding a name again replaces its entry, so a restarted GUI is
        // reached under the same name.
        calls.push_back(std::string("BindObject ") + className + " " + typeTag + " " + instanceName);
        objects[instanceName] = SBinding{object, className, typeTag};
        *scriptHandle = nextHandle++;
        return 0;
    }
    // The text is recorded before onExecute runs, and onExecute runs inside this call. A script
    // that loads a file therefore does so while the file holding it is still being read.
    int32_t Execute(const char* text, int32_t length) override
    {
        calls.push_back(std::string("Execute ") + text + " " + std::to_string(length));
        if (onExecute)
            onExecute(text);
        return 0;
    }
    // Only records the call. The handle is the last word of the line, so a test that does not know
    // it compares the beginning.
    int32_t CallFunction(const char* function, const char* signature, int32_t handle) override
    {
        calls.push_back(std::string("CallFunction ") + function + " " + signature + " " + std::to_string(handle));
        return 0;
    }

    // A bound object as an argument.
    SValue Object(const std::string& instance) const
    {
        // A name that was never bound makes at() throw, which ends the test as a failure instead
        // of passing a null object on.
        const SBinding& b = objects.at(instance);
        SValue v;
        v.kind = SValue::OBJECT, v.object = b.object, v.tag = b.typeTag;
        return v;
    }
    // The property table the object's class was registered with, or the
    // module's own description of a class it does not register.
    const SScriptProperty* Properties(const SBinding& b) const
    {
        auto found = classes.find(b.className);
        if (found != classes.end())
            return found->second.properties;
        const SScriptClass* description = FindScriptClass(b.className.c_str());
        return description ? description->properties : nullptr;
    }
    // Walks the registered method table by name and calls the entry on the bound object, as a
    // script would. The method must return 0. An unknown name is reported as a failure and gives a
    // result of kind NONE. The class must have been registered, since at() throws otherwise.
    SValue Call(const std::string& instance, const std::string& method, std::vector<SValue> arguments = {})
    {
        const SBinding& b = objects.at(instance);
        CTestCall call;
        call.arguments = std::move(arguments);
        for (const SScriptMethod* m = classes.at(b.className).methods; m && m->name; ++m)
            if (method == m->name) {
                EXPECT_EQ(m->call(b.object, &call), 0);
                return call.result;
            }
        ADD_FAILURE() << "no method " << method << " of " << b.className;
        return {};
    }
    // Gives null for an unknown property. A property that is found may still lack its get or set
    // function, so Get and Set check both.
    const SScriptProperty* Property(const std::string& instance, const std::string& property)
    {
        for (const SScriptProperty* p = Properties(objects.at(instance)); p && p->name; ++p)
            if (property == p->name)
                return p;
        return nullptr;
    }
    SValue Get(const std::string& instance, const std::string& property)
    {
        const SScriptProperty* p = Property(instance, property);
        CTestCall call;
        if (!p || !p->get) {
            ADD_FAILURE() << property << " of " << instance << " cannot be read";
            return {};
        }
        EXPECT_EQ(p->get(objects.at(instance).object, &call), 0);
        return call.result;
    }
    // Hands the value over as argument 0 and expects 0 back. A value the property refuses, such as
    // an object of another tag, is no error here; tests look at the control afterwards to see
    // whether it changed.
    void Set(const std::string& instance, const std::string& property, SValue value)
    {
        const SScriptProperty* p = Property(instance, property);
        if (!p || !p->set) {
            ADD_FAILURE() << property << " of " << instance << " cannot be written";
            return;
        }
        CTestCall call;
        call.arguments.push_back(std::move(value));
        EXPECT_EQ(p->set(objects.at(instance).object, &call), 0);
    }
};

// Compares whole lines and ignores their order, so it shows that a call was made but not when.
bool Has(const std::vector<std::string>& calls, const std::string& call)
{
    for (const std::string& c : calls)
        if (c == call)
            return true;
    return false;
}

// The instruction before the root and the one inside a control show that both places run. The
// template in the classes section has an OnCreate that must not run, while the label's must. With
// the 32 x 64 strip texture, 4 frames and 2 parts give cells of 16 x 16.
const char* const kHooksFile = R"gui(<?lua start() ?>
<gui>
  <resources>
    <font Name="fntHook" Size="10"/>
    <texture Name="imgHook" Mode="Frame" Src="a.png"/>
    <texture Name="imgStrip" Src="strip.png" Frames="4" Parts="2"/>
  </resources>
  <classes><static Name="tpl" OnCreate="never()"/></classes>
  <static Name="label" Left="10" Top="20" Width="100" Height="30" OnCreate="made()"><?lua inner() ?>
    <static Name="inner" Width="10" Height="10"/>
  </static>
  <static Name="other" Width="40" Height="40"/>
</gui>)gui";

struct ScriptHooksTest : GuiFixture {
    SRecordingScriptEngine engine;

    // The added reference belongs to the caller. The shutdown test counts on it: after ReleaseGui
    // the count must be back at 1.
    IScriptEngine* ScriptEngine() override
    {
        engine.AddRef();
        return &engine;
    }
    void SetUp() override
    {
        // The base SetUp starts the GUI with this engine, so the registrations and the bindings of
        // the system and the desktop are already recorded when a test body begins.
        GuiFixture::SetUp();
        textures.Add("a.png", 4, 4);
        textures.Add("strip.png", 32, 64);
        system.fileSystem.AddText("hooks.gui", kHooksFile);
    }
    bool Logged(const std::string& line) const
    {
        return std::find(system.log.begin(), system.log.end(), line) != system.log.end();
    }
    template <class T = CGuiControl>
    T* Bound(const std::string& instance)
    {
        // The casts are unchecked. The instance must be a control, and really of type T; a font or
        // image entry must not be fetched this way.
        return static_cast<T*>(static_cast<CGuiControl*>(engine.objects.at(instance).object));
    }
};

TEST_F(ScriptHooksTest, EachHookReachesTheScriptEngineWithWhatItIsGiven)
{
    for (const char* call : {"RegisterClass CGuiSystem", "RegisterClass SFontCache", "RegisterClass SGuiFrameImage",
                             "RegisterClass CGuiStatic", "BindObject CGuiSystem IGUI GUI",
                             "BindObject CGuiDesktop ThisIsAGuiControl desktop"})
        EXPECT_TRUE(Has(engine.calls, call)) << call;

    // Clearing here keeps the calls made at Init from satisfying the checks on the file.
    engine.calls.clear();
    EXPECT_EQ(gui->LoadFile("hooks.gui"), 0);
    // The length -1 goes with the text of an instruction in a file, whereas pending text is run
    // with its real length. The blank before the closing mark of the instruction stays in the
    // text, hence two spaces before -1.
    const std::vector<std::string> expected = {
        "Execute start()  -1",
        "BindObject SFontCache GuiFontRes fntHook",
        "BindObject SGuiFrameImage GuiImageRes imgHook",
        "BindObject CGuiStatic ThisIsAGuiControl tpl",
        "BindObject CGuiStatic ThisIsAGuiControl label",
        "Execute inner()  -1",
    };
    for (const std::string& call : expected)
        EXPECT_TRUE(Has(engine.calls, call)) << call;
    // OnCreate runs for the control, not for the template.
    bool labelCalled = false;
    for (const std::string& call : engine.calls) {
        EXPECT_EQ(call.find("never()"), std::string::npos) << call;
        // rfind with position 0 tests for a prefix only, because the handle at the end depends on
        // how many objects were bound before.
        labelCalled = labelCalled || call.rfind("CallFunction made() o ", 0) == 0;
    }
    EXPECT_TRUE(labelCalled);

    engine.calls.clear();
    ReleaseGui();
    EXPECT_TRUE(Has(engine.calls, "Release"));
    // The GUI must both drop its global pointer and give its reference back; either check alone
    // would miss half of the release.
    EXPECT_EQ(Globals().scriptEngine.Get(), nullptr);
    EXPECT_EQ(engine.references, 1);
}

TEST_F(ScriptHooksTest, RegisteredClassesCarryTheirMethodsAndProperties)
{
    const struct {
        const char* className;
        std::vector<std::string> methods, properties;
    } cases[] = {
        {"CGuiSystem", {"rgb", "CreateControl", "LoadFile"}, {"ShowStats"}},
        {"CGuiStatic",
         {},
         {"Parent", "Width", "Height", "Left", "Top", "Visible", "Enabled", "Alpha", "Text", "TextColor", "Font"}},
        {"SFontCache", {}, {}},
        {"SGuiFrameImage", {}, {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(engine.classes.count(c.className), 1u) << c.className;
        std::vector<std::string> methods, properties;
        for (const SScriptMethod* m = engine.classes[c.className].methods; m && m->name; ++m)
            methods.push_back(m->name);
        for (const SScriptProperty* p = engine.classes[c.className].properties; p && p->name; ++p)
            properties.push_back(p->name);
        // Vectors are compared, so the order of a table counts too: adding, removing or moving an
        // entry means changing the list above.
        EXPECT_EQ(methods, c.methods) << c.className;
        EXPECT_EQ(properties, c.properties) << c.className;
    }
    // Described, not registered: the fading text shares the text's table.
    ASSERT_NE(FindScriptClass("CGuiFadingStatic"), nullptr);
    // Compares the table pointers, so an equal copy of the table would not pass.
    EXPECT_EQ(FindScriptClass("CGuiFadingStatic")->properties, FindScriptClass("CGuiStatic")->properties);
    std::vector<std::string> imageProperties;
    for (const SScriptProperty* p = FindScriptClass("CGuiImage")->properties; p->name; ++p)
        imageProperties.push_back(p->name);
    EXPECT_EQ(imageProperties, (std::vector<std::string>{"Parent", "Width", "Height", "Left", "Top", "Visible",
                                                         "Enabled", "Alpha", "Image", "Autosize"}));
    EXPECT_EQ(FindScriptClass("CGuiButton"), nullptr);
}

TEST_F(ScriptHooksTest, TheSystemsMethodsAndShowStats)
{
    const struct {
        std::vector<SValue> arguments;
        int64_t colour;
    } colours[] = {
        {{SValue::Int(1), SValue::Int(2), SValue::Int(3)}, 0xFF010203},
        {{SValue::Int(255), SValue::Int(255), SValue::Int(255)}, 0xFFFFFFFF},
        {{SValue::Int(256 + 5), SValue::Int(-1), SValue::Int(0)}, 0xFF05FF00}, // each taken as a byte
        {{}, 0xFF000000},
        {{SValue::Int(16)}, 0xFF100000},
    };
    // The result is 0xFF000000 plus red << 16, green << 8 and blue. For 261, -1, 0 the bytes are
    // 05, FF, 00, giving 0xFF05FF00. A missing argument counts as 0, so a lone 16 gives
    // 0xFF100000.
    for (const auto& c : colours) {
        const SValue result = engine.Call("GUI", "rgb", c.arguments);
        EXPECT_EQ(result.kind, SValue::INT);
        EXPECT_EQ(result.i, c.colour);
    }

    // The number of bound objects is taken before both calls, so a control made by either of them
    // would show up as one more binding.
    const size_t bound = engine.objects.size();
    engine.Call("GUI", "CreateControl", {SValue::String("static"), SValue::String("made"), SValue::Int(451)});
    EXPECT_FALSE(Logged("GUI: Could not create control from script, no type given"));
    engine.Call("GUI", "CreateControl");
    EXPECT_TRUE(Logged("GUI: Could not create control from script, no type given"));
    EXPECT_EQ(engine.objects.size(), bound) << "no control is made from a script";
    EXPECT_EQ(Desktop()->firstChild, nullptr);

    // Without an argument nothing is loaded, which the missing label shows. The same call with a
    // name then does load the file.
    engine.Call("GUI", "LoadFile");
    EXPECT_EQ(engine.objects.count("label"), 0u);
    engine.Call("GUI", "LoadFile", {SValue::String("hooks.gui")});
    EXPECT_EQ(engine.objects.count("label"), 1u);

    EXPECT_EQ(engine.Get("GUI", "ShowStats").i, 1) << "set at construction";
    gui->Render(nullptr);
    EXPECT_EQ(engine.Get("GUI", "ShowStats").i, 0) << "cleared by each frame";
    engine.Set("GUI", "ShowStats", SValue::Int(1));
    EXPECT_EQ(engine.Get("GUI", "ShowStats").i, 1);
    engine.Set("GUI", "ShowStats", SValue::Int(2));
    EXPECT_EQ(engine.Get("GUI", "ShowStats").i, 0) << "only 1 switches it on";
}

TEST_F(ScriptHooksTest, ControlPropertiesReadAndWriteThroughTheControl)
{
    ASSERT_EQ(gui->LoadFile("hooks.gui"), 0);
    auto* label = Bound<CGuiStatic>("label");

    EXPECT_EQ(engine.Get("label", "Width").i, 100);
    EXPECT_EQ(engine.Get("label", "Height").i, 30);
    EXPECT_EQ(engine.Get("label", "Left").i, 10);
    EXPECT_EQ(engine.Get("label", "Top").i, 20);
    EXPECT_EQ(engine.Get("label", "Visible").i, 1);
    EXPECT_EQ(engine.Get("label", "Enabled").i, 1);
    // The cast to CScriptObject gives the base pointer that the engine was handed, so both sides
    // compare as the same type.
    EXPECT_EQ(engine.Get("label", "Parent").object, static_cast<CScriptObject*>(Desktop()));

    engine.Set("label", "Width", SValue::Int(120));
    EXPECT_EQ(label->width, 120);
    EXPECT_EQ(label->height, 30) << "the other dimension stays";
    // The low 32 bits of 2 to the 40th are all 0. Narrowed first, the value would arrive as height
    // 0, so the limit has to be applied to the 64-bit value.
    engine.Set("label", "Height", SValue::Int(1LL << 40));
    EXPECT_EQ(label->height, MAX_EXTENT) << "limited as description files are";
    engine.Set("label", "Left", SValue::Int(-5));
    engine.Set("label", "Top", SValue::Int(7));
    EXPECT_EQ(label->left, -5);
    EXPECT_EQ(label->top, 7);
    engine.Set("label", "Visible", SValue::Int(0));
    EXPECT_EQ(label->flags & GUI_VISIBLE, 0u);
    EXPECT_EQ(Bound("inner")->flags & GUI_VISIBLE, GUI_VISIBLE) << "not recursive";
    engine.Set("label", "Enabled", SValue::Int(0));
    EXPECT_EQ(engine.Get("label", "Enabled").i, 0);
    EXPECT_NE(label->flags & GUI_DISABLED, 0u);
    engine.Set("label", "Alpha", SValue::Float(0.25f));
    EXPECT_EQ(engine.Get("label", "Alpha").f, 0.25f);
    EXPECT_EQ(label->alpha, 0.25f);

    engine.Set("label", "Text", SValue::String("Hello"));
    EXPECT_STREQ(label->text, "Hello");
    EXPECT_EQ(engine.Get("label", "Text").s, "Hello");
    engine.Set("label", "TextColor", SValue::Int(0xFF112233));
    EXPECT_EQ(label->textColor, 0xFF112233u);
    // As a 64-bit number the colour is positive. A getter that went through a signed 32-bit value
    // would return a negative number and fail here.
    EXPECT_EQ(engine.Get("label", "TextColor").i, 0xFF112233);

    // The font entry's font, with a reference of the control's own.
    CFont* entryFont = FindFont("fntHook", false)->font.Get();
    ASSERT_NE(entryFont, nullptr);
    // Reads the count without changing it: Release returns what is left after the extra reference
    // is gone.
    auto references = [](CFont* font) {
        font->AddRef();
        return font->Release();
    };
    engine.Set("label", "Font", engine.Object("fntHook"));
    EXPECT_EQ(label->font.Get(), entryFont);
    const int32_t held = references(entryFont);
    // Setting the same font again is the case where the order and balance of references show. One
    // kept too many would raise the count above the value held before.
    engine.Set("label", "Font", engine.Object("fntHook"));
    EXPECT_EQ(references(entryFont), held) << "the old reference is given back as the new one is taken";
    engine.Set("label", "Font", engine.Object("other")); // not a font: ignored
    EXPECT_EQ(label->font.Get(), entryFont);
    EXPECT_EQ(engine.Property("label", "Font")->get, nullptr) << "the font cannot be read back";
}

TEST_F(ScriptHooksTest, ParentsComeOnlyFromControlsOutsideTheControlItself)
{
    ASSERT_EQ(gui->LoadFile("hooks.gui"), 0);
    CGuiControl* label = Bound("label");
    CGuiControl* inner = Bound("inner");
    CGuiControl* other = Bound("other");
    // The cases run in this order on one tree, and each builds on the last. The first puts inner
    // under other, which is what makes the third a cycle: other cannot go under its own child. The
    // last moves inner back under label.
    const struct {
        const char* control;
        SValue parent;
        CGuiControl* expected;
    } cases[] = {
        {"inner", engine.Object("other"), other},    // moves under another control
        {"label", engine.Object("label"), Desktop()}, // itself: refused
        {"other", engine.Object("inner"), Desktop()}, // its own child now: refused
        {"label", engine.Object("fntHook"), Desktop()}, // a font entry: refused
        {"inner", engine.Object("label"), label},
    };
    for (const auto& c : cases) {
        engine.Set(c.control, "Parent", c.parent);
        EXPECT_EQ(Bound(c.control)->parent, c.expected) << c.control;
    }
    // The links are checked from the parents' side as well, since a move has to leave the old
    // parent's child list and enter the new one's.
    EXPECT_EQ(inner->parent, label);
    EXPECT_EQ(label->firstChild, inner);
    EXPECT_EQ(other->firstChild, nullptr);
}

TEST_F(ScriptHooksTest, ImagePropertiesTakeEntriesByNameOrObject)
{
    ASSERT_EQ(gui->LoadFile("hooks.gui"), 0);
    CGuiImage* image = CGuiImage::New();
    // Create is what binds the control to the engine, under the name given here, so it must come
    // before any access through the engine.
    image->Create(Desktop(), "picture", GUI_VISIBLE | GUI_CHILD);
    ASSERT_EQ(engine.objects.count("picture"), 1u);
    EXPECT_EQ(engine.objects.at("picture").className, "CGuiImage");

    engine.Set("picture", "Image", SValue::String("imgStrip"));
    ASSERT_NE(image->image, nullptr);
    EXPECT_STREQ(image->image->name, "imgStrip");
    EXPECT_EQ(engine.Get("picture", "Image").object, static_cast<CScriptObject*>(image->image));
    engine.Set("picture", "Image", engine.Object("imgHook"));
    EXPECT_STREQ(image->image->name, "imgHook");
    // Back to the strip, whose frames and parts differ from the whole texture. The sizes checked
    // below thus tell one cell from the full 32 x 64.
    engine.Set("picture", "Image", SValue::String("imgStrip"));

    EXPECT_EQ(engine.Get("picture", "Autosize").i, 0);
    engine.Set("picture", "Autosize", SValue::Int(AUTO_SIZE_WIDTH | AUTO_SIZE_HEIGHT));
    EXPECT_EQ(image->autoSize, uint32_t(AUTO_SIZE_WIDTH | AUTO_SIZE_HEIGHT));
    EXPECT_EQ(image->width, 16) << "the part width of two parts of 32";
    EXPECT_EQ(image->height, 16) << "the frame height of four frames of 64";
    // The shared properties work on images too.
    engine.Set("picture", "Left", SValue::Int(3));
    EXPECT_EQ(image->left, 3);
}

TEST_F(ScriptHooksTest, PendingScriptTextRunsOnceInTheNextUpdate)
{
    gui->SetPendingScript("go(1)");
    gui->SetPendingScript("go(2)"); // replaces the first
    engine.calls.clear();
    gui->Update();
    // Only the second text runs, once, and 5 is its length in characters. The next Update finds
    // nothing to run.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"Execute go(2) 5"}));
    EXPECT_EQ(gui->PendingScript(), nullptr);
    engine.calls.clear();
    gui->Update();
    EXPECT_TRUE(engine.calls.empty());
    // A text still pending at shutdown is freed with the system (the
    // fixture checks every byte came back).
    gui->SetPendingScript("never()");
}

// Counts the control itself and everything below it, so a desktop without children gives 1.
// Callers subtract an earlier count to get the number of controls added.
uint32_t ControlCount(const CGuiControl* control)
{
    uint32_t count = 1;
    for (const CGuiControl* c = control->firstChild; c; c = c->nextSibling)
        count += ControlCount(c);
    return count;
}

TEST_F(ScriptHooksTest, FilesAScriptLoadsCountAgainstTheOutermostFileNestAtMostEightDeepAndAre256AtMost)
{
    // "load <file>" in a script loads the file through the system's method,
    // while the file holding the script is read. The engine itself stops
    // loading after 4,096 loads, so that a module that does not bound them
    // fails a case at once rather than after millions.
    uint32_t loadsAsked = 0;
    engine.onExecute = [this, &loadsAsked](const std::string& text) {
        std::istringstream words(text);
        std::string verb, file;
        // The count goes up only for a load instruction, and before the load is made. Loads the
        // module refuses are therefore counted as well.
        if (words >> verb >> file && verb == "load" && ++loadsAsked <= 4096)
            engine.Call("GUI", "LoadFile", {SValue::String(file.c_str())});
    };
    // Builds a file of count equal elements. The load comes after them, inside the root, so the
    // outer file's controls have already been read when the nested file starts. A null load gives
    // a file without a script.
    const auto file = [](const std::string& element, int count, const char* load) {
        std::string text = "<gui>";
        for (int i = 0; i < count; ++i)
            text += element;
        if (load)
            text += std::string("<?lua load ") + load + " ?>";
        return text + "</gui>";
    };
    const std::string control = "<static/>";
    // The range of numbers gives each entry its own name. Outer and inner file use ranges that do
    // not overlap, so no entry redefines another and all of them count.
    const auto images = [](int first, int count, const char* load) {
        std::string text = "<gui><resources>";
        for (int i = first; i < first + count; ++i)
            text += "<texture Name=\"img" + std::to_string(i) + "\"/>";
        text += "</resources></gui>";
        // Instructions run at the top and among controls.
        if (load)
            text += std::string("<?lua load ") + load + " ?>";
        return text;
    };
    // At 2 MiB each, 20 fonts take 40 MiB and fit into the 64 MiB allowed, while the 40 of both
    // files take 80 MiB and do not. Only the sum passes the limit.
    const auto fonts = [](int first, int count, const char* load) {
        // Each of its own size, 40 pixels and more: 2 MiB each.
        std::string text = "<gui><resources>";
        for (int i = first; i < first + count; ++i)
            text += "<font Name=\"f" + std::to_string(i) + "\" Size=\"" + std::to_string(40 + i) + "\"/>";
        text += "</resources></gui>";
        // Instructions run at the top and among controls.
        if (load)
            text += std::string("<?lua load ") + load + " ?>";
        return text;
    };
    const char* nesting = "GUI: \"%s\" would nest description files more than 8 deep; it is not loaded";
    const auto nestingLine = [nesting](const char* name) {
        char line[256];
        std::snprintf(line, sizeof(line), nesting, name);
        return std::string(line);
    };
    // 182 bytes that load themselves 8 times at every level, 8 levels deep:
    // 19 million loads without a bound in breadth. Loads go depth first; of
    // the first 256 asked for, 219 are past the nesting limit, so 37 files
    // are read besides the first, and each of the 38 asks for 8 loads.
    std::string fanOut;
    // Each instruction is 22 characters long and the root element adds 6: 8 * 22 + 6 = 182.
    for (int i = 0; i < 8; ++i)
        fanOut += "<?lua load self.gui ?>";
    fanOut += "<gui/>";
    EXPECT_EQ(fanOut.size(), 182u);
    // A file that loads itself is read at 8 levels, each making one control and asking for one
    // load; the eighth load is refused, so 8 and 8. Two files alternate over the same levels: 4
    // times 1 control and 4 times 2. For the controls, 40000 + 30000 = 70000 passes 65536 although
    // neither file does alone, and then even the outer file's own controls are not built.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, std::string>> files; // the first is loaded
        uint32_t controlsAdded;
        uint32_t loadsAsked;
        std::vector<std::string> log;
    } cases[] = {
        {"a file that loads itself", {{"self.gui", "<?lua load self.gui ?>" + file(control, 1, nullptr)}}, 8, 8,
         {nestingLine("self.gui")}},
        {"two files that load each other",
         {{"a.gui", file(control, 1, "b.gui")}, {"b.gui", file(control, 2, "a.gui")}},
         4 * 1 + 4 * 2,
         8,
         {nestingLine("a.gui")}},
        {"a file that loads itself 8 times a level",
         {{"self.gui", fanOut}},
         0,
         38 * 8,
         {nestingLine("self.gui"), "GUI: \"self.gui\" would pass the 256 loads the scripts of one description file "
                                   "may ask for; it and later loads are not loaded"}},
        {"a nested file within the budgets",
         {{"outer.gui", file(control, 100, "inner.gui")}, {"inner.gui", file(control, 100, nullptr)}},
         200,
         1,
         {}},
        {"controls past the budget together",
         {{"outer.gui", file(control, 40000, "inner.gui")}, {"inner.gui", file(control, 30000, nullptr)}},
         0,
         1,
         {"GUI: \"outer.gui\" would make more than 65536 controls; nothing is built"}},
        {"image entries past the budget together",
         {{"outer.gui", images(0, 40000, "inner.gui")}, {"inner.gui", images(40000, 30000, nullptr)}},
         0,
         1,
         {"GUI: \"outer.gui\" would make more than 65536 image entries; nothing is built"}},
        {"fonts past the budget together",
         {{"outer.gui", fonts(0, 20, "inner.gui")}, {"inner.gui", fonts(20, 20, nullptr)}},
         0,
         1,
         {"GUI: \"outer.gui\" would build more than 67108864 bytes of fonts; nothing is built"}},
        {"past the budget in a file nested three deep",
         {{"outer.gui", file(control, 30000, "middle.gui")},
          {"middle.gui", file(control, 30000, "inner.gui")},
          {"inner.gui", file(control, 10000, nullptr)}},
         0,
         2,
         {"GUI: \"outer.gui\" would make more than 65536 controls; nothing is built"}},
    };
    for (const auto& c : cases) {
        // Each case starts with a new GUI, so controls, entries and fonts of the case before
        // cannot count. The engine lives on, and starting again binds the new system under the
        // name GUI, which the load instruction uses.
        ReleaseGui();
        StartGui();
        for (const auto& [name, text] : c.files)
            system.fileSystem.AddText(name, text);
        // Taken after the texts are added, so that only what LoadFile leaves behind can make a
        // difference.
        const uint32_t used = system.memory.GetUsedMemory();
        const uint32_t before = ControlCount(Desktop());
        system.log.clear();
        loadsAsked = 0;
        // The result is 0 even where nothing is built. The log and the counts tell the cases
        // apart, not the return value.
        EXPECT_EQ(gui->LoadFile(c.files.front().first), 0) << c.name;
        EXPECT_EQ(ControlCount(Desktop()) - before, c.controlsAdded) << c.name;
        EXPECT_EQ(loadsAsked, c.loadsAsked) << c.name;
        EXPECT_EQ(system.log, c.log) << c.name;
        if (c.controlsAdded == 0) {
            EXPECT_EQ(gui->Images(), nullptr) << c.name;
            // An unknown name gives the newest font entry, so getting fntDefault here means that
            // no font of the files has stayed in the list.
            EXPECT_STREQ(FindFont(nullptr, false)->name, "fntDefault") << c.name;
            EXPECT_EQ(system.memory.GetUsedMemory(), used) << c.name;
        }
        // The current build must be closed on every way out, including refused ones, or the next
        // file loaded would count against a finished one.
        EXPECT_EQ(CFileBuild::Current(), nullptr) << c.name;
    }
}

// Does not override ScriptEngine(), so the GUI starts with whatever the fixture gives by default,
// which here is no engine.
struct ScriptlessTest : GuiFixture {};

TEST_F(ScriptlessTest, APendingTextWithoutAScriptEngineIsFreedUnrun)
{
    // The unchanged log size shows that dropping the text without an engine is silent, not
    // reported as an error.
    const size_t logged = system.log.size();
    gui->SetPendingScript("go()");
    gui->Update();
    EXPECT_EQ(gui->PendingScript(), nullptr);
    EXPECT_EQ(system.log.size(), logged);
}

} // namespace
} // namespace kv::gui::testing
