#pragma once
// A sound library for tests: it plays nothing, logs every call with its
// arguments and lets the test end channels and music as the mixer would.
// A file loads when it exists (found as the file layer finds it) and is not
// named in failingPaths; module songs load only from module extensions.

#include <set>
#include <string>
#include <vector>

#include "platform/sound/channel_table.h"
#include "platform/sound/sound.h"

namespace kv::sound {

class CRecordingLibrary final : public ISoundLibrary {
public:
    CRecordingLibrary();
    ~CRecordingLibrary() override;

    float GetVersion() override;
    const std::string& LoadFailure() const override { return m_failure; }
    bool SetOutput(int32_t output) override;
    bool SetDriver(int32_t driver) override;
    int32_t Init(int32_t mixRate, int32_t channels, uint32_t flags) override;
    void Close() override;
    Sample* SampleLoad(int32_t index, const char* path, uint32_t mode, int32_t offset, int32_t length) override;
    bool SampleSetDefaults(Sample* sample, int32_t frequency, int32_t volume, int32_t pan, int32_t priority) override;
    void SampleFree(Sample* sample) override;
    int32_t PlaySound(int32_t channel, Sample* sample) override;
    bool SetLoopMode(int32_t channel, int32_t mode) override;
    int32_t GetLoopMode(int32_t channel) override;
    bool IsPlaying(int32_t channel) override;
    bool StopSound(int32_t channel) override;
    int32_t SetVolume(int32_t channel, int32_t volume) override;
    Stream* StreamOpen(const char* path, uint32_t mode, int32_t offset, int32_t length) override;
    int32_t StreamPlay(int32_t channel, Stream* stream) override;
    bool StreamClose(Stream* stream) override;
    Song* MusicLoadSong(const char* path) override;
    bool MusicPlaySong(Song* song) override;
    bool MusicStopSong(Song* song) override;
    int32_t MusicSetMasterVolume(Song* song, int32_t volume) override;
    bool MusicFreeSong(Song* song) override;

    // The sample channel or the music of this handle comes to its end.
    void EndChannel(int32_t channel);
    void EndMusic();
    // The path of the sample a mixing slot plays, or "" when it is silent.
    std::string SlotSound(int32_t slot) const;
    // The music that plays ("" when none) and its volume.
    std::string PlayingMusic() const;
    int32_t MusicVolume() const { return m_musicVolume; }
    // Samples and music pieces not yet freed.
    int32_t LiveObjects() const { return m_liveObjects; }

    std::vector<std::string> calls;
    float version = LIBRARY_VERSION;
    int32_t initResult = 1;
    // Channels the mixer hands out (at most the count Init asked for).
    int32_t freeChannelLimit = CHANNEL_COUNT;
    std::set<std::string> failingPaths;

private:
    struct RecordedSound;
    void Log(const std::string& text);
    bool Loads(const char* path);
    RecordedSound* NewSound(const char* path);
    static std::string NameOf(const RecordedSound* sound);
    bool FreeMusic(const char* call, RecordedSound* sound);
    int32_t FindSlot(int32_t handle) const;

    CChannelTable m_channels;
    std::vector<const RecordedSound*> m_slotSounds; // per slot, null when silent
    const RecordedSound* m_music = nullptr;
    int32_t m_musicVolume = 255;
    int32_t m_liveObjects = 0;
    bool m_open = false;
    std::string m_failure;
};

} // namespace kv::sound
