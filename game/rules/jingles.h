#pragma once
// The game's six jingles as the board, the play update, the mode machine
// and the input play them, through the jingles the game object owns.

#include <cstdint>

namespace kv::game {

enum Jingle : int32_t {
    JINGLE_CLICK = 0,      // a release of mouse button 0
    JINGLE_GOAL = 1,       // a box reached a goal
    JINGLE_SOLVED = 2,
    JINGLE_PUSH = 3,
    JINGLE_BACKGROUND = 4, // restarted whenever no step sound plays
    JINGLE_STEP = 5,
};

// The game object's jingles (CGame::jingles); the sound module's and the
// tests' recorder implement it.
class IJingles {
public:
    virtual ~IJingles() = default;
    // Loads the six jingles; one that does not load stays silent.
    virtual void Load() = 0;
    // Frees every loaded jingle; a second call frees nothing.
    virtual void Free() = 0;
    // Starts the jingle (a Jingle) again from its beginning.
    virtual void Play(int32_t jingle) = 0;
    virtual void Stop(int32_t jingle) = 0;
    // True while the jingle plays.
    virtual bool IsPlaying(int32_t jingle) = 0;
};

} // namespace kv::game
