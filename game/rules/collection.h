#pragma once
// Level collections (".col") and their progress files (".coi").

#include <cstdint>

#include "core/dynamic_array.h"
#include "core/module_memory.h"
#include "kv/IShader.h"
#include "kv/Light.h"
#include "kv/Ref.h"

struct IFileSystem;
struct IStream;
struct ISystem;

namespace kv::game {

struct SBoardState;

struct FloorType {
    uint8_t character;
    char* textureFile;
    float uv[4];
    uint8_t goal; // 1: the floor is a goal cell
};

// Wall and box types share their fields: the side rectangle, then the top.
struct WallType {
    uint8_t character;
    char* textureFile;
    float sideUv[4];
    float topUv[4];
};
using BoxType = WallType;

struct Level : CAllocated {
    char* name = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t spare = 0;
    uint32_t goalCount = 0;
    char* shaderFile = nullptr;
    CRef<IShader> shader; // loaded by the level scene's steps
    uint32_t ambient = 0;      // 0xAARRGGBB
    CArrayOf<SLight*> lights;
    uint8_t* tiles = nullptr;
    uint8_t* objects = nullptr;
};

struct Collection : CAllocated {
    char* title = nullptr;
    char* secondText = nullptr;
    uint32_t difficulty = 0; // 0 easy, 1 normal, 2 hard
    CArrayOf<FloorType*> floorTypes;
    CArrayOf<WallType*> wallTypes;
    CArrayOf<BoxType*> boxTypes;
    CArrayOf<Level*> levels;

    Level* GetLevel(uint32_t index) const { return levels.At(index); }
    FloorType* GetFloorType(uint32_t index) const { return floorTypes.At(index); }
    WallType* GetWallType(uint32_t index) const { return wallTypes.At(index); }
    BoxType* GetBoxType(uint32_t index) const { return boxTypes.At(index); }
};

struct CollectionEntry {
    char* path;  // full path of the ".col" file, forward slashes
    char* title;
    uint32_t unlockedCount;
};

// The folder the scan lists, relative to the program's folder.
inline constexpr const char* COLLECTION_FOLDER = "Data/Collections/";

// Lists every readable collection of COLLECTION_FOLDER with its progress in
// board.collectionList, in place of what it held. A file left out gets one
// log line through the system object, when there is one, naming it and why.
void ScanCollections(IFileSystem* fileSystem, SBoardState& board, ISystem* system = nullptr);
void FreeCollectionList(SBoardState& board);
// The collection file at path, or null when it does not open or read; then
// refusal, when given, receives why, as the scan's line words it.
Collection* LoadCollection(IFileSystem* fileSystem, const char* path, const char** refusal = nullptr);
void FreeCollection(Collection* collection);
// Raises the selected collection's progress to the level index once the
// player reaches a level past it, in memory and in its progress file. False,
// with one log line through the system object when there is one, when the
// file could not be written: the level stays freed for this run only.
bool SaveProgress(IFileSystem* fileSystem, SBoardState& board, ISystem* system = nullptr);

// Reads a whole collection from a stream positioned at its start. A file
// whose counts or lengths promise more than it holds, or that has no level,
// gives null and leaves nothing allocated; refusal, when given, then
// receives why.
Collection* ReadCollection(IStream* stream, const char** refusal = nullptr);
// Writes the collection in file order; returns false when a write fails.
bool WriteCollection(IStream* stream, const Collection* collection);

// 0xFF888888 without lights, else the first light's ambient colour.
uint32_t AmbientColour(const Level& level);

// Texts, records and arrays of the collection records, through IMemory.
char* CopyText(const char* text);
void FreeText(char* text);
FloorType* NewFloorType();
WallType* NewWallType();
SLight* NewLight();
void FreeLevel(Level* level);

} // namespace kv::game
