/*
 * Builds a game with its screens for each test, takes it apart again and offers helpers that open
 * a screen, send pointer input and read controls back. SetUp makes the objects and places them in
 * the application object, where the screen code finds them. The fixture remains their owner:
 * TearDown takes them back out, releases them by hand and checks that reference counts and used
 * memory return to where they were. A test calls Open first, then the input helpers, then the
 * queries, which look at the dialog then shown.
 */
#include "game/app/testing/screen_fixture.h"

#include <png.h>

#include <fstream>

#include "core/module_memory.h"
#include "engine/draw2d/batch2d.h"
#include "engine/image/testing/png_writer.h"
#include "engine/services/engine_services.h"
#include "game/state/application.h"
#include "game/app/widget_resources.h"
#include "game/rules/collection.h"
#include "game/screens/screen_controls.h"
#include "game/screens/screens.h"
#include "game/widgets/button_widget.h"
#include "game/widgets/display_widgets.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/widget_desktop.h"
#include "kv/IConfig.h"
#include "kv/IFileSystem.h"
#include "kv/IImage.h"
#include "kv/IMemory.h"
#include "kv/IShader.h"
#include "kv/ISystem.h"
#include "kv/InputEvent.h"
#include "kv/Types.h"

namespace kv::game::test {

namespace fs = std::filesystem;

// The desktop's screen, which StartDrawing's batch covers.
constexpr SScreenRect DESKTOP{0, 0, 800, 600};

// A failed assertion ends SetUp at that point and TearDown still runs, so the members start as
// null and are filled in order.
void ScreenTest::SetUp()
{
    const std::string game = kv::test::GameFolder();
    kv::test::CopyStagedGame(m_scratch.string(), {"Data/config.txt", "Data/Collections", "Drawcore.cfg"});
    m_scratchFolder.Enter();

    m_system = m_core.Start();
    ASSERT_NE(m_system, nullptr);
    m_memory = static_cast<IMemory*>(m_system->GetInterface(FourCC("IMEM"), 1));
    ASSERT_NE(m_memory, nullptr);
    // The game code of the test allocates where the modules do.
    SetModuleMemory(m_memory);
    m_fileSystem = static_cast<IFileSystem*>(m_system->GetInterface(FourCC("FSYS"), 1));
    ASSERT_NE(m_fileSystem, nullptr);
    std::vector<std::string> roots = GameRoots(game);
    // Put in front, so a file written with WriteData wins over the game folder's file of the same
    // name.
    roots.insert(roots.begin(), (m_scratch / "Data").string());
    for (const std::string& root : roots)
        ASSERT_EQ(m_fileSystem->AddRootFolders(root.c_str()), RESULT_OK) << root;
    m_config = static_cast<IConfig*>(m_system->GetInterface(FourCC("ICFG"), 3));
    ASSERT_NE(m_config, nullptr);
    // Measured once the core's interfaces are there but before services, desktop and game, so the
    // check in TearDown covers what those leave behind.
    m_usedBefore = m_memory->GetUsedMemory();

    IDrawcore* kernel = StartKernel();
    ASSERT_NE(kernel, nullptr);
    m_services = new CEngineServices(kernel, m_system, Fonts());
    m_resources = new CWidgetResources(m_services);
    CBatch2D* batch = StartBatch();
    // There is no input device: events come from Send alone.
    m_desktop = new CWidgetDesktop(&DESKTOP, nullptr, batch, m_resources);
    m_desktop->SetFlags(WIDGET_ROOT | WIDGET_VISIBLE);

    CApplication& app = Application();
    // The pointers are handed over without an added reference, which is why TearDown detaches them
    // instead of letting the application object release them.
    app.system.Reset(m_system);
    app.memory.Reset(m_memory);
    app.fileSystem.Reset(m_fileSystem);
    app.config.Reset(m_config);
    app.engineServices.Reset(m_services);
    app.desktop.reset(m_desktop);
    app.settings = SSettings{};
    app.settings.width = 800;
    app.settings.height = 600;
    app.settings.bitDepth = 32;
    app.restartRequest = false;
    m_game = new CGame(m_fileSystem);
    app.game.reset(m_game);
    ScanCollections(m_game->fileSystem, m_game->board);
}

// The game folder itself comes last, so names that begin with "Data/" are found as well.
std::vector<std::string> ScreenTest::GameRoots(const std::string& game)
{
    return {game + "/Plugins", game + "/Plugins/loader", game + "/Data", game};
}

// Takes apart whatever SetUp managed to make, users before what they use.
void ScreenTest::TearDown()
{
    CApplication& app = Application();
    if (m_game) {
        // The dialog closes while the desktop and the application's game pointer are still in
        // place.
        CloseDialog(m_game->screens);
        (void)app.game.release();
        delete m_game;
    }
    (void)app.desktop.release();
    // A test's own sound manager, also where the test stopped early.
    (void)app.sound.release();
    if (m_desktop)
        m_desktop->Destroy(1);
    // After the desktop, which draws into the batch.
    StopBatch();
    // The desktop has released its reference: the fixture's ends them.
    if (m_resources) {
        // Release returns the references left, so 0 shows that no widget kept one.
        EXPECT_EQ(m_resources->Release(), 0);
        m_resources = nullptr;
    }
    if (m_services) {
        // Emptied before the last release and the memory check, so cached objects do not count as
        // left behind.
        m_services->ClearTextures();
        m_services->ClearFonts();
        m_services->ClearTextBase();
        EXPECT_EQ(m_services->Release(), 0u);
    }
    StopKernel();
    // Freed before the settings are blanked below, which would lose the pointer and leave its
    // memory in use.
    if (app.settings.musicFolder)
        m_memory->Free(app.settings.musicFolder);
    (void)app.system.Detach();
    (void)app.memory.Detach();
    (void)app.fileSystem.Detach();
    (void)app.config.Detach();
    (void)app.engineServices.Detach();
    app.settings = SSettings{};
    app.restartRequest = false;
    if (m_fileSystem) {
        // Cached file contents would otherwise count as memory left behind. The memory pointer
        // needs no test, because SetUp gets it before the file system.
        m_fileSystem->FlushCache();
        EXPECT_EQ(m_memory->GetUsedMemory(), m_usedBefore) << "memory left behind";
    }
    if (m_config)
        m_config->Release();
    if (m_fileSystem)
        m_fileSystem->Release();
    // Put back while the core is still open, so the module memory no longer points at a manager
    // that is about to go.
    m_savedMemory.Restore();
    if (m_system)
        m_system->Release();
    m_core.Close();
}

// Needs the engine services, so it is called from StartBatch and not earlier. A null result still
// leaves the text base loaded, which TearDown clears.
CBatch2D* ScreenTest::StartDrawing(IDrawcore* kernel)
{
    m_services->LoadTextBase("Gui/TextEnglish.xml");
    m_shader = m_services->LoadShaderFile("Shader/2d.sha");
    if (!m_shader)
        return nullptr;
    m_batch = new CBatch2D(kernel, DESKTOP, m_shader);
    return m_batch;
}

// The batch was made with the shader and goes first. Clearing both pointers makes a second call do
// nothing.
void ScreenTest::StopDrawing()
{
    if (m_batch)
        m_batch->Release();
    if (m_shader)
        m_shader->Release();
    m_batch = nullptr;
    m_shader = nullptr;
}

void ScreenTest::WriteData(const std::string& path, const std::string& bytes) const
{
    const fs::path file = m_scratch / "Data" / path;
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so the file is closed and complete when this statement ends.
    // Binary mode keeps the bytes as given.
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void ScreenTest::WriteImage(const std::string& path, uint32_t rgba) const
{
    const kv::testing::SPngLayout layout = {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false};
    // Despite the parameter's name the value is read as 0xAARRGGBB: the default 0xFF00FF00 gives
    // the bytes 00 FF 00 FF, an opaque green.
    const std::vector<uint8_t> pixel = {uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba), uint8_t(rgba >> 24)};
    const std::vector<uint8_t> png = kv::testing::WritePng(layout, 1, 1, pixel);
    WriteData(path, std::string(png.begin(), png.end()));
}

void ScreenTest::Open(ScreenId screen)
{
    CloseDialog(m_game->screens);
    // With no current screen, opening the one already shown still counts as a change.
    m_game->screens.currentScreen = ScreenId::Unset;
    m_game->screens.requestedScreen = ScreenId::Unset;
    m_game->screens.confirmPurpose = CONFIRM_EXIT;
    m_game->mode = screen == ScreenId::InGame ? GameMode::Play : GameMode::Menus;
    SwitchScreen(*m_game, screen);
}

// Looked up anew on each call, since Open replaces the dialog and with it the controls.
CWidget* ScreenTest::Control(const char* name) const
{
    return m_game->screens.dialog ? m_game->screens.dialog->FindByName(name) : nullptr;
}

void ScreenTest::Send(uint32_t type, int32_t value) const
{
    SInputEvent event{};
    event.type = type;
    event.value = value;
    m_desktop->OnInputEvent(&event);
}

// Axis events carry a distance, not a place: from x 100 to x 250 the event's value is 150, and
// back again -150.
void ScreenTest::MovePointer(int32_t x, int32_t y) const
{
    Send(EVENT_AXIS_X_INC, x - int32_t(m_desktop->GetCursorX()));
    Send(EVENT_AXIS_Y_INC, y - int32_t(m_desktop->GetCursorY()));
}

// The centre is worked out in the control's own coordinates, a width of 75 giving 37, and then
// turned into screen coordinates in place. A missing control fails the test but leaves only this
// helper.
void ScreenTest::PointAt(const char* name) const
{
    CWidget* control = Control(name);
    ASSERT_NE(control, nullptr) << name;
    int32_t x = control->GetWidth() / 2, y = control->GetHeight() / 2;
    CWidget::LocalToScreen(control, &x, &y);
    MovePointer(x, y);
}

void ScreenTest::Click(const char* name)
{
    PointAt(name);
    Send(EVENT_PRESSED, BUTTON_0);
    Send(EVENT_RELEASED, BUTTON_0);
}

// The type code is checked before the cast; a missing control or one of another type is not lit.
bool ScreenTest::Lit(const char* name) const
{
    CWidget* control = Control(name);
    return control && control->GetTypeCode() == CONTROL_BUTTON &&
           (static_cast<CButtonWidget*>(control)->GetState() & CButtonWidget::STATE_INSIDE) != 0;
}

// The image is borrowed from the control and must not be released by the caller.
IImage* ScreenTest::ImageOf(const char* name) const
{
    CWidget* control = Control(name);
    if (!control || control->GetTypeCode() != CONTROL_BITMAP)
        return nullptr;
    return static_cast<CBitmapWidget*>(control)->GetImage();
}

// Compares pointers, which works because the services give the same texture for the same file.
// GetTexture adds a reference, dropped here after the comparison. Two nulls compare equal, so a
// file that does not load matches a control without an image.
bool ScreenTest::Shows(const char* name, const char* imageFile) const
{
    IImage* image = m_services->GetTexture(imageFile);
    const bool shows = ImageOf(name) == image;
    if (image)
        image->Release();
    return shows;
}

// Looks at the control's own flag only, not at its parents'.
bool ScreenTest::Visible(const char* name) const
{
    CWidget* control = Control(name);
    return control && (control->GetFlagWord() & WIDGET_VISIBLE) != 0;
}

// Both bits have to be set: a control that is disabled but can still be hit is not locked.
bool ScreenTest::Locked(const char* name) const
{
    CWidget* control = Control(name);
    const uint32_t lockBits = WIDGET_DISABLED | WIDGET_NO_HIT;
    return control && (control->GetFlagWord() & lockBits) == lockBits;
}

} // namespace kv::game::test
