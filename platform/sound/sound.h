#pragma once
// The sound library the game was written against, as a small layer of our
// own: samples played on numbered channels, streamed music and module songs,
// volumes 0 to 255. Every sound file is opened by path, relative to the
// current folder; '\' in a path works as '/'. The real implementation mixes
// through SDL2_mixer; tests use the recording one.

#include <cstdint>
#include <memory>
#include <string>

namespace kv::sound {

// Opaque objects of a library; each implementation derives its own.
struct Sample {
protected:
    ~Sample() = default;
};
struct Stream {
protected:
    ~Stream() = default;
};
struct Song {
protected:
    ~Song() = default;
};

constexpr float LIBRARY_VERSION = 3.71f;
constexpr int32_t OUTPUT_DIRECTSOUND = 2;
constexpr int32_t MIX_RATE = 44100;
constexpr int32_t CHANNEL_COUNT = 32;
constexpr uint32_t INIT_FLAGS = 1;
// A sample kept outside the library's numbered sample slots.
constexpr int32_t FREE_SAMPLE = -2;
constexpr uint32_t SAMPLE_MODE = 0x80130;
constexpr uint32_t STREAM_MODE = 0x200000;
// "Any free channel" where a channel is asked for, and the failed channel.
constexpr int32_t FREE_CHANNEL = -1;
constexpr int32_t NO_CHANNEL = -1;
constexpr int32_t LOOP_OFF = 1;
constexpr int32_t LOOP_NORMAL = 2;
// In Sample_SetDefaults: leave this value as it is.
constexpr int32_t KEEP_DEFAULT = -1;

// Channel handles are minted by the library and carry a generation, so a
// handle of a channel that has since been reused names nothing: it reports
// "not playing" and stopping it stops nothing. A handle is never 0 or -1.
class ISoundLibrary {
public:
    virtual ~ISoundLibrary() = default;

    virtual float GetVersion() = 0;
    // Why the last SampleLoad, StreamOpen or MusicLoadSong gave null, as a
    // sentence's end ("does not open as a file", "does not decode");
    // empty after a load that worked and when the library is not open.
    virtual const std::string& LoadFailure() const = 0;
    virtual bool SetOutput(int32_t output) = 0;
    virtual bool SetDriver(int32_t driver) = 0;
    // Not 0 on success; without an audio device it fails, and everything
    // later stays silent: loads give null, plays give NO_CHANNEL.
    virtual int32_t Init(int32_t mixRate, int32_t channels, uint32_t flags) = 0;
    virtual void Close() = 0;

    virtual Sample* SampleLoad(int32_t index, const char* path, uint32_t mode, int32_t offset, int32_t length) = 0;
    virtual bool SampleSetDefaults(Sample* sample, int32_t frequency, int32_t volume, int32_t pan, int32_t priority) = 0;
    virtual void SampleFree(Sample* sample) = 0;
    // The channel handle, or NO_CHANNEL when no channel is free.
    virtual int32_t PlaySound(int32_t channel, Sample* sample) = 0;
    virtual bool SetLoopMode(int32_t channel, int32_t mode) = 0;
    // LOOP_OFF for a channel that plays once (and for a stale handle).
    virtual int32_t GetLoopMode(int32_t channel) = 0;
    virtual bool IsPlaying(int32_t channel) = 0;
    virtual bool StopSound(int32_t channel) = 0;
    // Not 0 on success; applies to sample channels and stream channels.
    virtual int32_t SetVolume(int32_t channel, int32_t volume) = 0;

    virtual Stream* StreamOpen(const char* path, uint32_t mode, int32_t offset, int32_t length) = 0;
    // The channel the stream plays on, or NO_CHANNEL.
    virtual int32_t StreamPlay(int32_t channel, Stream* stream) = 0;
    virtual bool StreamClose(Stream* stream) = 0;

    // Only module songs load here (XM and the other tracker formats).
    virtual Song* MusicLoadSong(const char* path) = 0;
    virtual bool MusicPlaySong(Song* song) = 0;
    virtual bool MusicStopSong(Song* song) = 0;
    // Not 0 on success.
    virtual int32_t MusicSetMasterVolume(Song* song, int32_t volume) = 0;
    virtual bool MusicFreeSong(Song* song) = 0;
};

// The SDL2_mixer implementation. Music (stream or song) plays once.
std::unique_ptr<ISoundLibrary> CreateSdlMixerLibrary();

// Handle layout shared by the implementations: serial << 8 | (slot + 1).
// The slot number fits 8 bits with room to spare, so no handle is 0 or -1.
constexpr int32_t HandleSlot(int32_t handle) { return (handle & 0xFF) - 1; }
constexpr int32_t MakeHandle(uint32_t serial, int32_t slot)
{
    return int32_t(((serial & 0x7FFFFF) << 8) | uint32_t(slot + 1));
}

} // namespace kv::sound
