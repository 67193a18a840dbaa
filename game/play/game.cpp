#include "game/state/game.h"

#include <string>
#include <vector>

#include "engine/scene/scene_object.h"
#include "game/state/application.h"
#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/scene/board_geometry.h"
#include "game/scene/level_scene.h"
#include "game/scene/star_field.h"
#include "game/screens/screens.h"
#include "game/rules/jingles.h"
#include "game/sound/sound.h"
#include "kv/IInput.h"
#include "kv/IMemory.h"

namespace kv::game {

CGame::CGame(IFileSystem* files, IBoardGeometry* boardGeometry, IJingles* gameJingles)
    : fileSystem(files), geometry(boardGeometry ? boardGeometry : new CBoardGeometry),
      jingles(gameJingles ? gameJingles : new CGameSound(sound, Application()))
{
}

CGame::~CGame()
{
    IInput* input = Application().input.Get();
    if (input)
        input->UnregisterHandler(this);
    ClearMusicList(sound);
    jingles->Free();
    ModuleMemory()->FreeRef(reinterpret_cast<void**>(&screens.savedOptions.musicFolder));
    scene.starField.Reset();
    FreeCollectionList(board);
    CloseDialog(screens);
    ClearGoalMarkers(board);
    ClearSlideList(*this);
    for (uint32_t i = 0; i < scene.menuLights.GetCount(); ++i)
        ModuleMemory()->Free(scene.menuLights.At(i));
    scene.menuLights.Clear();
    FreeBoard(board);
    geometry->ClearTileMeshes(*this);
    // The geometry holds the board stream declaration.
    delete geometry;
    geometry = nullptr;
    ReleaseGoalBoxModel(scene);
    ReleaseKeeperFigure(scene);
    FreeCollection(board.collection);
    board.collection = nullptr;
    delete jingles;
    jingles = nullptr;
}

bool CGame::NoteMissingControl(const char* name)
{
    for (const std::string& missing : m_missingControls)
        if (missing == name)
            return false;
    m_missingControls.emplace_back(name);
    return true;
}

} // namespace kv::game
