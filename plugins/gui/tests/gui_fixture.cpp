/*
 * Runs a GUI system against in-process doubles and checks that it gives back what it took. SetUp
 * offers the input and config services to the fake system, then StartGui enters the module,
 * creates the GUI system and initialises it with the textures, kernel and shader. Events built by
 * MouseMove, Button and Key go through Inject to the handlers registered with CHandlerInput.
 * ReleaseGui destroys the system, then compares memory, reference counts and the handler table
 * with their state at the start; TearDown calls it for every test.
 */
#include "plugins/gui/tests/gui_fixture.h"

#include <algorithm>

#include "core/module_memory.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/PlugIn.h"
#include "kv/ScreenRect.h"
#include "platform/font/fake/fake_font.h"
#include "plugins/config/config_reader.h"
#include "plugins/gui/gui_globals.h"

namespace kv::gui::testing {

uint32_t g_clock = 0;

int32_t CHandlerInput::Dispatch(const SInputEvent& event)
{
    // A copy: a handler may leave the table while it is called.
    const std::vector<IInputHandler*> table = handlers;
    for (IInputHandler* handler : table)
        if (handler->OnInputEvent(&event))
            return 1;
    return 0;
}

int32_t CHandlerInput::RegisterHandler(IInputHandler* handler, bool atFront)
{
    handlers.insert(atFront ? handlers.begin() : handlers.end(), handler);
    return 0;
}

int32_t CHandlerInput::UnregisterHandler(IInputHandler* handler)
{
    // Duplicates are not rejected on registering, so a handler registered twice needs two calls
    // here; each removes the entry nearest the front.
    const auto found = std::find(handlers.begin(), handlers.end(), handler);
    if (found == handlers.end())
        return RESULT_CALL_FAILED;
    handlers.erase(found);
    return 0;
}

CImageSource::~CImageSource()
{
    Clear();
}

void CImageSource::Clear()
{
    for (auto& [name, image] : m_images) {
        // The count is read by adding a reference and dropping it: with the map as sole holder it
        // goes 1, 2, 1, and Release returns 1. The last Release gives up the map's own reference.
        image->AddRef();
        EXPECT_EQ(image->Release(), 1) << name << " is still held";
        image->Release();
    }
    m_images.clear();
}

CImage* CImageSource::Add(const std::string& name, uint32_t width, uint32_t height, uint32_t color)
{
    CImage* image = CImage::Create(FORMAT_A8R8G8B8, width, height, 1);
    if (!image)
        return nullptr;
    std::vector<uint32_t> pixels(size_t(width) * height, color);
    image->CopyMipIn(0, pixels.data(), width * 4, FORMAT_A8R8G8B8);
    // Indexing creates a null slot for a new name. For a known name the old image loses the map's
    // reference before it is replaced. The caller gets a borrowed pointer.
    if (CImage*& slot = m_images[name]) {
        slot->Release();
        slot = image;
    } else {
        slot = image;
    }
    return image;
}

IImage* CImageSource::GetTexture(const char* path)
{
    // Recorded before the lookup, so misses appear too; a null path is stored as an empty string.
    requests.push_back(path ? path : "");
    const auto found = m_images.find(path ? path : "");
    if (found == m_images.end())
        return nullptr;
    found->second->AddRef();
    return found->second;
}

SInputEvent MouseMove(int32_t dx, int32_t dy)
{
    SInputEvent event{};
    // One event carries one axis, and dx wins: MouseMove(3, 4) drops the 4. The value keeps its
    // sign, so MouseMove(-5, 0) is EVENT_AXIS_X_DEC with -5.
    event.type = dx != 0 ? (dx > 0 ? EVENT_AXIS_X_INC : EVENT_AXIS_X_DEC)
                         : (dy > 0 ? EVENT_AXIS_Y_INC : EVENT_AXIS_Y_DEC);
    event.value = dx != 0 ? dx : dy;
    return event;
}

SInputEvent Button(int32_t code, bool pressed)
{
    SInputEvent event{};
    event.type = pressed ? EVENT_PRESSED : EVENT_RELEASED;
    event.value = code;
    return event;
}

SInputEvent Key(int32_t code, bool pressed, uint16_t character)
{
    SInputEvent event{};
    event.type = pressed ? EVENT_PRESSED : EVENT_RELEASED;
    event.deviceIndex = 0;
    event.value = code;
    event.character = character;
    return event;
}

namespace {

font::IFontSystem* FixedFonts()
{
    return new font::CFakeFontSystem(8, 12);
}

} // namespace

void GuiFixture::SetUp()
{
    g_clock = 1000;
    system.Offer(FourCC("IINP"), 1, [this] {
        // Balances the reference handed out with the pointer; ReleaseGui expects the count back at
        // 1.
        input.AddRef();
        return static_cast<void*>(static_cast<IInput*>(&input));
    });
    system.Offer(FourCC("ICFG"), 3, [] {
        config::RouteAllocations();
        return static_cast<void*>(static_cast<IConfig*>(new config::CConfigReader()));
    });
    StartGui();
}

void GuiFixture::StartGui()
{
    const SPlugInDescriptor* descriptor = Module().List()[0];
    ASSERT_NE(Module().Enter(&system, descriptor), nullptr);
    // Taken after the module is entered and before the GUI system exists, so the later comparison
    // covers only what is allocated from here on.
    usedAtStart = system.memory.GetUsedMemory();
    gui = static_cast<CGuiSystem*>(CreateGuiSystem(&system, descriptor, FixedFonts));
    ASSERT_NE(gui, nullptr);
    if (IScriptEngine* engine = ScriptEngine())
        Globals().scriptEngine.Reset(engine);
    const SScreenRect screen{0, 0, 800, 600};
    ASSERT_EQ(gui->Init(&textures, &kernel, &screen, &shader), 1);
}

void GuiFixture::ReleaseGui()
{
    if (!gui)
        return;
    EXPECT_EQ(gui->Release(), 0);
    // Makes the call from TearDown a no-op when a test has already released the system.
    gui = nullptr;
    // Must follow the GUI system's release, as Clear expects no holder but the map. After a
    // restart with StartGui, tests have to add their images again.
    textures.Clear();
    EXPECT_EQ(system.memory.GetUsedMemory(), usedAtStart);
    EXPECT_EQ(input.references, 1);
    EXPECT_EQ(textures.references, 1);
    EXPECT_TRUE(input.handlers.empty());
}

void GuiFixture::TearDown()
{
    ReleaseGui();
}

CGuiControl* GuiFixture::AddControl(const char* name, int32_t left, int32_t top, int32_t width, int32_t height,
                                    CGuiControl* parent, uint32_t flags)
{
    auto* control = new CGuiControl;
    control->Create(parent ? parent : Desktop(), name, flags);
    control->SetPosition(left, top);
    control->SetSize(width, height);
    // As the property reader leaves a control without "Anchors".
    control->anchors = ANCHOR_LEFT | ANCHOR_TOP;
    return control;
}

void GuiFixture::MoveMouseTo(int32_t x, int32_t y)
{
    int32_t fromX = 0, fromY = 0;
    gui->GetMousePos(&fromX, &fromY);
    // From (100, 50) to (130, 40) this sends +30 on X, then -10 on Y. An unchanged axis sends
    // nothing.
    if (x != fromX)
        Inject(MouseMove(x - fromX, 0));
    if (y != fromY)
        Inject(MouseMove(0, y - fromY));
}

IConfigNode* GuiFixture::ParseElement(const std::string& text)
{
    IStream* stream = ModuleMemory()->CreateMemoryStream(0, 256, "test");
    stream->Write(text.data(), int32_t(text.size()));
    // Writing leaves the position at the end of the text, so parsing needs the rewind.
    stream->Seek(0, STREAM_SEEK_BEGIN);
    IConfigNode* document = gui->Config()->Parse(stream);
    stream->Release();
    if (!document)
        return nullptr;
    IConfigNode* element = document->FirstChild(nullptr);
    document->Release();
    return element;
}

} // namespace kv::gui::testing
