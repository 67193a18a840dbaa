#pragma once
// The game object's sound: the six jingles and the background music, on
// the application's sound system. The game object owns one and hands it to
// the board and the play update as their jingles. Without a sound system
// every operation does nothing.

#include <cstdint>

#include "core/dynamic_array.h"
#include "core/module_memory.h"
#include "game/sound/jingles.h"

class SoundManager;
struct IFileSystem;
struct IRandom;

namespace kv {
struct SSettings;
}

constexpr int32_t JINGLE_COUNT = 6;

class CGameSound final : public IJingles, public kv::CAllocated {
public:
    // The settings are read at every use: the options screen changes them.
    CGameSound(SoundManager* sound, const kv::SSettings* settings, IRandom* random, IFileSystem* fileSystem);
    ~CGameSound();
    CGameSound(const CGameSound&) = delete;
    CGameSound& operator=(const CGameSound&) = delete;

    // Loads "Data\Sounds\jingle0.wav" to "jingle5.wav"; a jingle that does
    // not load keeps the sample index -1 and stays silent.
    void LoadJingles();
    void FreeJingles();
    // Starts the jingle again from its beginning, at half the effect volume.
    void PlayJingle(int32_t jingle);
    void StopJingle(int32_t jingle);
    bool IsJinglePlaying(int32_t jingle);
    // Lists the "mp3" files of the music folder, then its "xm" files, as
    // normalised full paths.
    void ScanMusic();
    // Starts a random piece of the list at the music volume; an empty list
    // changes nothing.
    void PlayRandomMusic();
    void ClearMusicList();

    void Play(int jingle) override { PlayJingle(jingle); }
    void Stop(int jingle) override { StopJingle(jingle); }
    bool IsPlaying(int jingle) override { return IsJinglePlaying(jingle); }

    int32_t jingleSamples[JINGLE_COUNT];
    int32_t jingleChannels[JINGLE_COUNT] = {}; // 0: no channel
    int32_t musicPlaying = 0;
    kv::CDynamicArray musicList{sizeof(char*)}; // IMemory texts

private:
    bool Valid(int32_t jingle) const { return m_sound && jingle >= 0 && jingle < JINGLE_COUNT; }

    SoundManager* m_sound;
    const kv::SSettings* m_settings;
    IRandom* m_random;
    IFileSystem* m_fileSystem;
};
