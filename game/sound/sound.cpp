#include "game/sound/sound.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/play/settings.h"
#include "game/sound/sound_manager.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IRandom.h"
#include "platform/files/files.h"

namespace {

// The Windows original formatted its search pattern and each full path in
// buffers of MAX_PATH bytes.
constexpr size_t kPathBuffer = 260;
// Jingles play at half the effect volume: 1/510 as a 32-bit float.
constexpr float kJingleVolumeScale = 0.0019607844f;
constexpr float kMusicVolumeScale = 1.0f / 255.0f;

} // namespace

CGameSound::CGameSound(SoundManager* sound, const kv::SSettings* settings, IRandom* random, IFileSystem* fileSystem)
    : m_sound(sound), m_settings(settings), m_random(random), m_fileSystem(fileSystem)
{
    for (int32_t& sample : jingleSamples)
        sample = -1;
}

CGameSound::~CGameSound()
{
    FreeJingles();
    ClearMusicList();
}

void CGameSound::LoadJingles()
{
    if (!m_sound)
        return;
    for (int32_t i = 0; i < JINGLE_COUNT; ++i) {
        char path[1024];
        snprintf(path, sizeof path, "Data\\Sounds\\jingle%d.wav", i);
        m_sound->LoadSample(path);
        jingleSamples[i] = m_sound->FindSample(path);
        jingleChannels[i] = 0;
    }
}

void CGameSound::FreeJingles()
{
    if (!m_sound)
        return;
    for (int32_t& sample : jingleSamples)
        if (sample != -1) {
            m_sound->FreeSample(sample);
            sample = -1;
        }
}

void CGameSound::PlayJingle(int32_t jingle)
{
    if (!Valid(jingle) || jingleSamples[jingle] == -1)
        return;
    if (jingleChannels[jingle] != 0)
        m_sound->StopChannel(jingleSamples[jingle], jingleChannels[jingle]);
    const float volume = float(m_settings->effectVolume) * kJingleVolumeScale;
    jingleChannels[jingle] = m_sound->PlaySample(jingleSamples[jingle], false, volume);
}

void CGameSound::StopJingle(int32_t jingle)
{
    if (!Valid(jingle) || jingleChannels[jingle] == 0)
        return;
    m_sound->StopChannel(jingleSamples[jingle], jingleChannels[jingle]);
    jingleChannels[jingle] = 0;
}

bool CGameSound::IsJinglePlaying(int32_t jingle)
{
    if (!Valid(jingle) || jingleChannels[jingle] == 0)
        return false;
    return m_sound->IsChannelPlaying(jingleSamples[jingle], jingleChannels[jingle]);
}

void CGameSound::ScanMusic()
{
    if (!m_sound)
        return;
    ClearMusicList();
    const char* folder = m_settings->musicFolder;
    if (!folder)
        return;
    for (const char* extension : {"mp3", "xm"}) {
        // A folder too long for the pattern buffer is not scanned.
        char pattern[kPathBuffer];
        if (size_t(snprintf(pattern, sizeof pattern, "%s\\*.%s", folder, extension)) >= sizeof pattern)
            continue;
        const std::string mask = std::string("*.") + extension;
        std::vector<kv::files::FolderEntry> entries;
        if (!kv::files::ListFolder(folder, mask.c_str(), entries))
            continue;
        for (const kv::files::FolderEntry& entry : entries) {
            if (entry.isFolder)
                continue;
            // The names come from the listing and are only ever opened as files.
            const std::string full = kv::files::FullPath((std::string(folder) + "\\" + entry.name).c_str());
            if (full.size() >= kPathBuffer)
                continue;
            char path[kPathBuffer];
            memcpy(path, full.c_str(), full.size() + 1);
            if (m_fileSystem)
                m_fileSystem->NormalizePath(path);
            const size_t length = strlen(path);
            char* copy = static_cast<char*>(kv::ModuleMemory()->Alloc(uint32_t(length + 1)));
            if (!copy)
                continue;
            memcpy(copy, path, length + 1);
            musicList.AddValue(copy);
        }
    }
}

void CGameSound::PlayRandomMusic()
{
    if (!m_sound || !m_random || musicList.GetCount() == 0)
        return;
    const uint32_t index = m_random->NextBelow(musicList.GetCount());
    musicPlaying = m_sound->PlayMusicFile(musicList.At<char*>(index)) ? 1 : 0;
    if (musicPlaying)
        m_sound->SetMusicVolume(float(m_settings->musicVolume) * kMusicVolumeScale);
}

void CGameSound::ClearMusicList()
{
    for (uint32_t i = 0; i < musicList.GetCount(); ++i)
        kv::ModuleMemory()->Free(musicList.At<char*>(i));
    musicList.Clear();
}
