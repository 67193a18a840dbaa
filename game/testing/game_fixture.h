#pragma once
// Shared pieces of the game tests: the memory manager, a scratch folder, recording jingles and geometry, and boards from maps.

#include <string>
#include <vector>

#include "game/scene/board_geometry.h"
#include "game/play/game.h"
#include "game/sound/jingles.h"
#include "core/engine_session.h"

struct IFileSystem;

namespace kv::test {

// Live blocks of the process's memory manager.
int LiveBlocks();

// A fresh scratch folder that the process works in (the scan lists the
// current folder) and removes again.
class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    const std::string& Path() const { return m_path; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> Read(const std::string& name) const;
    void MakeFolder(const std::string& name) const;

private:
    std::string m_path;
    std::string m_previous;
};

class CRecordingJingles final : public IJingles {
public:
    void Play(int jingle) override { calls.push_back("play " + std::to_string(jingle)); }
    void Stop(int jingle) override { calls.push_back("stop " + std::to_string(jingle)); }
    bool IsPlaying(int jingle) override { return jingle >= 0 && jingle < 6 && playing[jingle]; }

    std::vector<std::string> calls;
    bool playing[6] = {};
};

class CRecordingGeometry final : public IBoardGeometry {
public:
    void BuildWallMeshes(CGame*, bool clear) override { calls.push_back(clear ? "walls" : "walls kept"); }
    void BuildBoxScan(CGame*, bool clear) override { calls.push_back(clear ? "boxes" : "boxes kept"); }
    void BuildSlideMesh(CGame*, TileMesh* mesh, const BoxType&) override
    {
        mesh->triangleCount = 10;
        calls.push_back("slide mesh");
    }
    void ReleaseTileMesh(TileMesh*) override { calls.push_back("release mesh"); }

    std::vector<std::string> calls;
};

// A game on the engine's file system whose current collection holds the given maps (in
// the standard notation; the goal count, unless given, is the smaller of
// the boxes and the goal cells), with
// recording seams and the first level's board built.
class CBoardGame {
public:
    explicit CBoardGame(const std::vector<std::string>& rows, int goalCount = -1);
    ~CBoardGame();
    CGame* operator->() { return m_game; }
    CGame* Get() { return m_game; }
    // The object character at a cell of the working layer.
    uint8_t ObjectAt(int x, int y);
    // Frames of the given time until no move and no slide runs; their count.
    int Settle(float frameTime);

    CRecordingJingles jingles;
    CRecordingGeometry geometry;

private:
    kv::CEngineSession m_session;
    CGame* m_game;
};

// The source text of a collection of one level with the standard types.
std::string SourceOf(const std::vector<std::string>& rows, int goalCount);

} // namespace kv::test
