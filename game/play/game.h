#pragma once
// The game's state object. This holds the fields of the collections, the
// board, its moves and the play update; screens, scene and sound add theirs.

#include <cstdint>

#include "core/dynamic_array.h"
#include "core/module_memory.h"
#include "engine/base/math.h"

struct IFileSystem;
struct Collection;
struct IBoardGeometry;
struct IJingles;
namespace kv { class CStreamDeclaration; }

class CGame : public kv::CAllocated {
public:
    explicit CGame(IFileSystem* fileSystem);
    ~CGame();
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    IFileSystem* fileSystem;
    // Seams to the board geometry and the jingles; null draws and plays nothing.
    IBoardGeometry* geometry = nullptr;
    IJingles* jingles = nullptr;

    int32_t mode = 1; // 0 menus, 1 start, 2 play, 3 next level, 4 quit
    uint32_t collectionIndex = 0;
    kv::CDynamicArray collectionList{sizeof(void*)}; // CollectionEntry*
    Collection* collection = nullptr;
    uint32_t levelIndex = 0;

    uint8_t* workingTiles = nullptr;
    uint8_t* workingObjects = nullptr;
    kv::CDynamicArray slideList{sizeof(void*)};   // SlideRecord*
    kv::CDynamicArray goalMarkers{sizeof(void*)}; // GoalMarker*
    kv::CDynamicArray tileMeshes{sizeof(void*)};  // TileMesh*, creation order
    kv::CStreamDeclaration* boardStreamDeclaration = nullptr;
    kv::CDynamicArray moveHistory{sizeof(int32_t)};

    int32_t busy = 0;
    float keeperX = 5, keeperY = 5;
    float idleTimer = 0, bobPhase = 0, idleYaw = 0, idleRoll = 0;
    int32_t idleKind = 0;
    int32_t facing = 0;
    float targetX = 5, targetY = 5;
    float dx = 0, dy = 0;
    float heading = 0, headingAtMoveStart = 0, turnDelta = 0;
    float turnProgress = 0, stepProgress = 0;
    int32_t slideEnded = 0;
    int32_t timerRunning = 0;
    float playSeconds = 0;
};
