// The staged GUI module as the game reaches it: through Plugins/base.kv,
// CreateSystem and the plug-in manager, with the staged render and input
// modules, in a copy of the staged game folder's modules with the render
// settings the build ships. The cursor is drawn into a headless frame and
// captured.

#include <gtest/gtest.h>
#include <SDL.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/module_memory.h"
#include "core/testing/module_memory_scope.h"
#include "core/testing/scratch_folder.h"
#include "core/testing/staged_core.h"
#include "engine/image/image.h"
#include "engine/shader/shader.h"
#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IDrawcore.h"
#include "kv/IFileSystem.h"
#include "kv/IGui.h"
#include "kv/IInput.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "kv/ScreenRect.h"
#include "kv/Types.h"
#include "platform/files/files.h"
#include "platform/gfx9/tests/golden.h"

namespace {

// Loads the built GUI plug-in from a scratch copy of the game folder and checks it through its
// interfaces and its pixels. The fixture starts the system, takes memory and file system from it,
// and holds a handle on the GUI library so that its unload answer can be asked directly. One test
// follows the reference count from the first GetInterface to the last Release. The other sends SDL
// motion events through the input module, presents one captured frame for each move and reads the
// PNG files back. What is taken from the system must be given back before TearDown, which expects
// the system's own count to reach 0.
constexpr uint32_t BLUE = 0xFF0000FFu;
// The edge of the square frame. Valid mouse positions run from 0 to 63, and a capture holds 64 *
// 64 = 4096 pixels.
constexpr uint32_t SIDE = 64;

struct StagedGuiFixture : ::testing::Test {
    // Read when the fixture is constructed, before SetUp moves into the scratch folder, so that
    // TearDown can go back.
    std::string savedFolder = kv::files::CurrentFolder();
    kv::test::CModuleMemoryScope savedMemory;
    kv::test::CScratchFolder home{"kv_staged_gui"};
    kv::test::CStagedCore base;
    ISystem* system = nullptr;
    IMemory* memory = nullptr;
    IFileSystem* fileSystem = nullptr;
    kv::files::LibraryHandle guiLibrary = nullptr;
    CanBeUnloadedFunction canBeUnloaded = nullptr;

    // The order matters: the relative path of base.kv resolves only after the folder change, and
    // the interfaces exist only once the system runs. If an ASSERT stops SetUp, the test body is
    // skipped but TearDown still runs, so the handles it tests start as null.
    void SetUp() override
    {
        kv::test::CopyStagedGame(home.Path(), {"Plugins", "Drawcore.cfg"});
        ASSERT_TRUE(kv::files::SetCurrentFolder(home.Path().c_str()));
        system = base.Start("Plugins/base.kv");
        ASSERT_NE(system, nullptr);
        memory = static_cast<IMemory*>(system->GetInterface(kv::FourCC("IMEM"), 1));
        ASSERT_NE(memory, nullptr);
        // The memory belongs to the system, so this setting may last only as long as the system
        // does; TearDown restores the saved one first.
        kv::SetModuleMemory(memory);
        fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
        ASSERT_NE(fileSystem, nullptr);
        ASSERT_EQ(fileSystem->AddRootFolders(home.Path().c_str()), RESULT_OK);
        ASSERT_EQ(fileSystem->AddRootFolders(home.At("Plugins").c_str()), RESULT_OK);
        // The module the plug-in manager loaded, by its file: the same copy.
        guiLibrary = kv::files::LoadLibrary(home.At("Plugins/gui.kvx").c_str());
        ASSERT_NE(guiLibrary, nullptr);
        // The pointer leads into the GUI library's code and is valid only while guiLibrary is
        // held.
        canBeUnloaded = reinterpret_cast<CanBeUnloadedFunction>(kv::files::GetLibraryProc(guiLibrary, "CanBeUnloaded"));
        ASSERT_NE(canBeUnloaded, nullptr);
    }
    // Undoes SetUp from the inside out. The library handle and the file system go first, then the
    // module memory is restored, and only then is the system released. A count other than 0 there
    // means that something still holds the system.
    void TearDown() override
    {
        if (guiLibrary)
            kv::files::FreeLibrary(guiLibrary);
        if (fileSystem)
            fileSystem->Release();
        savedMemory.Restore();
        if (system) {
            EXPECT_EQ(system->Release(), 0);
        }
        base.Close();
        // Leaves the scratch folder before the home member, destroyed after TearDown, goes away.
        kv::files::SetCurrentFolder(savedFolder.c_str());
    }

    // The game's 2D shader, read by the staged configuration reader.
    kv::CShader* Load2DShader(IDrawcore* kernel)
    {
        std::ifstream file(KV_GAME_DIR "/Data/Shader/2d.sha", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const std::string bytes = text.str();
        IStream* stream = memory->CreateMemoryStream(0, 256, "2d.sha");
        stream->Write(bytes.data(), int32_t(bytes.size()));
        // Writing left the position at the end, where the parser would find nothing to read.
        stream->Seek(0, STREAM_SEEK_BEGIN);
        auto* config = static_cast<IConfig*>(system->GetInterface(kv::FourCC("ICFG"), 3));
        IConfigNode* document = config ? config->Parse(stream) : nullptr;
        stream->Release();
        auto* shader = new kv::CShader(kernel);
        EXPECT_EQ(shader->ParseDeclaration(document), 1);
        if (document)
            document->Release();
        if (config)
            config->Release();
        return shader;
    }
};

TEST_F(StagedGuiFixture, FoundAsIguiVersion1SharedAndUnloadableOnlyWhenGone)
{
    // Taken before the first GetInterface, so that the last line can show that the GUI gave back
    // all the memory it took.
    const uint32_t usedBefore = memory->GetUsedMemory();
    EXPECT_EQ(canBeUnloaded(), 1);
    EXPECT_EQ(system->GetInterface(kv::FourCC("IGUI"), 2), nullptr);
    auto* gui = static_cast<IGui*>(system->GetInterface(kv::FourCC("IGUI"), 1));
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(canBeUnloaded(), 0);
    // The same object comes back, with a second reference. The QueryInterface calls below add
    // none, so the two Release calls return 1 and then 0.
    EXPECT_EQ(system->GetInterface(kv::FourCC("IGUI"), 1), gui);
    EXPECT_EQ(gui->QueryInterface(0), gui);
    EXPECT_EQ(gui->QueryInterface(kv::FourCC("IGUI")), gui);
    EXPECT_EQ(gui->QueryInterface(kv::FourCC("IINP")), nullptr);
    // Before Init nothing is drawn and the updates run no timers.
    const float clip[4] = {0, 0, 64, 64};
    gui->Render(clip);
    gui->Update();
    // Starting from -1 shows that GetMousePos really writes 0 and does not leave the variables
    // alone.
    int32_t x = -1, y = -1;
    gui->GetMousePos(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(gui->Release(), 1);
    EXPECT_EQ(canBeUnloaded(), 0);
    EXPECT_EQ(gui->Release(), 0);
    EXPECT_EQ(canBeUnloaded(), 1);
    EXPECT_EQ(memory->GetUsedMemory(), usedBefore);
}

// The frame a capture folder holds, 0xAARRGGBB, top row first.
std::vector<uint32_t> ReadCapture(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // The bytes B, G, R, A read as one little-endian 32-bit value give 0xAARRGGBB.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

// An 8 x 8 arrow of our own: a white body with a black outline, red at its
// tip so that the hot spot shows.
kv::CImage* MakeCursorImage()
{
    // The caller owns the image and must release it.
    kv::CImage* image = kv::CImage::Create(FORMAT_A8R8G8B8, 8, 8, 1);
    std::vector<uint32_t> pixels(64, 0x00000000u);
    // Row 3 fills columns 0 to 3: black, white, white, black. Column 5 is the last one used, so
    // row 6 has no black right end, and row 7 is black from 0 to 5.
    for (uint32_t row = 0; row < 8; ++row)
        for (uint32_t column = 0; column <= row && column < 6; ++column)
            pixels[row * 8 + column] = (column == 0 || column == row || row == 7) ? 0xFF000000u : 0xFFFFFFFFu;
    pixels[0] = 0xFFFF0000u;
    image->CopyMipIn(0, pixels.data(), 8 * 4, FORMAT_A8R8G8B8);
    return image;
}

// Only the relative movement is filled in, so the position has to be added up by the receiver. SDL
// copies the event into its queue.
void PushMotion(uint32_t window, int32_t dx, int32_t dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    SDL_PushEvent(&event);
}

TEST_F(StagedGuiFixture, CursorFollowsTheMouseStaysOnTheScreenAndDrawsLastWithItsHotSpot)
{
    auto* kernel = static_cast<IDrawcore*>(system->GetInterface(kv::FourCC("IRKL"), 20));
    ASSERT_NE(kernel, nullptr);
    ASSERT_EQ(kernel->Init(), 1);
    ASSERT_EQ(kernel->SetDisplayMode(SIDE, SIDE, 32, 0, 0, 0), 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("gui", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    auto* input = static_cast<IInput*>(system->GetInterface(kv::FourCC("IINP"), 1));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->Init(SDL_GetWindowID(window), 1), 0);
    input->SetAcquired(true);

    auto* gui = static_cast<IGui*>(system->GetInterface(kv::FourCC("IGUI"), 1));
    ASSERT_NE(gui, nullptr);
    kv::CShader* shader = Load2DShader(kernel);
    const SScreenRect screen{0, 0, int32_t(SIDE), int32_t(SIDE)};
    EXPECT_EQ(gui->Init(nullptr, kernel, &screen, shader), 1);
    kv::CImage* cursor = MakeCursorImage();
    gui->SetCursor(cursor, 0, 0);

    const struct {
        const char* name;
        int32_t dx, dy;
        // Worked out by adding and clamping: 20 + 100 and 12 + 100 stop at 63, 63. Then 63 - 200
        // stops at 0 and 63 - 5 gives 58, which also proves that the clamped position is kept, not
        // the raw sum of 112.
        int32_t x, y; // where the mouse is after the move
    } moves[] = {
        {"into the screen", 20, 12, 20, 12},
        {"past the bottom-right corner", 100, 100, 63, 63},
        {"past the left edge", -200, -5, 0, 58},
    };
    const kv::test::CScratchFolder folder("gui-cursor-frames");
    // Set only around the presented frames; each Present in the loop leaves one numbered PNG in
    // the folder.
    setenv("KV_CAPTURE", folder.Path().c_str(), 1);
    const float clip[4] = {0, 0, float(SIDE), float(SIDE)};
    std::vector<std::vector<uint32_t>> frames;
    for (const auto& move : moves) {
        PushMotion(SDL_GetWindowID(window), move.dx, move.dy);
        input->Update();
        int32_t x = -1, y = -1;
        // Read before gui->Update: the position has to be right as soon as the input module has
        // handled the motion.
        gui->GetMousePos(&x, &y);
        EXPECT_EQ(x, move.x) << move.name;
        EXPECT_EQ(y, move.y) << move.name;
        gui->Update();
        ASSERT_EQ(kernel->BeginFrame(), 1);
        kernel->Clear(CLEAR_TARGET | CLEAR_DEPTH, BLUE, 1.0f, 0);
        gui->Render(clip);
        kernel->EndFrame();
        kernel->Present();
    }
    unsetenv("KV_CAPTURE");
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    for (size_t i = 0; i < std::size(moves); ++i) {
        const std::vector<uint32_t> pixels = ReadCapture(folder.At("frame0000" + std::to_string(i) + ".png"));
        ASSERT_EQ(pixels.size(), SIDE * SIDE) << moves[i].name;
        // Drops the alpha byte, so that only the colour is compared.
        const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * SIDE + size_t(x)] & 0xFFFFFFu; };
        // The hot spot is the top-left pixel: the red tip sits on the mouse.
        EXPECT_EQ(at(moves[i].x, moves[i].y), 0xFF0000u) << moves[i].name;
        // At x = 0 there is no left neighbour; the index would land on the last pixel of the row
        // above.
        if (moves[i].x > 0) {
            EXPECT_EQ(at(moves[i].x - 1, moves[i].y), 0x0000FFu) << moves[i].name;
        }
        if (i == 0) {
            // With the tip at 20, 12 this is column 2 of row 3 in the arrow. The next two are
            // column 5 of row 7, and column 7 of row 0, where the blue background shows through.
            EXPECT_EQ(at(22, 15), 0xFFFFFFu); // body
            EXPECT_EQ(at(25, 19), 0x000000u); // outline
            EXPECT_EQ(at(27, 12), 0x0000FFu); // transparent corner
            EXPECT_TRUE(kv::gfx9::testing::MatchesGolden(std::string(KV_GUI_GOLDEN_DIR) + "/cursor_at_20_12.png",
                                                         pixels, SIDE, SIDE));
        }
    }

    // Without a texture no cursor is drawn.
    gui->SetCursor(nullptr, 0, 0);
    cursor->Release();
    gui->Release();
    shader->Release();
    input->SetAcquired(false);
    // The input module and the kernel must reach 0 here, so the GUI has to have dropped its
    // references to both when it was released above.
    EXPECT_EQ(input->Release(), 0);
    EXPECT_EQ(kernel->Shutdown(), 1);
    EXPECT_EQ(kernel->Release(), 0);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
