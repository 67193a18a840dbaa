#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "platform/files/files.h"
#include "platform/sound/channel_table.h"
#include "platform/sound/sound.h"

namespace kv::sound {
namespace {

struct SdlSample final : Sample {
    Mix_Chunk* chunk = nullptr;
    int32_t volume = 255;
};

// Streams and module songs are both SDL_mixer music; only one plays at a time.
struct SdlMusic final : Stream, Song {
    Mix_Music* music = nullptr;
    int32_t volume = 255; // a song's master volume, or its stream channel's
};

int ToMixerVolume(int32_t volume)
{
    if (volume < 0)
        volume = 0;
    if (volume > 255)
        volume = 255;
    return (volume * MIX_MAX_VOLUME + 127) / 255;
}

// A sound file opened as every file of the game is (the file layer's open:
// a regular file only, which never waits, '\' separators and letter case
// as Windows paths may write them resolved), for the mixer to read from;
// null with why when it does not open.
SDL_RWops* OpenSoundFile(const char* path, std::string& failure)
{
    const kv::files::FileHandle file = kv::files::OpenFile(path, kv::files::ACCESS_READ, kv::files::OPEN_EXISTING);
    if (file == kv::files::INVALID_FILE) {
        failure = "does not open as a file";
        return nullptr;
    }
    FILE* stream = fdopen(file, "rb");
    if (!stream) {
        kv::files::CloseFile(file);
        failure = "does not open as a file";
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromFP(stream, SDL_TRUE);
    if (!source) {
        fclose(stream);
        failure = "does not open as a file";
    }
    return source;
}

// The mixer's own text names the last decoder it tried, which for a
// piece it finds no format for is not the one the player meant; the
// line names the file instead.
const char* const DECODE_FAILURE = "does not decode";

class CSdlMixerLibrary final : public ISoundLibrary {
public:
    ~CSdlMixerLibrary() override { Close(); }

    float GetVersion() override { return LIBRARY_VERSION; }
    const std::string& LoadFailure() const override { return m_failure; }
    bool SetOutput(int32_t) override { return true; }
    bool SetDriver(int32_t) override { return true; }

    int32_t Init(int32_t mixRate, int32_t channels, uint32_t) override
    {
        Close();
        if (channels < 1 || channels > 250 || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return 0;
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_MOD);
        if (Mix_OpenAudio(mixRate, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return 0;
        }
        Mix_AllocateChannels(channels);
        m_channels.Reset(channels);
        m_open = true;
        return 1;
    }

    void Close() override
    {
        if (!m_open)
            return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        m_current = nullptr;
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_open = false;
    }

    Sample* SampleLoad(int32_t, const char* path, uint32_t, int32_t, int32_t) override
    {
        m_failure.clear();
        if (!m_open || !path)
            return nullptr;
        SDL_RWops* source = OpenSoundFile(path, m_failure);
        if (!source)
            return nullptr;
        Mix_Chunk* chunk = Mix_LoadWAV_RW(source, 1);
        if (!chunk) {
            m_failure = DECODE_FAILURE;
            return nullptr;
        }
        auto* sample = new SdlSample;
        sample->chunk = chunk;
        return sample;
    }

    bool SampleSetDefaults(Sample* sample, int32_t, int32_t volume, int32_t, int32_t) override
    {
        if (!sample)
            return false;
        if (volume != KEEP_DEFAULT)
            static_cast<SdlSample*>(sample)->volume = volume;
        return true;
    }

    void SampleFree(Sample* sample) override
    {
        if (!sample)
            return;
        auto* own = static_cast<SdlSample*>(sample);
        // A chunk must not be freed while a channel still mixes it.
        if (m_open)
            for (int32_t slot = 0; slot < m_channels.SampleSlots(); ++slot)
                if (Mix_GetChunk(slot) == own->chunk)
                    Mix_HaltChannel(slot);
        Mix_FreeChunk(own->chunk);
        delete own;
    }

    int32_t PlaySound(int32_t channel, Sample* sample) override
    {
        if (!m_open || !sample)
            return NO_CHANNEL;
        int32_t slot = channel;
        if (slot == FREE_CHANNEL) {
            for (slot = 0; slot < m_channels.SampleSlots() && Mix_Playing(slot); ++slot) {
            }
        }
        if (slot < 0 || slot >= m_channels.SampleSlots())
            return NO_CHANNEL;
        auto* own = static_cast<SdlSample*>(sample);
        Mix_HaltChannel(slot);
        Mix_Volume(slot, ToMixerVolume(own->volume));
        if (Mix_PlayChannel(slot, own->chunk, 0) == -1)
            return NO_CHANNEL;
        return m_channels.Mint(slot);
    }

    bool SetLoopMode(int32_t channel, int32_t mode) override
    {
        const int32_t slot = SampleSlot(channel);
        if (slot < 0)
            return false;
        if (mode != m_channels.LoopMode(slot) && Mix_Playing(slot)) {
            // A mixer channel's repeat count is fixed when it starts, so the
            // sound starts over; callers set the mode right after playing.
            Mix_PlayChannel(slot, Mix_GetChunk(slot), mode == LOOP_NORMAL ? -1 : 0);
        }
        m_channels.LoopMode(slot) = mode;
        return true;
    }

    int32_t GetLoopMode(int32_t channel) override
    {
        const int32_t slot = m_channels.Slot(channel);
        return slot < 0 ? LOOP_OFF : m_channels.LoopMode(slot);
    }

    bool IsPlaying(int32_t channel) override
    {
        if (!m_open)
            return false;
        const int32_t slot = m_channels.Slot(channel);
        if (slot < 0)
            return false;
        if (slot == m_channels.MusicSlot())
            return m_current && Mix_PlayingMusic();
        return Mix_Playing(slot) != 0;
    }

    bool StopSound(int32_t channel) override
    {
        const int32_t slot = SampleSlot(channel);
        if (slot < 0)
            return false;
        Mix_HaltChannel(slot);
        return true;
    }

    int32_t SetVolume(int32_t channel, int32_t volume) override
    {
        if (!m_open)
            return 0;
        const int32_t slot = m_channels.Slot(channel);
        if (slot < 0)
            return 0;
        if (slot == m_channels.MusicSlot()) {
            if (!m_current)
                return 0;
            m_current->volume = volume;
            Mix_VolumeMusic(ToMixerVolume(volume));
        } else
            Mix_Volume(slot, ToMixerVolume(volume));
        return 1;
    }

    Stream* StreamOpen(const char* path, uint32_t, int32_t, int32_t) override { return LoadMusic(path, false); }

    int32_t StreamPlay(int32_t, Stream* stream) override
    {
        if (!stream || !StartMusic(static_cast<SdlMusic*>(stream)))
            return NO_CHANNEL;
        return m_channels.Mint(m_channels.MusicSlot());
    }

    bool StreamClose(Stream* stream) override { return FreeMusic(static_cast<SdlMusic*>(stream)); }

    Song* MusicLoadSong(const char* path) override { return LoadMusic(path, true); }
    bool MusicPlaySong(Song* song) override { return song && StartMusic(static_cast<SdlMusic*>(song)); }

    bool MusicStopSong(Song* song) override
    {
        if (!song || static_cast<SdlMusic*>(song) != m_current)
            return false;
        Mix_HaltMusic();
        m_current = nullptr;
        return true;
    }

    int32_t MusicSetMasterVolume(Song* song, int32_t volume) override
    {
        if (!m_open || !song)
            return 0;
        static_cast<SdlMusic*>(song)->volume = volume;
        if (static_cast<SdlMusic*>(song) == m_current)
            Mix_VolumeMusic(ToMixerVolume(volume));
        return 1;
    }

    bool MusicFreeSong(Song* song) override { return FreeMusic(static_cast<SdlMusic*>(song)); }

private:
    int32_t SampleSlot(int32_t channel) const
    {
        if (!m_open)
            return -1;
        const int32_t slot = m_channels.Slot(channel);
        return slot == m_channels.MusicSlot() ? -1 : slot;
    }

    SdlMusic* LoadMusic(const char* path, bool moduleOnly)
    {
        m_failure.clear();
        if (!m_open || !path)
            return nullptr;
        SDL_RWops* source = OpenSoundFile(path, m_failure);
        if (!source)
            return nullptr;
        // The mixer keeps reading the file while the music plays, and closes
        // it with the music. An MP3 need not start with a tag or a frame the
        // mixer knows it by, so its name says what it is, as the mixer's own
        // open by name does.
        const size_t length = strlen(path);
        const bool mp3 = length >= 4 && strcasecmp(path + length - 4, ".mp3") == 0;
        Mix_Music* music = Mix_LoadMUSType_RW(source, mp3 ? MUS_MP3 : MUS_NONE, 1);
        if (!music) {
            m_failure = DECODE_FAILURE;
            return nullptr;
        }
        if (moduleOnly && Mix_GetMusicType(music) != MUS_MOD) {
            Mix_FreeMusic(music);
            m_failure = "is no module song";
            return nullptr;
        }
        auto* own = new SdlMusic;
        own->music = music;
        return own;
    }

    bool StartMusic(SdlMusic* music)
    {
        if (!m_open)
            return false;
        // The mixer has one music volume; each piece brings its own.
        Mix_VolumeMusic(ToMixerVolume(music->volume));
        if (Mix_PlayMusic(music->music, 0) != 0)
            return false;
        m_current = music;
        return true;
    }

    bool FreeMusic(SdlMusic* music)
    {
        if (!music)
            return false;
        if (music == m_current) {
            Mix_HaltMusic();
            m_current = nullptr;
        }
        Mix_FreeMusic(music->music);
        delete music;
        return true;
    }

    CChannelTable m_channels;
    std::string m_failure;
    SdlMusic* m_current = nullptr;
    bool m_open = false;
};

} // namespace

std::unique_ptr<ISoundLibrary> CreateSdlMixerLibrary()
{
    return std::make_unique<CSdlMixerLibrary>();
}

} // namespace kv::sound
