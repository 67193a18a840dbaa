#include "platform/sound/recording/recording_library.h"

#include <algorithm>
#include <cstring>

#include "platform/files/files.h"

namespace kv::sound {

struct CRecordingLibrary::RecordedSound final : Sample, Stream, Song {
    std::string path;
    int32_t volume = 255;
};

namespace {

const char* const kModuleExtensions[] = {".xm", ".mod", ".s3m", ".it"};

bool EndsWithNoCase(const std::string& text, const char* ending)
{
    const size_t length = strlen(ending);
    return text.size() >= length && kv::files::CompareNoCase(text.c_str() + text.size() - length, ending) == 0;
}

} // namespace

CRecordingLibrary::CRecordingLibrary()
{
    m_channels.Reset(CHANNEL_COUNT);
    m_slotSounds.assign(CHANNEL_COUNT + 1, nullptr);
}

CRecordingLibrary::~CRecordingLibrary() = default;

void CRecordingLibrary::Log(const std::string& text) { calls.push_back(text); }

bool CRecordingLibrary::Loads(const char* path)
{
    m_failure.clear();
    if (!m_open || !path)
        return false;
    // Opened as the mixer opens a sound file: only a regular file opens.
    const kv::files::FileHandle file = kv::files::OpenFile(path, kv::files::ACCESS_READ, kv::files::OPEN_EXISTING);
    kv::files::CloseFile(file);
    if (file == kv::files::INVALID_FILE)
        m_failure = "does not open as a file";
    else if (failingPaths.count(path))
        m_failure = "does not decode";
    return m_failure.empty();
}

CRecordingLibrary::RecordedSound* CRecordingLibrary::NewSound(const char* path)
{
    auto* sound = new RecordedSound;
    sound->path = path;
    ++m_liveObjects;
    return sound;
}

int32_t CRecordingLibrary::FindSlot(int32_t handle) const { return m_open ? m_channels.Slot(handle) : -1; }

float CRecordingLibrary::GetVersion()
{
    Log("GetVersion");
    return version;
}

bool CRecordingLibrary::SetOutput(int32_t output)
{
    Log("SetOutput " + std::to_string(output));
    return true;
}

bool CRecordingLibrary::SetDriver(int32_t driver)
{
    Log("SetDriver " + std::to_string(driver));
    return true;
}

int32_t CRecordingLibrary::Init(int32_t mixRate, int32_t channels, uint32_t flags)
{
    Log("Init " + std::to_string(mixRate) + " " + std::to_string(channels) + " " + std::to_string(flags));
    m_open = initResult != 0 && channels > 0;
    if (m_open) {
        m_channels.Reset(channels);
        m_slotSounds.assign(size_t(channels) + 1, nullptr);
    }
    return m_open ? initResult : 0;
}

void CRecordingLibrary::Close()
{
    Log("Close");
    std::fill(m_slotSounds.begin(), m_slotSounds.end(), nullptr);
    m_music = nullptr;
    m_open = false;
}

Sample* CRecordingLibrary::SampleLoad(int32_t index, const char* path, uint32_t mode, int32_t offset, int32_t length)
{
    char text[64];
    snprintf(text, sizeof text, " %d 0x%x %d %d", index, mode, offset, length);
    Log("SampleLoad " + std::string(path ? path : "") + text);
    return Loads(path) ? NewSound(path) : nullptr;
}

bool CRecordingLibrary::SampleSetDefaults(Sample* sample, int32_t frequency, int32_t volume, int32_t pan, int32_t priority)
{
    auto* sound = static_cast<RecordedSound*>(sample);
    Log("SampleSetDefaults " + NameOf(sound) + " " + std::to_string(frequency) + " " +
        std::to_string(volume) + " " + std::to_string(pan) + " " + std::to_string(priority));
    if (!sound)
        return false;
    if (volume != KEEP_DEFAULT)
        sound->volume = volume;
    return true;
}

void CRecordingLibrary::SampleFree(Sample* sample)
{
    auto* sound = static_cast<RecordedSound*>(sample);
    Log("SampleFree " + NameOf(sound));
    if (!sound)
        return;
    std::replace(m_slotSounds.begin(), m_slotSounds.end() - 1, static_cast<const RecordedSound*>(sound),
        static_cast<const RecordedSound*>(nullptr));
    --m_liveObjects;
    delete sound;
}

int32_t CRecordingLibrary::PlaySound(int32_t channel, Sample* sample)
{
    auto* sound = static_cast<RecordedSound*>(sample);
    int32_t handle = NO_CHANNEL;
    if (m_open && sound && channel == FREE_CHANNEL) {
        const int32_t slots = std::min(freeChannelLimit, m_channels.SampleSlots());
        for (int32_t slot = 0; slot < slots; ++slot)
            if (!m_slotSounds[size_t(slot)]) {
                m_slotSounds[size_t(slot)] = sound;
                handle = m_channels.Mint(slot);
                break;
            }
    }
    Log("PlaySound " + std::to_string(channel) + " " + NameOf(sound) + " -> " +
        std::to_string(handle));
    return handle;
}

bool CRecordingLibrary::SetLoopMode(int32_t channel, int32_t mode)
{
    Log("SetLoopMode " + std::to_string(channel) + " " + std::to_string(mode));
    const int32_t slot = FindSlot(channel);
    if (slot < 0)
        return false;
    m_channels.LoopMode(slot) = mode;
    return true;
}

int32_t CRecordingLibrary::GetLoopMode(int32_t channel)
{
    Log("GetLoopMode " + std::to_string(channel));
    const int32_t slot = FindSlot(channel);
    return slot < 0 ? LOOP_OFF : m_channels.LoopMode(slot);
}

bool CRecordingLibrary::IsPlaying(int32_t channel)
{
    Log("IsPlaying " + std::to_string(channel));
    const int32_t slot = FindSlot(channel);
    if (slot < 0)
        return false;
    return slot == m_channels.MusicSlot() ? m_music != nullptr : m_slotSounds[size_t(slot)] != nullptr;
}

bool CRecordingLibrary::StopSound(int32_t channel)
{
    Log("StopSound " + std::to_string(channel));
    const int32_t slot = FindSlot(channel);
    if (slot < 0 || slot == m_channels.MusicSlot())
        return false;
    m_slotSounds[size_t(slot)] = nullptr;
    return true;
}

int32_t CRecordingLibrary::SetVolume(int32_t channel, int32_t volume)
{
    Log("SetVolume " + std::to_string(channel) + " " + std::to_string(volume));
    const int32_t slot = FindSlot(channel);
    if (slot < 0)
        return 0;
    if (slot == m_channels.MusicSlot())
        m_musicVolume = volume;
    return 1;
}

Stream* CRecordingLibrary::StreamOpen(const char* path, uint32_t mode, int32_t offset, int32_t length)
{
    char text[64];
    snprintf(text, sizeof text, " 0x%x %d %d", mode, offset, length);
    Log("StreamOpen " + std::string(path ? path : "") + text);
    return Loads(path) ? NewSound(path) : nullptr;
}

int32_t CRecordingLibrary::StreamPlay(int32_t channel, Stream* stream)
{
    auto* sound = static_cast<RecordedSound*>(stream);
    int32_t handle = NO_CHANNEL;
    if (m_open && sound) {
        m_music = sound;
        handle = m_channels.Mint(m_channels.MusicSlot());
    }
    Log("StreamPlay " + std::to_string(channel) + " " + NameOf(sound) + " -> " +
        std::to_string(handle));
    return handle;
}

std::string CRecordingLibrary::NameOf(const RecordedSound* sound) { return sound ? sound->path : "null"; }

bool CRecordingLibrary::FreeMusic(const char* call, RecordedSound* sound)
{
    Log(call + (" " + NameOf(sound)));
    if (!sound)
        return false;
    if (m_music == sound)
        m_music = nullptr;
    --m_liveObjects;
    delete sound;
    return true;
}

bool CRecordingLibrary::StreamClose(Stream* stream) { return FreeMusic("StreamClose", static_cast<RecordedSound*>(stream)); }

Song* CRecordingLibrary::MusicLoadSong(const char* path)
{
    Log("MusicLoadSong " + std::string(path ? path : ""));
    if (!Loads(path))
        return nullptr;
    for (const char* extension : kModuleExtensions)
        if (EndsWithNoCase(path, extension))
            return NewSound(path);
    m_failure = "is no module song";
    return nullptr;
}

bool CRecordingLibrary::MusicPlaySong(Song* song)
{
    auto* sound = static_cast<RecordedSound*>(song);
    Log("MusicPlaySong " + NameOf(sound));
    if (!m_open || !sound)
        return false;
    m_music = sound;
    return true;
}

bool CRecordingLibrary::MusicStopSong(Song* song)
{
    auto* sound = static_cast<RecordedSound*>(song);
    Log("MusicStopSong " + NameOf(sound));
    if (!sound || m_music != sound)
        return false;
    m_music = nullptr;
    return true;
}

int32_t CRecordingLibrary::MusicSetMasterVolume(Song* song, int32_t volume)
{
    auto* sound = static_cast<RecordedSound*>(song);
    Log("MusicSetMasterVolume " + NameOf(sound) + " " + std::to_string(volume));
    if (!m_open || !sound)
        return 0;
    m_musicVolume = volume;
    return 1;
}

bool CRecordingLibrary::MusicFreeSong(Song* song) { return FreeMusic("MusicFreeSong", static_cast<RecordedSound*>(song)); }

void CRecordingLibrary::EndChannel(int32_t channel)
{
    const int32_t slot = FindSlot(channel);
    if (slot >= 0 && slot != m_channels.MusicSlot())
        m_slotSounds[size_t(slot)] = nullptr;
}

void CRecordingLibrary::EndMusic() { m_music = nullptr; }

std::string CRecordingLibrary::SlotSound(int32_t slot) const
{
    if (slot < 0 || slot >= int32_t(m_slotSounds.size()) - 1 || !m_slotSounds[size_t(slot)])
        return "";
    return m_slotSounds[size_t(slot)]->path;
}

std::string CRecordingLibrary::PlayingMusic() const { return m_music ? m_music->path : ""; }

} // namespace kv::sound
