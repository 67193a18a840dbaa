#pragma once
// The game's six jingles as the board, the play update, the mode machine
// and the input play them, through the jingles the game object owns.

#include <cstdint>

namespace kv::game {

class CGame;

enum Jingle : int32_t {
    JINGLE_CLICK = 0,      // a release of mouse button 0
    JINGLE_GOAL = 1,       // a box reached a goal
    JINGLE_SOLVED = 2,
    JINGLE_PUSH = 3,
    JINGLE_BACKGROUND = 4, // restarted whenever no step sound plays
    JINGLE_STEP = 5,
};

class IJingles {
public:
    virtual ~IJingles() = default;
    virtual void Load() = 0;
    virtual void Free() = 0;
    virtual void Play(int32_t jingle) = 0;
    virtual void Stop(int32_t jingle) = 0;
    virtual bool IsPlaying(int32_t jingle) = 0;
};

void LoadJingles(CGame& game);
void FreeJingles(CGame& game);
void PlayJingle(CGame& game, int32_t jingle);
void StopJingle(CGame& game, int32_t jingle);
bool IsJinglePlaying(CGame& game, int32_t jingle);

} // namespace kv::game
