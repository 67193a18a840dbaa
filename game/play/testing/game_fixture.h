#pragma once
// Shared pieces of the game tests: the memory manager, a scratch folder, recording jingles and geometry, and boards from maps.

#include <string>
#include <vector>

#include "core/engine_session.h"
#include "core/testing/scratch_folder.h"
#include "game/state/game.h"
#include "game/scene/board_geometry.h"
#include "game/rules/jingles.h"

struct IFileSystem;

namespace kv::game::test {

// Live blocks of the process's memory manager.
int LiveBlocks();

// A fresh scratch folder that the process works in (the scan lists the
// current folder) and removes again.
class CScratchFolder : public kv::test::CScratchFolder {
public:
    CScratchFolder() : kv::test::CScratchFolder("kv-game") { Enter(); }
};

class CRecordingJingles final : public IJingles {
public:
    void Load() override { calls.push_back("load"); }
    void Free() override { calls.push_back("free"); }
    void Play(int32_t jingle) override { calls.push_back("play " + std::to_string(jingle)); }
    void Stop(int32_t jingle) override { calls.push_back("stop " + std::to_string(jingle)); }
    bool IsPlaying(int32_t jingle) override { return jingle >= 0 && jingle < 6 && playing[jingle]; }

    std::vector<std::string> calls;
    bool playing[6] = {};
};

// Records the board's geometry calls; with real set it also hands them to
// the game's real geometry, so the meshes exist.
class CRecordingGeometry final : public IBoardGeometry {
public:
    explicit CRecordingGeometry(bool real) : m_real(real ? new CBoardGeometry : nullptr) {}
    ~CRecordingGeometry() override { delete m_real; }
    void Rebuild(CGame& game, uint32_t changes) override;
    // Recorded as "boxes", as a rebuild of the box meshes.
    void RebuildBoxesAt(CGame& game, const int32_t* cells, uint32_t count) override;
    TileMesh* CreateSlideMesh(CGame& game, const BoxType& type) override;
    void FreeTileMesh(TileMesh* mesh) override;
    void ClearTileMeshes(CGame& game) override;
    CStreamDeclaration* StreamDeclaration() override { return m_real ? m_real->StreamDeclaration() : nullptr; }
    // The real geometry, or null.
    CBoardGeometry* Real() { return m_real; }

    std::vector<std::string> calls;

private:
    CBoardGeometry* m_real;
};

// A game on the engine's file system whose current collection holds the given maps (in
// the standard notation, rows[y] holding cell row y; the goal count, unless given, is the smaller of
// the boxes and the goal cells), with
// recording seams and the first level's board built.
class CBoardGame {
public:
    explicit CBoardGame(const std::vector<std::string>& rows, int goalCount = -1, bool realGeometry = false);
    ~CBoardGame();
    CBoardGame(const CBoardGame&) = delete;
    CBoardGame& operator=(const CBoardGame&) = delete;
    CGame* operator->() { return m_game; }
    CGame& Get() { return *m_game; }
    // The object character at a cell of the working layer.
    uint8_t ObjectAt(int x, int y);
    // Frames of the given time until no move and no slide runs; their count.
    int Settle(float frameTime);

private:
    kv::CEngineSession m_session;
    CGame* m_game;

public:
    // Owned by the game.
    CRecordingJingles& jingles;
    CRecordingGeometry& geometry;
};

// The source text of a collection of one level with the standard types; its
// rows are the map's text, top row first.
std::string SourceOf(const std::vector<std::string>& rows, int goalCount);

} // namespace kv::game::test
