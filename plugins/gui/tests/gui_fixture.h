#pragma once
// The GUI system of the module's code driven without loading the module:
// a stand-in system object with a manual clock, an input system that keeps
// the handlers so that tests inject events where the GUI receives them, a
// texture source of images made by the test, fonts of fixed metrics and the
// recording render kernel.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/testing/fake_system.h"
#include "engine/draw2d/batch2d.h"
#include "engine/image/image.h"
#include "engine/tests/fake_shader.h"
#include "engine/base/testing/recording_drawcore.h"
#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IEngineServices.h"
#include "kv/IInput.h"
#include "kv/IInputHandler.h"
#include "kv/InputEvent.h"
#include "plugins/gui/gui_control.h"
#include "plugins/gui/gui_system.h"

struct IScriptEngine;

namespace kv::gui::testing {

// The clock the GUI system reads; tests set it.
extern uint32_t g_clock;

class CClockSystem : public kv::test::CFakeSystem {
public:
    TimerFunction GetTimer() override { return [] { return int64_t(g_clock); }; }
};

class CHandlerInput final : public IInput {
public:
    std::vector<IInputHandler*> handlers;
    int32_t references = 1;

    // To the handlers in table order until one consumes it; the result.
    int32_t Dispatch(const SInputEvent& event);

    int32_t AddRef() override { return ++references; }
    int32_t Release() override { return --references; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    void SetAcquired(bool) override {}
    bool Update() override { return true; }
    int32_t ReservedA() override { return 0; }
    int32_t ReservedB(int32_t) override { return 0; }
    int32_t AddBindingToAll(const SInputEvent*) override { return 0; }
    int32_t RegisterHandler(IInputHandler* handler, bool atFront) override;
    int32_t UnregisterHandler(IInputHandler* handler) override;
    int32_t StartRecording() override { return 0; }
    int32_t LoadRecording(IStream*) override { return 0; }
    int32_t SaveRecording(IStream*) override { return 0; }
    int32_t Init(uint32_t, int32_t) override { return 0; }
};

// Textures by exact name, each getter adding a reference.
class CImageSource final : public IEngineServices {
public:
    ~CImageSource();
    // A solid image of the size, kept under the name.
    CImage* Add(const std::string& name, uint32_t width, uint32_t height, uint32_t color = 0xFFFFFFFFu);
    std::vector<std::string> requests;
    int32_t references = 1;

    uint32_t AddRef() override { return uint32_t(++references); }
    uint32_t Release() override { return uint32_t(--references); }
    void* QueryInterface(uint32_t) override { return nullptr; }
    IImage* LoadImage(const char*) override { return nullptr; }
    IImage* GetTexture(const char* path) override;
    // Gives back the images; every other holder must have let go.
    void Clear();

private:
    std::map<std::string, CImage*> m_images;
};

SInputEvent MouseMove(int32_t dx, int32_t dy);
SInputEvent Button(int32_t code, bool pressed);
SInputEvent Key(int32_t code, bool pressed, uint16_t character = 0);

struct GuiFixture : ::testing::Test {
    CClockSystem system;
    CHandlerInput input;
    CImageSource textures;
    kv::testing::CRecordingDrawcore kernel;
    kv::testing::CFakeShader shader{1};
    CGuiSystem* gui = nullptr;
    uint32_t usedAtStart = 0;

    void SetUp() override;
    void TearDown() override;
    // The script engine the GUI system is given before Init; none by
    // default. The system releases it at shutdown.
    virtual IScriptEngine* ScriptEngine() { return nullptr; }

    // Destroys the GUI system now; the memory it took must all be back.
    void ReleaseGui();
    // A new GUI system after ReleaseGui, made and initialised as SetUp does.
    void StartGui();
    CGuiDesktop* Desktop() const { return gui->Desktop(); }
    // A plain control under the parent (the desktop when null), visible,
    // anchored left and top.
    CGuiControl* AddControl(const char* name, int32_t left, int32_t top, int32_t width, int32_t height,
                            CGuiControl* parent = nullptr, uint32_t flags = GUI_VISIBLE);
    int32_t Inject(const SInputEvent& event) { return input.Dispatch(event); }
    // Moves the mouse to the screen point from where it is.
    void MoveMouseTo(int32_t x, int32_t y);
    // The first element of a document text, or null; the caller releases it.
    IConfigNode* ParseElement(const std::string& text);
};

} // namespace kv::gui::testing
