#include "game/sound/jingles.h"

#include "game/play/game.h"

void PlayJingle(CGame* game, int jingle)
{
    if (game->jingles)
        game->jingles->Play(jingle);
}

void StopJingle(CGame* game, int jingle)
{
    if (game->jingles)
        game->jingles->Stop(jingle);
}

bool IsJinglePlaying(CGame* game, int jingle)
{
    return game->jingles && game->jingles->IsPlaying(jingle);
}
