#include "game/sound/sound.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/state/application.h"
#include "game/state/settings.h"
#include "game/sound/sound_manager.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IRandom.h"
#include "kv/ISystem.h"
#include "platform/files/files.h"

namespace kv::game {
namespace {

// The search pattern and each full path keep Windows' MAX_PATH limit, so a
// folder too long for it is refused, never cut.
constexpr size_t kPathBuffer = 260;
// Jingles play at half the effect volume: 1/510 as a 32-bit float.
constexpr float kJingleVolumeScale = 0.0019607844f;
constexpr float kMusicVolumeScale = 1.0f / 255.0f;

// A file in the sounds or music folder that is no sound file (a FIFO, a
// folder, a file the mixer cannot decode) stays silent; without this line
// the player could not tell which piece it was.
void LogLeftOut(const char* kind, const char* path, const std::string& failure, const CApplication& application)
{
    if (!failure.empty() && application.system)
        application.system->Log("The %s \"%s\" is left out: it %s.", kind, files::FullPath(path).c_str(),
                                failure.c_str());
}

} // namespace

CGameSound::CGameSound(SSoundState& state, const CApplication& application)
    : m_state(state), m_application(application)
{
}

CGameSound::~CGameSound()
{
    Free();
}

bool CGameSound::Valid(int32_t jingle) const
{
    return m_application.sound && jingle >= 0 && jingle < JINGLE_COUNT;
}

void CGameSound::Load()
{
    SoundManager* sound = m_application.sound.get();
    if (!sound)
        return;
    for (int32_t i = 0; i < JINGLE_COUNT; ++i) {
        char path[1024];
        snprintf(path, sizeof path, "Data\\Sounds\\jingle%d.wav", i);
        if (!sound->LoadSample(path))
            LogLeftOut("sound", path, sound->LoadFailure(), m_application);
        m_state.jingleSamples[i] = sound->FindSample(path);
        m_state.jingleChannels[i] = 0;
    }
}

void CGameSound::Free()
{
    SoundManager* sound = m_application.sound.get();
    if (!sound)
        return;
    for (int32_t& sample : m_state.jingleSamples)
        if (sample != -1) {
            sound->FreeSample(sample);
            sample = -1;
        }
}

void CGameSound::Play(int32_t jingle)
{
    if (!Valid(jingle) || m_state.jingleSamples[jingle] == -1)
        return;
    SoundManager* sound = m_application.sound.get();
    if (m_state.jingleChannels[jingle] != 0)
        sound->StopChannel(m_state.jingleSamples[jingle], m_state.jingleChannels[jingle]);
    const float volume = float(m_application.settings.effectVolume) * kJingleVolumeScale;
    m_state.jingleChannels[jingle] = sound->PlaySample(m_state.jingleSamples[jingle], false, volume);
}

void CGameSound::Stop(int32_t jingle)
{
    if (!Valid(jingle) || m_state.jingleChannels[jingle] == 0)
        return;
    m_application.sound->StopChannel(m_state.jingleSamples[jingle], m_state.jingleChannels[jingle]);
    m_state.jingleChannels[jingle] = 0;
}

bool CGameSound::IsPlaying(int32_t jingle)
{
    if (!Valid(jingle) || m_state.jingleChannels[jingle] == 0)
        return false;
    return m_application.sound->IsChannelPlaying(m_state.jingleSamples[jingle], m_state.jingleChannels[jingle]);
}

void ScanMusic(SSoundState& state, const CApplication& application)
{
    if (!application.sound)
        return;
    ClearMusicList(state);
    const char* folder = application.settings.musicFolder;
    if (!folder)
        return;
    for (const char* extension : {"mp3", "xm"}) {
        // A folder too long for the pattern buffer is not scanned.
        char pattern[kPathBuffer];
        if (size_t(snprintf(pattern, sizeof pattern, "%s\\*.%s", folder, extension)) >= sizeof pattern)
            continue;
        const std::string mask = std::string("*.") + extension;
        std::vector<files::FolderEntry> entries;
        if (!files::ListFolder(folder, mask.c_str(), entries))
            continue;
        for (const files::FolderEntry& entry : entries) {
            if (entry.isFolder)
                continue;
            // The names come from the listing and are only ever opened as files.
            const std::string full = files::FullPath((std::string(folder) + "\\" + entry.name).c_str());
            if (full.size() >= kPathBuffer)
                continue;
            char path[kPathBuffer];
            memcpy(path, full.c_str(), full.size() + 1);
            if (application.fileSystem)
                application.fileSystem->NormalizePath(path);
            const size_t length = strlen(path);
            char* copy = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(length + 1)));
            if (!copy)
                continue;
            memcpy(copy, path, length + 1);
            state.musicList.Add(copy);
        }
    }
}

void PlayRandomMusic(SSoundState& state, const CApplication& application)
{
    SoundManager* sound = application.sound.get();
    if (!sound || !application.random || state.musicList.GetCount() == 0)
        return;
    const uint32_t index = application.random->NextBelow(state.musicList.GetCount());
    state.musicPlaying = sound->PlayMusicFile(state.musicList.At(index)) ? 1 : 0;
    if (!state.musicPlaying)
        LogLeftOut("music", state.musicList.At(index), sound->LoadFailure(), application);
    if (state.musicPlaying)
        sound->SetMusicVolume(float(application.settings.musicVolume) * kMusicVolumeScale);
}

void ClearMusicList(SSoundState& state)
{
    for (uint32_t i = 0; i < state.musicList.GetCount(); ++i)
        ModuleMemory()->Free(state.musicList.At(i));
    state.musicList.Clear();
}

} // namespace kv::game
