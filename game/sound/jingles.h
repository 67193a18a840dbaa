#pragma once
// The game's six jingles as the board and the play update use them.

class CGame;

enum Jingle : int {
    JINGLE_GOAL = 1,       // a box reached a goal
    JINGLE_SOLVED = 2,
    JINGLE_PUSH = 3,
    JINGLE_BACKGROUND = 4, // restarted whenever no step sound plays
    JINGLE_STEP = 5,
};

struct IJingles {
    virtual void Play(int jingle) = 0;
    virtual void Stop(int jingle) = 0;
    virtual bool IsPlaying(int jingle) = 0;

protected:
    ~IJingles() = default;
};

void PlayJingle(CGame* game, int jingle);
void StopJingle(CGame* game, int jingle);
bool IsJinglePlaying(CGame* game, int jingle);
