#include "game/sound/sound_manager.h"

#include <cstring>

#include "kv/IMemory.h"
#include "platform/sound/sound.h"

using namespace kv::sound;

namespace kv::game {

struct SoundManager::SampleRecord : kv::CAllocated {
    char* name = nullptr; // null once the sample is freed
    Sample* sample = nullptr;
    kv::CArrayOf<int32_t> channels;
};

struct SoundManager::SongRecord : kv::CAllocated {
    char* name = nullptr;
    Song* song = nullptr;
};

namespace {

char* CopyText(const char* text)
{
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(kv::ModuleMemory()->Alloc(uint32_t(length + 1)));
    if (copy)
        memcpy(copy, text, length + 1);
    return copy;
}

void FreeText(char*& text)
{
    if (text)
        kv::ModuleMemory()->Free(text);
    text = nullptr;
}

// The library takes 0 to 255; the fraction is truncated toward zero.
int32_t LibraryVolume(float volume)
{
    const float scaled = volume * 255.0f;
    return int32_t(scaled);
}

// Removes the first entry equal to the channel.
void RemoveChannel(kv::CArrayOf<int32_t>& channels, int32_t channel)
{
    for (uint32_t i = 0; i < channels.GetCount(); ++i)
        if (channels.At(i) == channel) {
            channels.RemoveAt(i, 1);
            return;
        }
}

} // namespace

SoundManager::SoundManager(ISoundLibrary* library) : m_library(library) {}

SoundManager::~SoundManager() { ShutdownSound(); }

SoundManager::SampleRecord* SoundManager::Record(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= m_samples.GetCount())
        return nullptr;
    return m_samples.At(uint32_t(index));
}

uint32_t SoundManager::ChannelCount(int32_t index) const
{
    const SampleRecord* record = Record(index);
    return record ? record->channels.GetCount() : 0;
}

bool SoundManager::InitSound()
{
    if (m_library->GetVersion() < LIBRARY_VERSION)
        return false;
    m_library->SetOutput(OUTPUT_DIRECTSOUND);
    m_library->SetDriver(0);
    return m_library->Init(MIX_RATE, CHANNEL_COUNT, INIT_FLAGS) != 0;
}

int32_t SoundManager::FindSample(const char* name) const
{
    for (uint32_t i = 0; i < m_samples.GetCount(); ++i) {
        const SampleRecord* record = m_samples.At(i);
        if (record && record->name && strcmp(record->name, name) == 0)
            return int32_t(i);
    }
    return -1;
}

const std::string& SoundManager::LoadFailure() const
{
    return m_library->LoadFailure();
}

bool SoundManager::LoadSample(const char* path)
{
    if (FindSample(path) != -1)
        return true;
    Sample* sample = m_library->SampleLoad(FREE_SAMPLE, path, SAMPLE_MODE, 0, 0);
    if (!sample)
        return false;
    SampleRecord* record = nullptr;
    for (uint32_t i = 0; i < m_samples.GetCount() && !record; ++i) {
        SampleRecord* candidate = m_samples.At(i);
        if (candidate && !candidate->sample)
            record = candidate;
    }
    if (!record) {
        record = new SampleRecord;
        if (!record) {
            m_library->SampleFree(sample);
            return false;
        }
        m_samples.Add(record);
    }
    record->channels.Clear();
    record->sample = sample;
    record->name = CopyText(path);
    return true;
}

int32_t SoundManager::PlaySample(int32_t index, bool loop, float volume)
{
    SampleRecord* record = Record(index);
    if (!record || !record->sample)
        return NO_CHANNEL;
    m_library->SampleSetDefaults(record->sample, KEEP_DEFAULT, LibraryVolume(volume), KEEP_DEFAULT, KEEP_DEFAULT);
    const int32_t channel = m_library->PlaySound(FREE_CHANNEL, record->sample);
    if (channel != NO_CHANNEL) {
        m_library->SetLoopMode(channel, loop ? LOOP_NORMAL : LOOP_OFF);
        record->channels.Add(channel);
    }
    return channel;
}

bool SoundManager::StopChannel(int32_t index, int32_t channel)
{
    if (channel == NO_CHANNEL)
        return true;
    m_library->StopSound(channel);
    if (SampleRecord* record = Record(index))
        RemoveChannel(record->channels, channel);
    return true;
}

bool SoundManager::IsChannelPlaying(int32_t index, int32_t channel)
{
    if (channel == NO_CHANNEL)
        return false;
    const bool playing = m_library->IsPlaying(channel);
    if (!playing)
        if (SampleRecord* record = Record(index))
            RemoveChannel(record->channels, channel);
    return playing;
}

bool SoundManager::FreeSample(int32_t index)
{
    if (index < 0 || uint32_t(index) >= m_samples.GetCount())
        return false;
    SampleRecord* record = Record(index);
    if (!record || !record->sample)
        return true;
    while (record->channels.GetCount() > 0)
        StopChannel(index, record->channels.At(0));
    m_library->SampleFree(record->sample);
    FreeText(record->name);
    record->sample = nullptr;
    record->channels.Clear();
    return true;
}

void SoundManager::ReapChannels()
{
    for (uint32_t i = 0; i < m_samples.GetCount(); ++i) {
        SampleRecord* record = m_samples.At(i);
        if (!record || !record->sample)
            continue;
        kv::CArrayOf<int32_t>& channels = record->channels;
        uint32_t entry = 0;
        while (entry < channels.GetCount()) {
            const int32_t channel = channels.At(entry);
            if (!m_library->IsPlaying(channel) && m_library->GetLoopMode(channel) == LOOP_OFF)
                channels.RemoveAt(entry, 1);
            else
                ++entry;
        }
    }
}

bool SoundManager::StopMusic()
{
    if (m_currentSong) {
        m_library->MusicStopSong(m_currentSong);
        m_currentSong = nullptr;
    }
    if (m_currentStream) {
        m_library->StreamClose(m_currentStream);
        m_currentStream = nullptr;
    }
    return true;
}

bool SoundManager::PlayMusicFile(const char* path)
{
    StopMusic();
    if (strstr(path, ".mp3")) {
        Stream* stream = m_library->StreamOpen(path, STREAM_MODE, 0, 0);
        if (!stream)
            return false;
        m_currentStream = stream;
        m_streamChannel = m_library->StreamPlay(FREE_CHANNEL, stream);
        return true;
    }
    for (uint32_t i = 0; i < m_songs.GetCount(); ++i) {
        const SongRecord* record = m_songs.At(i);
        if (record && record->name && strcmp(record->name, path) == 0) {
            m_currentSong = record->song;
            m_library->MusicPlaySong(m_currentSong);
            return true;
        }
    }
    Song* song = m_library->MusicLoadSong(path);
    if (!song)
        return false;
    auto* record = new SongRecord;
    if (!record) {
        m_library->MusicFreeSong(song);
        return false;
    }
    record->name = CopyText(path);
    record->song = song;
    m_songs.Add(record);
    m_currentSong = song;
    m_library->MusicPlaySong(song);
    return true;
}

bool SoundManager::SetMusicVolume(float volume)
{
    const int32_t level = LibraryVolume(volume);
    if (m_currentStream)
        return m_library->SetVolume(m_streamChannel, level) != 0;
    return m_library->MusicSetMasterVolume(m_currentSong, level) != 0;
}

void SoundManager::FreeSamples()
{
    for (uint32_t i = 0; i < m_samples.GetCount(); ++i) {
        SampleRecord*& record = m_samples.At(i);
        if (!record)
            continue;
        if (record->sample)
            m_library->SampleFree(record->sample);
        FreeText(record->name);
        delete record;
        record = nullptr;
    }
    m_samples.Clear();
}

void SoundManager::FreeSongs()
{
    for (uint32_t i = 0; i < m_songs.GetCount(); ++i) {
        SongRecord*& record = m_songs.At(i);
        if (!record)
            continue;
        m_library->MusicFreeSong(record->song);
        FreeText(record->name);
        delete record;
        record = nullptr;
    }
    m_songs.Clear();
}

void SoundManager::ShutdownSound()
{
    // The piece is stopped first, so that no stream stays open and no
    // current song names music that FreeSongs releases: nothing outlives
    // the library.
    StopMusic();
    FreeSamples();
    FreeSongs();
    m_library->Close();
}

} // namespace kv::game
