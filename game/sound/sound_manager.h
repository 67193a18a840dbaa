#pragma once
// The game's sound system over the sound library: the loaded samples with
// the channels they were started on, a cache of loaded module songs and the
// one music piece that plays. Volumes are given as 0 to 1.

#include <cstdint>
#include <string>

#include "core/dynamic_array.h"
#include "core/module_memory.h"

namespace kv::sound {
class ISoundLibrary;
struct Sample;
struct Stream;
struct Song;
} // namespace kv::sound

namespace kv::game {

class SoundManager : public kv::CAllocated {
public:
    explicit SoundManager(kv::sound::ISoundLibrary* library);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // False for a library too old or one that finds no audio device; the
    // game then goes on silent.
    bool InitSound();
    // Each path loads once; false when the library cannot load it.
    bool LoadSample(const char* path);
    // Why the last load of a sample or a music piece failed, as the end of
    // a sentence; empty when it loaded or the library is silent.
    const std::string& LoadFailure() const;
    // The sample index of the path (exact, case-sensitive), or -1.
    int32_t FindSample(const char* name) const;
    // The channel, or -1 when no channel is free.
    int32_t PlaySample(int32_t index, bool loop, float volume);
    bool StopChannel(int32_t index, int32_t channel);
    bool IsChannelPlaying(int32_t index, int32_t channel);
    // False for an index outside the list; a freed sample gives true.
    bool FreeSample(int32_t index);
    // Drops the ended one-shot channels of every sample; once a frame.
    void ReapChannels();
    // A path with ".mp3" in it streams; anything else is a module song.
    bool PlayMusicFile(const char* path);
    bool StopMusic();
    bool SetMusicVolume(float volume);
    void FreeSamples();
    void FreeSongs();
    void ShutdownSound();

    // The sample list as the tests inspect it.
    uint32_t SampleCount() const { return m_samples.GetCount(); }
    uint32_t ChannelCount(int32_t index) const;
    uint32_t SongCount() const { return m_songs.GetCount(); }

private:
    struct SampleRecord;
    struct SongRecord;
    SampleRecord* Record(int32_t index) const;

    kv::sound::ISoundLibrary* m_library;
    kv::CArrayOf<SampleRecord*> m_samples;
    kv::CArrayOf<SongRecord*> m_songs;
    kv::sound::Song* m_currentSong = nullptr;
    kv::sound::Stream* m_currentStream = nullptr;
    int32_t m_streamChannel = 0;
};

} // namespace kv::game
