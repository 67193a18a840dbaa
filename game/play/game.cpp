#include "game/play/game.h"

#include "game/play/board.h"
#include "game/scene/board_geometry.h"
#include "game/play/collection.h"
#include "engine/geometry/stream_declaration.h"

CGame::CGame(IFileSystem* files) : fileSystem(files) {}

CGame::~CGame()
{
    FreeCollectionList(this);
    ClearGoalMarkers(this);
    for (uint32_t i = 0; i < slideList.GetCount(); ++i)
        FreeSlideRecord(this, slideList.At<SlideRecord*>(i));
    slideList.Clear();
    ClearTileMeshes(this);
    if (boardStreamDeclaration)
        boardStreamDeclaration->Release();
    FreeBoard(this);
    FreeCollection(this, collection);
}
