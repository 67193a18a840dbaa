#include "game/board_geometry.h"

#include "game/board.h"
#include "game/game.h"
#include "kv/IMemory.h"

void BuildWallMeshes(CGame* game, bool clear)
{
    if (game->geometry)
        game->geometry->BuildWallMeshes(game, clear);
}

void BuildBoxMeshes(CGame* game, bool clear)
{
    if (game->geometry)
        game->geometry->BuildBoxScan(game, clear);
    UpdateGoalMarkers(game);
}

SlideRecord* GetSlideRecord(CGame* game, float x, float y, bool* created)
{
    const uint8_t c = game->workingObjects[CellIndex(game, int32_t(x), int32_t(y))];
    const BoxType* type = FindBoxType(game, c);
    if (!type)
        return nullptr;
    for (uint32_t i = 0; i < game->slideList.GetCount(); ++i) {
        SlideRecord* record = game->slideList.At<SlideRecord*>(i);
        if (record->position.x == x && record->position.y == y) {
            *created = false;
            return record;
        }
    }
    *created = true;
    IMemory* memory = kv::ModuleMemory();
    auto* mesh = static_cast<TileMesh*>(memory->Alloc(sizeof(TileMesh)));
    *mesh = {TILE_BOX, type->character, type->textureFile, nullptr, nullptr, 0};
    if (game->geometry)
        game->geometry->BuildSlideMesh(game, mesh, *type);
    auto* record = static_cast<SlideRecord*>(memory->Alloc(sizeof(SlideRecord)));
    *record = {};
    record->mesh = mesh;
    return record;
}

void FreeSlideRecord(CGame* game, SlideRecord* record)
{
    if (game->geometry)
        game->geometry->ReleaseTileMesh(record->mesh);
    kv::ModuleMemory()->Free(record->mesh);
    kv::ModuleMemory()->Free(record);
}
