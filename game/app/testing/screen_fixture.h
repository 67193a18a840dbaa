#pragma once
// The game's screens on the staged engine: the core library and its file
// system, the configuration reader and the image loaders from the game
// folder, the engine services on the recording kernel, a widget desktop of
// 800 x 600 and a game object, all reached through the application object
// as the running game reaches them. The screen files, images and texts are
// the game folder's. The test works in a scratch folder that holds the
// render settings and its own "Data" (the settings document, the
// collections and any screen file or image a test writes), as the build
// ships them and searched before the game folder's.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/testing/module_memory_scope.h"
#include "core/testing/scratch_folder.h"
#include "core/testing/staged_core.h"
#include "engine/base/testing/recording_drawcore.h"
#include "game/state/game.h"

struct IConfig;
struct IDrawcore;
struct IFileSystem;
struct IImage;
struct IMemory;
struct IShader;
struct ISystem;

namespace kv {
namespace font {
class IFontSystem;
}
class CBatch2D;
class CEngineServices;
class CWidget;
class CWidgetDesktop;
} // namespace kv

namespace kv::game {
class CWidgetResources;
}

namespace kv::game::test {

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The render kernel the engine services draw with, made once the root
    // folders are in place; the recording kernel unless a test draws.
    virtual IDrawcore* StartKernel() { return &m_kernel; }
    virtual void StopKernel() {}
    // The fonts of the static texts; none unless a test draws.
    virtual font::IFontSystem* Fonts() { return nullptr; }
    // The 2D batch the desktop draws into, made once the engine services
    // exist; none unless a test draws.
    virtual CBatch2D* StartBatch() { return nullptr; }
    virtual void StopBatch() {}

    // For a StartBatch that draws: the text base and the shipped 2D shader,
    // and a batch of the desktop's size on the kernel with that shader; null
    // without the shader. StopDrawing releases both.
    CBatch2D* StartDrawing(IDrawcore* kernel);
    void StopDrawing();

    // The root folders SetUp adds after the scratch folder's "Data", for the
    // game folder game.
    static std::vector<std::string> GameRoots(const std::string& game);

    // Writes a file below the scratch folder's "Data".
    void WriteData(const std::string& path, const std::string& bytes) const;
    // A one-pixel PNG of a colour under "Data/", so that each image name
    // gives its own texture.
    void WriteImage(const std::string& path, uint32_t rgba = 0xFF00FF00u) const;

    // The screen shown anew, whatever was shown before, on a game in the
    // mode of that screen with no screen requested and no confirmation
    // pending.
    void Open(ScreenId screen);
    // The control of the shown screen, or null.
    CWidget* Control(const char* name) const;
    // A pointer move or button event through the desktop's routing.
    void Send(uint32_t type, int32_t value) const;
    void MovePointer(int32_t x, int32_t y) const;
    // Moves the pointer onto the control's centre.
    void PointAt(const char* name) const;
    // Moves the pointer onto the control's centre and presses and releases
    // the primary button, through the desktop's routing.
    void Click(const char* name);
    // Whether the button control has its pointer-over look.
    bool Lit(const char* name) const;
    // The image of a bitmap control, or null.
    IImage* ImageOf(const char* name) const;
    // Whether the bitmap control shows the texture of the file (null when
    // no such file loads).
    bool Shows(const char* name, const char* imageFile) const;
    bool Visible(const char* name) const;
    bool Locked(const char* name) const;

    kv::test::CScratchFolder m_scratchFolder{"kv-screens"};
    std::filesystem::path m_scratch{m_scratchFolder.Path()};
    kv::test::CModuleMemoryScope m_savedMemory;
    kv::test::CStagedCore m_core;
    ISystem* m_system = nullptr;
    IMemory* m_memory = nullptr;
    IFileSystem* m_fileSystem = nullptr;
    IConfig* m_config = nullptr;
    kv::testing::CRecordingDrawcore m_kernel;
    CEngineServices* m_services = nullptr;
    CWidgetResources* m_resources = nullptr;
    CWidgetDesktop* m_desktop = nullptr;
    CGame* m_game = nullptr;
    IShader* m_shader = nullptr; // StartDrawing's
    CBatch2D* m_batch = nullptr;
    uint32_t m_usedBefore = 0;
};

} // namespace kv::game::test
