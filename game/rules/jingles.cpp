/*
 * Forwards each call unchanged to the game's own jingles object, which must be set before the
 * first call, since nothing here tests it.
 */
#include "game/rules/jingles.h"

#include "game/state/game.h"

namespace kv::game {

void LoadJingles(CGame& game)
{
    game.jingles->Load();
}

void FreeJingles(CGame& game)
{
    game.jingles->Free();
}

void PlayJingle(CGame& game, int32_t jingle)
{
    game.jingles->Play(jingle);
}

void StopJingle(CGame& game, int32_t jingle)
{
    game.jingles->Stop(jingle);
}

bool IsJinglePlaying(CGame& game, int32_t jingle)
{
    return game.jingles->IsPlaying(jingle);
}

} // namespace kv::game
