/*
 * Builds playable boards for tests out of rows of map text. The rows become the source of a
 * one-level collection, the parser reads it, and BuildLevel lays the board out with recorders in
 * place of the jingles and the board geometry. The geometry recorder notes a word for each piece
 * of work and passes the call on when it holds a real geometry. Both logs are cleared once the
 * board stands, so a test sees just what its own actions cause.
 */
#include "game/rules/level.h"
#include "game/play/testing/game_fixture.h"

#include <gtest/gtest.h>

#include "core/engine_session.h"
#include "core/memory.h"
#include "core/module_memory.h"
#include "engine/geometry/vertex_stream.h"
#include "game/rules/board.h"
#include "game/rules/collection.h"
#include "game/rules/level_source.h"
#include "game/play/play.h"
#include "kv/IImage.h"

namespace kv::game::test {
int LiveBlocks()
{
    return kv::core::StaticMemory().GetLiveBlocks();
}

std::string SourceOf(const std::vector<std::string>& rows, int goalCount)
{
    std::string text =
        "title Test\ntext Second\ndifficulty 1\n"
        "box $ box.png side 0 1 0 1 top 0 1 0 1\n"
        "wall # wall.png side 0 1 0 1 top 0 1 0 1\n"
        "floor space floor.png uv 0 1 0 1\n"
        "floor . goal.png uv 0 1 0 1 goal\n"
        "outside _\nopen\n"
        "level One\n";
    int boxes = 0, goals = 0;
    for (const std::string& row : rows) {
        for (char c : row) {
            // A '*' raises both tallies, being a box on its goal: the row "*@" gives one box and
            // one goal, hence "goals 1" when goalCount is negative.
            boxes += c == '$' || c == '*';
            goals += c == '.' || c == '*' || c == '+';
        }
    }
    text += "goals " + std::to_string(goalCount >= 0 ? goalCount : std::min(boxes, goals)) + "\nshader board.sha\nmap\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text + "end\n";
}

void CRecordingGeometry::Rebuild(CGame& game, uint32_t changes)
{
    // The flags combine, so one call can log several words, in this order whatever the caller
    // meant first.
    if (changes & CHANGE_FLOORS)
        calls.push_back("floors");
    if (changes & CHANGE_WALLS)
        calls.push_back("walls");
    if (changes & CHANGE_BOXES)
        calls.push_back("boxes");
    if (m_real)
        m_real->Rebuild(game, changes);
}

void CRecordingGeometry::RebuildBoxesAt(CGame& game, const int32_t* cells, uint32_t count)
{
    calls.push_back("boxes");
    if (m_real)
        m_real->RebuildBoxesAt(game, cells, count);
}

TileMesh* CRecordingGeometry::CreateSlideMesh(CGame& game, const BoxType& type)
{
    calls.push_back("slide mesh");
    if (m_real)
        return m_real->CreateSlideMesh(game, type);
    // Even without real geometry a slide needs a mesh: AdvanceSlides reads its character to put
    // the box into the target cell.
    return new TileMesh(TILE_BOX, type.character, type.textureFile, nullptr, 10);
}

void CRecordingGeometry::FreeTileMesh(TileMesh* mesh)
{
    calls.push_back("release mesh");
    // Must mirror CreateSlideMesh: whichever side made the mesh frees it.
    if (m_real)
        m_real->FreeTileMesh(mesh);
    else
        delete mesh;
}

void CRecordingGeometry::ClearTileMeshes(CGame& game)
{
    calls.push_back("clear meshes");
    if (m_real)
        m_real->ClearTileMeshes(game);
}

CBoardGame::CBoardGame(const std::vector<std::string>& rows, int goalCount, bool realGeometry)
    : m_game(new CGame(m_session.Files(), new CRecordingGeometry(realGeometry), new CRecordingJingles)),
      jingles(static_cast<CRecordingJingles&>(*m_game->jingles)),
      geometry(static_cast<CRecordingGeometry&>(*m_game->geometry))
{
    kv::game::levels::CollectionSource source;
    std::string error;
    // The source's text lists the rows top down, from the board's last.
    const std::vector<std::string> text(rows.rbegin(), rows.rend());
    EXPECT_TRUE(kv::game::levels::ParseSource(SourceOf(text, goalCount), &source, &error)) << error;
    m_game->board.collection = source.collection;
    // EXPECT_TRUE records a failed parse but does not leave the constructor, so a null collection
    // can get here.
    if (m_game->board.collection)
        BuildLevel(*m_game);
    jingles.calls.clear();
    geometry.calls.clear();
}

CBoardGame::~CBoardGame()
{
    // Runs before the members are destroyed, so the session outlives the game that uses its file
    // system.
    delete m_game;
}

uint8_t CBoardGame::ObjectAt(int x, int y)
{
    return m_game->board.workingObjects[CellIndex(m_game->board, x, y)];
}

int CBoardGame::Settle(float frameTime)
{
    int frames = 0;
    // A finished slide leaves the list in a later idle frame, which counts too. The cap ends a
    // wait that cannot progress, such as a frame time of 0.
    while ((m_game->keeper.busy || m_game->board.slideList.GetCount()) && frames < 1000) {
        UpdatePlay(*m_game, frameTime);
        ++frames;
    }
    return frames;
}

} // namespace kv::game::test
