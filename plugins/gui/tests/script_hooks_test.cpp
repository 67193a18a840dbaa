// The script hooks with a test script engine: registration and binding at
// Init, controls and resource entries bound as they are made, OnCreate run
// for controls of a description file, "lua" instructions executed, and the
// engine released at shutdown.

#include <string>
#include <vector>

#include "kv/IScriptEngine.h"
#include "kv/PlugIn.h"
#include "kv/ScreenRect.h"
#include "platform/font/fake/fake_font.h"
#include "plugins/config/config_reader.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/tests/gui_fixture.h"

namespace kv::gui::testing {
namespace {

struct SRecordingScriptEngine final : IScriptEngine {
    std::vector<std::string> calls;
    int32_t references = 1;
    int32_t nextHandle = 1;

    int32_t AddRef() override { return ++references; }
    int32_t Release() override
    {
        calls.push_back("Release");
        return --references;
    }
    void* QueryInterface(uint32_t) override { return nullptr; }
    int32_t RegisterClass(const char* className, const char*, const void*, const void*, const SScriptConstant*,
                          uint32_t* classHandle) override
    {
        calls.push_back(std::string("RegisterClass ") + className);
        *classHandle = 1;
        return 0;
    }
    int32_t BindObject(CScriptObject*, const char* className, CScriptObject*, const char* typeTag,
                       const char* instanceName, int32_t* scriptHandle) override
    {
        calls.push_back(std::string("BindObject ") + className + " " + typeTag + " " + instanceName);
        *scriptHandle = nextHandle++;
        return 0;
    }
    int32_t Execute(const char* text, int32_t length) override
    {
        calls.push_back(std::string("Execute ") + text + " " + std::to_string(length));
        return 0;
    }
    int32_t CallFunction(const char* function, const char* signature, int32_t handle) override
    {
        calls.push_back(std::string("CallFunction ") + function + " " + signature + " " + std::to_string(handle));
        return 0;
    }
};

font::IFontSystem* FixedFonts()
{
    return new font::CFakeFontSystem(8, 12);
}

bool Has(const std::vector<std::string>& calls, const std::string& call)
{
    for (const std::string& c : calls)
        if (c == call)
            return true;
    return false;
}

TEST(GuiScriptHooks, EachHookReachesTheScriptEngineWithWhatItIsGiven)
{
    CClockSystem system;
    CHandlerInput input;
    CImageSource textures;
    kv::testing::CRecordingDrawcore kernel;
    kv::testing::CFakeShader shader{1};
    system.Offer(FourCC("IINP"), 1, [&] {
        input.AddRef();
        return static_cast<void*>(static_cast<IInput*>(&input));
    });
    system.Offer(FourCC("ICFG"), 3, [] {
        config::RouteAllocations();
        return static_cast<void*>(static_cast<IConfig*>(new config::CConfigReader()));
    });
    const SPlugInDescriptor* descriptor = Module().List()[0];
    ASSERT_NE(Module().Enter(&system, descriptor), nullptr);
    auto* gui = static_cast<CGuiSystem*>(CreateGuiSystem(&system, descriptor, FixedFonts));
    ASSERT_NE(gui, nullptr);
    SRecordingScriptEngine engine;
    Globals().scriptEngine = &engine;
    const SScreenRect screen{0, 0, 800, 600};
    ASSERT_EQ(gui->Init(&textures, &kernel, &screen, &shader), 1);
    for (const char* call : {"RegisterClass CGuiSystem", "RegisterClass SFontCache", "RegisterClass SGuiFrameImage",
                             "RegisterClass CGuiStatic", "BindObject CGuiSystem IGUI GUI",
                             "BindObject CGuiDesktop ThisIsAGuiControl desktop"})
        EXPECT_TRUE(Has(engine.calls, call)) << call;

    textures.Add("a.png", 4, 4);
    system.fileSystem.AddText("hooks.gui", R"gui(<?lua start() ?>
<gui>
  <resources>
    <font Name="fntHook" Size="10"/>
    <texture Name="imgHook" Mode="Frame" Src="a.png"/>
  </resources>
  <classes><static Name="tpl" OnCreate="never()"/></classes>
  <static Name="label" OnCreate="made()"><?lua inner() ?></static>
</gui>)gui");
    engine.calls.clear();
    EXPECT_EQ(gui->LoadFile("hooks.gui"), 0);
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
        labelCalled = labelCalled || call.rfind("CallFunction made() o ", 0) == 0;
    }
    EXPECT_TRUE(labelCalled);

    engine.calls.clear();
    EXPECT_EQ(gui->Release(), 0);
    EXPECT_TRUE(Has(engine.calls, "Release"));
    EXPECT_EQ(Globals().scriptEngine, nullptr);
    textures.Clear();
}

} // namespace
} // namespace kv::gui::testing
