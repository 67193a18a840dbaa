// Frames of the level scene drawn headless through the staged render module
// at 800 x 600 and compared with reference images (KV_UPDATE_GOLDEN=1
// rewrites them): the main menu, the level-select preview and the first
// easy level at its start, with its first push half-way and with a box on
// its goal; a large board of which the camera shows a part, and a push over
// one of its piece edges; and the main menu's keeper against the title of
// each size's main menu.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <algorithm>

#include "engine/scene/camera.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_object.h"
#include "engine/services/engine_services.h"
#include "kv/IDrawcore.h"
#include "kv/IImage.h"
#include "kv/IMemory.h"
#include "kv/IShader.h"
#include "kv/Light.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/play/play.h"
#include "game/scene/level_scene.h"
#include "game/state/screen_sizes.h"
#include "game/app/testing/scene_engine.h"
#include "game/play/testing/pillar_hall.h"
#include "core/testing/staged_core.h"
#include "game/rules/collection.h"
#include "game/rules/level.h"
#include "game/rules/level_source.h"
#include "platform/gfx9/tests/golden.h"

using namespace kv::game;
using kv::game::test::CSceneEngine;
using kv::game::test::FRAME_HEIGHT;
using kv::game::test::FRAME_WIDTH;

namespace {

constexpr float FRAME_TIME = 1.0f / 60.0f;
constexpr float PLAY_CAMERA_Z = -200.0f;

class SceneFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_engine = new CSceneEngine; }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_engine->IsRunning()); }
    void TearDown() override
    {
        if (m_game)
            s_engine->DeleteGame(m_game);
    }

    CGame& Game(ScreenId screen)
    {
        m_game = s_engine->NewGame(screen);
        return *m_game;
    }
    // The first easy level; in play the camera is wheeled in to the
    // given distance, as the player would to watch the keeper.
    CGame& Level(ScreenId screen, GameMode mode, float cameraZ = -500.0f)
    {
        CGame& game = Game(screen);
        EXPECT_TRUE(s_engine->PlayLevel(game, "1-easy.col", 0));
        game.mode = mode;
        const kv::CVector3 position(0.0f, 10.0f, cameraZ);
        Application().camera->SetPosition(&position);
        return game;
    }
    // A second and a half of stars before the frame that counts.
    void WarmUp(CGame& game)
    {
        for (int frame = 0; frame < 6; ++frame)
            s_engine->Frame(game, 0.25f);
    }
    // Frames of play until the keeper stands and no box slides.
    void Settle(CGame& game)
    {
        for (int frame = 0; frame < 600 && (game.keeper.busy || game.board.slideList.GetCount()); ++frame)
            UpdatePlay(game, FRAME_TIME);
    }
    ::testing::AssertionResult MatchesReference(const char* name)
    {
        const std::vector<uint32_t> pixels = s_engine->Frame(*m_game, FRAME_TIME);
        return kv::gfx9::testing::MatchesGolden(std::string(KV_SCENE_GOLDEN_DIR "/") + name + ".png", pixels,
                                                FRAME_WIDTH, FRAME_HEIGHT);
    }

    static CSceneEngine* s_engine;
    CGame* m_game = nullptr;
};

CSceneEngine* SceneFrameTest::s_engine = nullptr;

// The engine lists, plays and reads what the build ships of the files a
// player adds to or changes, also when the staged game folder holds a
// collection of a player's, a shipped one built anew and render settings of
// a player's (the fixture-folder test plants them there).
using FixtureFolder = SceneFrameTest;

TEST_F(FixtureFolder, SceneEngineListsAndPlaysTheShippedCollectionsWithTheShippedRenderSettings)
{
    CGame& game = Level(ScreenId::LevelSelect, GameMode::Menus);
    ScanCollections(game.fileSystem, game.board);
    std::vector<std::string> listed;
    for (uint32_t i = 0; i < game.board.collectionList.GetCount(); ++i)
        listed.push_back(game.board.collectionList.At(i)->path);
    kv::test::ExpectShippedPlayersFiles(game.fileSystem, listed);

    ASSERT_NE(game.board.collection, nullptr);
    const std::string shippedPath = std::string(kv::test::ShippedFolder()) + "/Data/Collections/1-easy.col";
    Collection* shipped = LoadCollection(game.fileSystem, shippedPath.c_str());
    ASSERT_NE(shipped, nullptr);
    EXPECT_STREQ(game.board.collection->title, shipped->title) << "the collection the level is played from";
    FreeCollection(shipped);
}

TEST_F(SceneFrameTest, MainMenuShowsTheKeeperTurnedTowardTheViewer)
{
    CGame& game = Game(ScreenId::MainMenu);
    // A second and a half of stars, then a quarter of a swing: the keeper
    // turned by about 21 degrees.
    WarmUp(game);
    game.scene.menuSwingTime = 0.25f - FRAME_TIME;
    EXPECT_TRUE(MatchesReference("main_menu"));
}

// The attribute's number in the element of the screen file that has the
// name; -1 when either is missing.
int AttributeOf(const std::string& file, const std::string& name, const std::string& attribute)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    const size_t named = xml.find("name=\"" + name + "\"");
    if (named == std::string::npos)
        return -1;
    const size_t start = xml.rfind('<', named), end = xml.find('>', named);
    const std::string element = xml.substr(start, end - start);
    const size_t at = element.find(" " + attribute + "=\"");
    return at == std::string::npos ? -1 : std::stoi(element.substr(at + attribute.size() + 3));
}

// The keeper of the main menu keeps its share of the screen's height at
// every screen size (the field of view is vertical), while the screens are
// laid out at a scale of their own: the title of each size's main menu ends
// above the highest row the keeper's cap reaches in its swing.
TEST_F(SceneFrameTest, MainMenuTitleEndsAboveTheKeepersCapAtEveryScreenSize)
{
    CGame& game = Game(ScreenId::MainMenu);
    WarmUp(game);
    uint32_t capTop = FRAME_HEIGHT;
    // A whole swing, in sixteenths.
    for (int step = 0; step < 16; ++step) {
        game.scene.menuSwingTime = 0.125f * float(step) - FRAME_TIME;
        const std::vector<uint32_t> pixels = s_engine->Frame(game, FRAME_TIME);
        ASSERT_EQ(pixels.size(), size_t(FRAME_WIDTH) * FRAME_HEIGHT);
        for (uint32_t y = 0; y < capTop; ++y) {
            for (uint32_t x = 0; x < FRAME_WIDTH; ++x) {
                const uint32_t pixel = pixels[size_t(y) * FRAME_WIDTH + x];
                const int red = int((pixel >> 16) & 0xFF), green = int((pixel >> 8) & 0xFF), blue = int(pixel & 0xFF);
                if (red > 80 && red - green > 40 && red - blue > 40) {
                    capTop = y;
                    break;
                }
            }
        }
    }
    ASSERT_LT(capTop, FRAME_HEIGHT / 2) << "no cap in the upper half of the frame";
    for (const kv::game::SScreenSize& size : kv::game::SCREEN_SIZES) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const std::string file = std::string(kv::test::GameFolder()) + "/Data/Gui/" + std::to_string(size.width) +
                                 "/MM.xml";
        const int top = AttributeOf(file, "Title", "top"), height = AttributeOf(file, "Title", "height");
        ASSERT_GE(top, 0) << file;
        ASSERT_GT(height, 0) << file;
        const double cap = double(capTop) * size.height / FRAME_HEIGHT;
        EXPECT_LE(double(top + height), cap) << "the cap reaches row " << cap;
    }
}

TEST_F(SceneFrameTest, LevelSelectShowsTheTurningPreview)
{
    CGame& game = Level(ScreenId::LevelSelect, GameMode::Menus);
    // A turn of 22.5 degrees with the stars.
    WarmUp(game);
    EXPECT_TRUE(MatchesReference("level_select_preview"));
}

TEST_F(SceneFrameTest, FirstEasyLevelAtItsStart)
{
    CGame& game = Level(ScreenId::InGame, GameMode::Play, PLAY_CAMERA_Z);
    WarmUp(game);
    EXPECT_TRUE(MatchesReference("easy_level_start"));
}

// The play step gives every board mesh and sliding box its texture, so the
// drawing, on a const game object, only reads them.
TEST_F(SceneFrameTest, PlayStepTexturesTheBoardAndTheDrawingKeepsThem)
{
    CGame& game = Level(ScreenId::InGame, GameMode::Play, PLAY_CAMERA_Z);
    TurnRight(game);
    Settle(game);
    StepForward(game);
    ASSERT_EQ(game.board.slideList.GetCount(), 1u);
    std::vector<const TileMesh*> meshes;
    for (uint32_t i = 0; i < game.scene.tileMeshes.GetCount(); ++i)
        meshes.push_back(game.scene.tileMeshes.At(i));
    meshes.push_back(game.board.slideList.At(0)->mesh);
    StepPlayScene(game);
    std::vector<IImage*> stepped;
    for (const TileMesh* mesh : meshes) {
        EXPECT_NE(mesh->texture.Get(), nullptr) << mesh->textureFile;
        stepped.push_back(mesh->texture.Get());
    }
    const CGame& drawn = game;
    s_engine->FrameOf([&drawn] { RenderPlayScene(drawn); });
    for (size_t i = 0; i < meshes.size(); ++i)
        EXPECT_EQ(meshes[i]->texture.Get(), stepped[i]) << meshes[i]->textureFile;
}

TEST_F(SceneFrameTest, FirstPushWithTheBoxHalfWay)
{
    CGame& game = Level(ScreenId::InGame, GameMode::Play, PLAY_CAMERA_Z);
    // The box left of the keeper: turn toward it, then push.
    TurnRight(game);
    Settle(game);
    StepForward(game);
    ASSERT_EQ(game.board.slideList.GetCount(), 1u);
    const SlideRecord* slide = game.board.slideList.At(0);
    for (int frame = 0; frame < 600 && slide->progress < 0.5f; ++frame)
        UpdatePlay(game, FRAME_TIME);
    EXPECT_GE(slide->progress, 0.5f);
    EXPECT_LT(slide->progress, 0.6f);
    WarmUp(game);
    EXPECT_TRUE(MatchesReference("easy_level_push_half_way"));
}

TEST_F(SceneFrameTest, BoxOnGoalCarriesTheGoalBox)
{
    CGame& game = Level(ScreenId::InGame, GameMode::Play, PLAY_CAMERA_Z);
    TurnRight(game);
    Settle(game);
    for (int push = 0; push < 3; ++push) {
        StepForward(game);
        Settle(game);
    }
    ASSERT_EQ(game.board.goalMarkers.GetCount(), 1u);
    WarmUp(game);
    EXPECT_TRUE(MatchesReference("easy_level_box_on_goal"));
}

// A square room of side x side cells with the shipped board's types.
std::string RoomSource(uint32_t side)
{
    std::string text = "title Room\ntext Room\ndifficulty 0\n"
                       "box $ Bitmaps/Board/Box.png side 0 0 1 1 top 0 0 1 1\n"
                       "wall # Bitmaps/Board/WallSand.png side 0 0 1 1 top 0 0 1 1\n"
                       "floor space Bitmaps/Board/Floor.png uv 0 1 0 1\n"
                       "floor . Bitmaps/Board/Goal.png uv 0 1 0 1 goal\n"
                       "outside _\nlevel Room\ngoals 1\nshader Shader/Board.sha\nmap\n";
    const std::string wall(side, '#');
    std::string inner = "#" + std::string(side - 2, ' ') + "#";
    text += wall + "\n";
    for (uint32_t row = 1; row + 1 < side; ++row) {
        std::string line = inner;
        if (row == 1)
            line.replace(1, 3, "@$.");
        text += line + "\n";
    }
    return text + wall + "\nend\n";
}

// Pixels of the frame's outermost rows and columns that show the sand of
// the walls (the stars are grey, the ground black).
size_t BoardPixelsOnTheEdge(const std::vector<uint32_t>& pixels)
{
    size_t count = 0;
    for (uint32_t y = 0; y < FRAME_HEIGHT; ++y) {
        for (uint32_t x = 0; x < FRAME_WIDTH; ++x) {
            if (x != 0 && y != 0 && x + 1 != FRAME_WIDTH && y + 1 != FRAME_HEIGHT)
                continue;
            const uint32_t pixel = pixels[size_t(y) * FRAME_WIDTH + x];
            const int red = int((pixel >> 16) & 0xFF), blue = int(pixel & 0xFF);
            count += red > 80 && red - blue > 40;
        }
    }
    return count;
}

TEST_F(SceneFrameTest, TheLargestRoomThePresetShowsWholeStaysInsideTheFrame)
{
    uint32_t fits = 0;
    while (fits < 100 && PresetShowsWholeBoard(fits + 1, fits + 1, FRAME_WIDTH, FRAME_HEIGHT))
        ++fits;
    // The shipped levels are at most 10 cells across.
    ASSERT_GE(fits, 10u);
    for (const uint32_t side : {fits, fits + 1}) {
        SCOPED_TRACE(side);
        CGame& game = Game(ScreenId::InGame);
        kv::game::levels::CollectionSource source;
        std::string error;
        ASSERT_TRUE(kv::game::levels::ParseSource(RoomSource(side), &source, &error)) << error;
        game.board.collection = source.collection;
        game.board.levelIndex = 0;
        BuildLevel(game);
        game.view.cameraMode = CAMERA_START;
        SetCameraPreset(game.view, CAMERA_FREE);
        game.mode = GameMode::Play;
        const std::vector<uint32_t> pixels = s_engine->Frame(game, FRAME_TIME);
        ASSERT_EQ(pixels.size(), size_t(FRAME_WIDTH) * FRAME_HEIGHT);
        if (side == fits)
            EXPECT_EQ(BoardPixelsOnTheEdge(pixels), 0u);
        else
            EXPECT_GT(BoardPixelsOnTheEdge(pixels), 0u);
        s_engine->DeleteGame(m_game);
        m_game = nullptr;
    }
}

// A walled hall of side x side cells in the source's rows, top row first: a
// pillar every sixth cell each way and a box on its goal between them.
std::vector<std::string> HallRows(uint32_t side)
{
    return kv::game::test::PillarHallRows(side, side);
}

// The hall's source, with one goal for every box.
std::string HallText(const std::vector<std::string>& rows)
{
    int goals = 0;
    for (const std::string& row : rows)
        goals += int(std::count(row.begin(), row.end(), '*') + std::count(row.begin(), row.end(), '$'));
    return kv::game::test::PillarHallSource(rows, uint32_t(goals), "Hall", "16.5 16.5");
}

// The hall with the keeper at (16, 16) of the source's rows with a box and
// a goal beside it; large enough that the camera shows only part of it.
std::string HallSource(uint32_t side)
{
    std::vector<std::string> rows = HallRows(side);
    rows[16][16] = '@';
    rows[17][17] = '$';
    rows[19][17] = '.';
    return HallText(rows);
}

// A hall of 72 x 72 cells, of which the camera shows a part: over the
// keeper near one corner (F5), and the level select's turning preview of
// its middle. The frames must show every piece of the board in view as a
// board drawn whole would.
TEST_F(SceneFrameTest, ALargeBoardShowsThePartInView)
{
    struct SCase {
        const char* reference;
        ScreenId screen;
        GameMode mode;
        int32_t camera;
    };
    const SCase cases[] = {
        {"hall_over_the_keeper", ScreenId::InGame, GameMode::Play, CAMERA_FOLLOW},
        {"hall_preview", ScreenId::LevelSelect, GameMode::Menus, CAMERA_FREE},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.reference);
        CGame& game = Game(c.screen);
        kv::game::levels::CollectionSource source;
        std::string error;
        ASSERT_TRUE(kv::game::levels::ParseSource(HallSource(72), &source, &error)) << error;
        game.board.collection = source.collection;
        game.board.levelIndex = 0;
        BuildLevel(game);
        game.view.cameraMode = CAMERA_START;
        SetCameraPreset(game.view, CAMERA_FREE);
        SetCameraPreset(game.view, c.camera);
        game.mode = c.mode;
        if (c.mode == GameMode::Play)
            UpdatePlay(game, FRAME_TIME);
        WarmUp(game);
        // The same triangles whichever way they are drawn: only a few edge
        // pixels may differ.
        const std::vector<uint32_t> pixels = s_engine->Frame(game, FRAME_TIME);
        EXPECT_TRUE(kv::gfx9::testing::MatchesGolden(std::string(KV_SCENE_GOLDEN_DIR "/") + c.reference + ".png",
                                                    pixels, FRAME_WIDTH, FRAME_HEIGHT, {3, 0.0005}));
        s_engine->DeleteGame(m_game);
        m_game = nullptr;
    }
}

// On a hall of 40 x 40 cells (three by three board pieces) the keeper,
// over whom the camera stands (F5), pushes a box over a piece edge: the box
// from cell (22, 16) of the board into (22, 15), its goal beside the
// keeper, and steps back. The frame shows the box in its new cell and the
// old cell plain floor, and is the frame drawn after the box meshes are
// rebuilt whole.
TEST_F(SceneFrameTest, APushOverAPieceEdgeShowsTheBoxInItsNewCell)
{
    CGame& game = Game(ScreenId::InGame);
    // Board row y is the source's row 39 - y.
    std::vector<std::string> rows = HallRows(40);
    rows[39 - 17][22] = '@';
    rows[39 - 16][22] = '$';
    rows[39 - 17][23] = '.';
    kv::game::levels::CollectionSource source;
    std::string error;
    ASSERT_TRUE(kv::game::levels::ParseSource(HallText(rows), &source, &error)) << error;
    game.board.collection = source.collection;
    game.board.levelIndex = 0;
    BuildLevel(game);
    game.view.cameraMode = CAMERA_START;
    SetCameraPreset(game.view, CAMERA_FREE);
    SetCameraPreset(game.view, CAMERA_FOLLOW);
    game.mode = GameMode::Play;
    UpdatePlay(game, FRAME_TIME);
    WarmUp(game);
    StepForward(game);
    Settle(game);
    // A step back leaves the old cell to be seen between keeper and box.
    StepBack(game);
    Settle(game);
    ASSERT_EQ(game.keeper.keeperY, 17.0f);
    ASSERT_EQ(game.board.workingObjects[CellIndex(game.board, 22, 15)], '$');
    ASSERT_EQ(game.board.workingObjects[CellIndex(game.board, 22, 16)], 0);
    UpdatePlay(game, FRAME_TIME);
    // Two frames of a star field at rest, alike but for the board.
    const std::vector<uint32_t> pushed = s_engine->Frame(game, 0);
    EXPECT_TRUE(kv::gfx9::testing::MatchesGolden(std::string(KV_SCENE_GOLDEN_DIR "/hall_after_a_push.png"), pushed,
                                                FRAME_WIDTH, FRAME_HEIGHT, {3, 0.0005}));
    game.geometry->Rebuild(game, CHANGE_BOXES);
    const std::vector<uint32_t> whole = s_engine->Frame(game, 0);
    ASSERT_EQ(whole.size(), pushed.size());
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); ++i)
        differing += whole[i] != pushed[i];
    EXPECT_EQ(differing, 0u) << "pixels unlike the whole rebuild's frame";
}

// The screen rectangle of a mesh's box under a figure's world transform.
struct SScreenBox {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};

SScreenBox ProjectedBox(kv::CSceneObject* figure, const kv::COrientedBox& box)
{
    kv::CQuaternion orientation;
    kv::CVector3 position, scaling;
    figure->GetWorldOrientation(&orientation);
    figure->GetWorldPosition(&position);
    figure->GetWorldScaling(&scaling);
    const kv::CMatrix4& view = Application().view;
    const kv::CMatrix4& projection = Application().projection;
    SScreenBox screen;
    for (int corner = 0; corner < 8; ++corner) {
        const kv::CVector3 local = {box.centre.x + ((corner & 1) ? 1 : -1) * box.halfExtents[0],
                                    box.centre.y + ((corner & 2) ? 1 : -1) * box.halfExtents[1],
                                    box.centre.z + ((corner & 4) ? 1 : -1) * box.halfExtents[2]};
        kv::CVector3 world = orientation.Rotate({local.x * scaling.x, local.y * scaling.y, local.z * scaling.z});
        world = {world.x + position.x, world.y + position.y, world.z + position.z};
        const kv::CVector3 eye = view.TransformPoint(world);
        float clip[4];
        for (int column = 0; column < 4; ++column)
            clip[column] = eye.x * projection.m[column] + eye.y * projection.m[4 + column] +
                           eye.z * projection.m[8 + column] + projection.m[12 + column];
        const float x = (clip[0] / clip[3] + 1.0f) * 0.5f * float(FRAME_WIDTH);
        const float y = (1.0f - clip[1] / clip[3]) * 0.5f * float(FRAME_HEIGHT);
        screen = {std::min(screen.left, x), std::min(screen.top, y), std::max(screen.right, x),
                  std::max(screen.bottom, y)};
    }
    return screen;
}

TEST_F(SceneFrameTest, ObjectFilesNameMeshesThatLoadWithTheirShaderAndTexture)
{
    kv::CEngineServices* services = Application().engineServices.Get();
    const std::pair<const char*, const char*> files[] = {{"Objects/Keeper.obj", "Meshes/Keeper"},
                                                         {"Objects/GoodBox.obj", "Meshes/GoodBox"}};
    for (const auto& [file, meshName] : files) {
        SCOPED_TRACE(file);
        kv::CSceneObject* root = services->LoadObjectFile(file);
        ASSERT_NE(root, nullptr);
        // The root and its parts: every mesh object names a mesh that loads.
        std::vector<kv::CSceneObject*> objects = {root};
        for (uint32_t i = 0; i < root->GetChildCount(); ++i)
            objects.push_back(root->GetChild(i));
        int meshObjects = 0;
        for (kv::CSceneObject* object : objects) {
            if (object->GetType() != kv::SCENE_OBJECT_MESH)
                continue;
            ++meshObjects;
            const char* name = static_cast<kv::CMeshObject*>(object)->GetMeshName();
            EXPECT_STREQ(name, meshName);
            kv::CMesh* mesh = services->GetMesh(name);
            ASSERT_NE(mesh, nullptr) << name;
            EXPECT_GT(mesh->GetPrimitiveCount(), 0u);
            IShader* shader = services->LoadShaderFile(mesh->GetShaderFile());
            EXPECT_NE(shader, nullptr) << mesh->GetShaderFile();
            if (shader)
                shader->Release();
            ASSERT_EQ(mesh->GetFileCount(), 1u);
            EXPECT_STREQ(mesh->GetFile(0)->variable, "tdiff");
            IImage* texture = services->GetTexture(mesh->GetFile(0)->textureFile);
            EXPECT_NE(texture, nullptr) << mesh->GetFile(0)->textureFile;
            if (texture)
                texture->Release();
            mesh->Release();
        }
        EXPECT_EQ(meshObjects, 1);
        for (size_t i = 1; i < objects.size(); ++i)
            objects[i]->Release();
        root->Release();
    }
}

TEST_F(SceneFrameTest, FiguresCoverTheScreenAreaOfTheirBoxes)
{
    CGame& game = Game(ScreenId::MainMenu);
    struct SCase {
        kv::CSceneObject* figure;
        const char* meshName;
        double lowestShare, highestShare; // of the box's screen rectangle
    };
    const SCase cases[] = {{game.scene.keeperFigure.Get(), "Meshes/Keeper", 0.3, 0.8},
                           {game.scene.goalBoxModel.Get(), "Meshes/GoodBox", 0.9, 1.0}};
    SLight* light = CreateMainMenuLight();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.meshName);
        ASSERT_NE(c.figure, nullptr);
        // In front of the camera, turned a little so three sides show.
        kv::CQuaternion orientation;
        orientation.RotateY(20.0f);
        const kv::CVector3 position(0.0f, 5.0f, -450.0f), origin(0, 0, 0), unit(1, 1, 1);
        const kv::CQuaternion identity;
        c.figure->SetOrientation(&orientation);
        c.figure->SetPosition(&position);
        c.figure->Update(&identity, &origin, &unit);
        IDrawcore* kernel = Application().drawcore.Get();
        const std::vector<uint32_t> pixels = s_engine->FrameOf([&] {
            kernel->SetAmbient(0xFF404040u);
            kernel->SetLight(0, light);
            c.figure->Render(kernel, Application().camera.Get(), nullptr);
            kernel->SetLight(0, nullptr);
        });
        ASSERT_EQ(pixels.size(), size_t(FRAME_WIDTH) * FRAME_HEIGHT);

        kv::CMesh* mesh = Application().engineServices->GetMesh(c.meshName);
        ASSERT_NE(mesh, nullptr);
        kv::COrientedBox box;
        mesh->GetBox(&box);
        mesh->Release();
        const SScreenBox expected = ProjectedBox(c.figure, box);
        SScreenBox drawn;
        size_t lit = 0;
        for (uint32_t y = 0; y < FRAME_HEIGHT; ++y) {
            for (uint32_t x = 0; x < FRAME_WIDTH; ++x) {
                if (kv::game::test::LitPixels({pixels[size_t(y) * FRAME_WIDTH + x]}) == 0)
                    continue;
                ++lit;
                drawn = {std::min(drawn.left, float(x)), std::min(drawn.top, float(y)),
                         std::max(drawn.right, float(x)), std::max(drawn.bottom, float(y))};
            }
        }
        // The figure stays inside its box's rectangle and spans most of it
        // (the box's near corners reach out further than the figure).
        EXPECT_GE(drawn.left, expected.left - 2.0f);
        EXPECT_LE(drawn.right, expected.right + 2.0f);
        EXPECT_GE(drawn.top, expected.top - 2.0f);
        EXPECT_LE(drawn.bottom, expected.bottom + 2.0f);
        EXPECT_GT(drawn.right - drawn.left, 0.75f * (expected.right - expected.left));
        EXPECT_GT(drawn.bottom - drawn.top, 0.85f * (expected.bottom - expected.top));
        const double area = double(expected.right - expected.left) * double(expected.bottom - expected.top);
        EXPECT_GT(double(lit), c.lowestShare * area);
        EXPECT_LE(double(lit), c.highestShare * area);
    }
    kv::ModuleMemory()->Free(light);
}

} // namespace

