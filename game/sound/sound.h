#pragma once
// The game object's sound: the six jingles and the background music, on
// the application's sound system, its settings and its random generator,
// all read at every use (the sound system starts after the game object; the
// options screen changes the volumes). Without a sound system every
// operation does nothing.

#include <cstdint>

#include "core/module_memory.h"
#include "game/state/game.h"
#include "game/rules/jingles.h"

namespace kv::game {

struct CApplication;

// The game's jingles over its sound record.
class CGameSound final : public IJingles, public CAllocated {
public:
    CGameSound(SSoundState& state, const CApplication& application);
    ~CGameSound() override;
    CGameSound(const CGameSound&) = delete;
    CGameSound& operator=(const CGameSound&) = delete;

    // Loads "Data\Sounds\jingle0.wav" to "jingle5.wav"; a jingle that does
    // not load keeps the sample index -1 and stays silent.
    void Load() override;
    void Free() override;
    // Starts the jingle again from its beginning, at half the effect volume.
    void Play(int32_t jingle) override;
    void Stop(int32_t jingle) override;
    bool IsPlaying(int32_t jingle) override;

private:
    bool Valid(int32_t jingle) const;

    SSoundState& m_state;
    const CApplication& m_application;
};

// Lists the "mp3" files of the music folder, then its "xm" files, as
// normalised full paths.
void ScanMusic(SSoundState& sound, const CApplication& application);
// Starts a random piece of the list at the music volume; an empty list
// changes nothing.
void PlayRandomMusic(SSoundState& sound, const CApplication& application);
void ClearMusicList(SSoundState& sound);

} // namespace kv::game
