#pragma once
// The game's state object: the mode machine's mode, the screen bookkeeping,
// the sound handles, the board, the scene resources, the view and the
// keeper's motion, grouped by concern. It is the first input handler of the
// input system and owns the board geometry and the jingles it plays.

#include <cstdint>
#include <string>
#include <vector>

#include "core/dynamic_array.h"
#include "core/module_memory.h"
#include "engine/base/math.h"
#include "game/state/camera_mode.h"
#include "kv/IInputHandler.h"
#include "kv/Ref.h"

struct IFileSystem;
struct SInputEvent;
struct SLight;

namespace kv {
class CScreenWidget;
class CSceneObject;
class CWidget;
} // namespace kv

namespace kv::game {

struct Collection;
struct CollectionEntry;
struct GoalMarker;
struct Level;
struct SlideRecord;
struct TileMesh;
class CStarField;
class IBoardGeometry;
class IJingles;

enum class GameMode : int32_t { Menus = 0, Start = 1, Play = 2, NextLevel = 3, Quit = 4 };
enum class ScreenId : int32_t {
    Unset = 0,
    MainMenu = 1,
    LevelSelect = 2,
    Options = 3,
    Credits = 4,
    None = 5,
    InGame = 6,
};

constexpr int32_t JINGLE_COUNT = 6;

// What the in-game confirm box's OK does.
enum ConfirmPurpose : int32_t { CONFIRM_EXIT = 0, CONFIRM_RESTART = 1 };

// The option values the options screen restores on "Back".
struct SSavedOptions {
    int32_t effectVolume = 0, musicVolume = 0, width = 0, height = 0, bitDepth = 0;
    char* musicFolder = nullptr; // IMemory copy, or null
};

struct SScreenState {
    ScreenId currentScreen = ScreenId::InGame;
    ScreenId requestedScreen = ScreenId::Unset;
    int32_t confirmPurpose = CONFIRM_EXIT;
    CScreenWidget* dialog = nullptr; // owned
    // Why the current screen's file did not load ("Screen file "<path>" is
    // missing or damaged"), or empty.
    std::string loadFailure;
    SSavedOptions savedOptions;
    uint32_t lastShownMoveCount = 0;
};

struct SSoundState {
    int32_t jingleSamples[JINGLE_COUNT];  // -1: not loaded
    int32_t jingleChannels[JINGLE_COUNT]; // 0: no channel
    int32_t musicPlaying = 0;
    CArrayOf<char*> musicList; // IMemory texts, full paths

    SSoundState()
    {
        for (int32_t i = 0; i < JINGLE_COUNT; ++i) {
            jingleSamples[i] = -1;
            jingleChannels[i] = 0;
        }
    }
};

struct SBoardState {
    uint32_t collectionIndex = 0;
    CArrayOf<CollectionEntry*> collectionList;
    Collection* collection = nullptr;
    uint32_t levelIndex = 0;
    uint8_t* workingTiles = nullptr;   // IMemory, width x height
    uint8_t* workingObjects = nullptr; // IMemory, width x height
    CArrayOf<SlideRecord*> slideList;
    CArrayOf<GoalMarker*> goalMarkers;
    CArrayOf<int32_t> moveHistory;
};

// The board stream declaration belongs to the board geometry (see geometry).
// The star field and the two figures are held with a reference each; the
// destructor of whatever holds the record (the game object) needs their
// classes complete.
struct SSceneState {
    CRef<CStarField> starField;
    CArrayOf<SLight*> menuLights;
    CArrayOf<TileMesh*> tileMeshes; // creation order
    CRef<CSceneObject> keeperFigure;
    CRef<CSceneObject> goalBoxModel;
    // The level whose shader the scene steps asked for since the last level
    // build: a script that does not load is not asked for at every frame.
    const Level* shaderAskedFor = nullptr;
    // The main menu keeper's swing, in seconds; its step moves it.
    float menuSwingTime = 0;
};

struct SViewState {
    bool rotateDrag = false, zoomDrag = false;
    CQuaternion boardOrientation;
    CVector3 boardPosition{0, 0, 0};
    int32_t cameraMode = CAMERA_START;
    float yaw = 45, pitch = 45; // degrees
};

struct SKeeperState {
    bool busy = false; // a move runs
    float keeperX = 5, keeperY = 5;
    float idleTimer = 0, bobPhase = 0, idleYaw = 0, idleRoll = 0;
    int32_t idleKind = 0;
    int32_t facing = 0;
    float targetX = 5, targetY = 5;
    float dx = 0, dy = 0;
    float heading = 0, headingAtMoveStart = 0, turnDelta = 0; // degrees
    float turnProgress = 0, stepProgress = 0;
    bool slideEnded = false;
};

class CGame : public IInputHandler, public CAllocated {
public:
    // The game owns geometry and jingles; null gives the real ones over the
    // application's engine objects and sound system. Tests pass recorders.
    explicit CGame(IFileSystem* fileSystem, IBoardGeometry* geometry = nullptr, IJingles* jingles = nullptr);
    ~CGame() override;
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    // The game's keys, buttons, drags, wheel and joystick; true consumes.
    int32_t OnInputEvent(const SInputEvent* event) override;

    // The screens' click handlers (click callbacks: the clicked widget is
    // ignored; they reach the game through the application). The key
    // handling calls several of them directly.
    static void OnStartClick(CWidget* widget);
    static void OnOptionsClick(CWidget* widget);
    static void OnCreditsClick(CWidget* widget);
    static void OnMenuExitClick(CWidget* widget);
    static void OnMenuExitConfirmClick(CWidget* widget);
    static void OnMenuExitCancelClick(CWidget* widget);
    static void OnHomeClick(CWidget* widget);
    static void OnInstallerSiteClick(CWidget* widget);
    static void OnPlayClick(CWidget* widget);
    static void OnPrevCollectionClick(CWidget* widget);
    static void OnNextCollectionClick(CWidget* widget);
    static void OnPrevLevelClick(CWidget* widget);
    static void OnNextLevelClick(CWidget* widget);
    static void OnBackClick(CWidget* widget);
    static void OnOptionsOkClick(CWidget* widget);
    static void OnOptionsBackClick(CWidget* widget);
    static void OnOptionsNotSavedOkClick(CWidget* widget);
    static void OnSfxPrevClick(CWidget* widget);
    static void OnSfxNextClick(CWidget* widget);
    static void OnGameRestartClick(CWidget* widget);
    static void OnGameExitClick(CWidget* widget);
    static void OnGameCancelClick(CWidget* widget);
    static void OnLevelFinishedOkClick(CWidget* widget);
    static void OnProgressNotSavedOkClick(CWidget* widget);

    CBorrowed<IFileSystem> fileSystem; // the creator's, which outlives the game object
    GameMode mode = GameMode::Start;
    SScreenState screens;
    SSoundState sound;
    SBoardState board;
    SSceneState scene;
    SViewState view;
    SKeeperState keeper;
    bool timerRunning = false;
    float playSeconds = 0;

    IBoardGeometry* geometry; // owned, never null
    IJingles* jingles;        // owned, never null; plays over the sound record

    // True the first time a screen is found to lack the control, so that
    // each missing control is logged once, not in every frame.
    bool NoteMissingControl(const char* name);

private:
    std::vector<std::string> m_missingControls;
};

} // namespace kv::game
