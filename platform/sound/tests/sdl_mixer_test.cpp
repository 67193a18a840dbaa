// The SDL2_mixer library headless: the dummy audio driver mixes without a
// card, a driver that does not exist leaves the library silent.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/sound/sound.h"

namespace {

using namespace kv::sound;

const std::string kJingle = std::string(KV_GAME_DIR) + "/Data/Sounds/jingle0.wav";

// Selects the audio driver for one test and restores the one before.
class CAudioDriver {
public:
    explicit CAudioDriver(const char* driver)
    {
        if (const char* previous = getenv("SDL_AUDIODRIVER"))
            m_previous = previous;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~CAudioDriver()
    {
        if (m_previous.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", m_previous.c_str(), 1);
    }

private:
    std::string m_previous;
};

int32_t Init(ISoundLibrary& library) { return library.Init(MIX_RATE, CHANNEL_COUNT, INIT_FLAGS); }

// The library opened on the dummy driver with the first jingle loaded.
class DummyMixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Init(*library), 0) << SDL_GetError();
        sample = library->SampleLoad(FREE_SAMPLE, kJingle.c_str(), SAMPLE_MODE, 0, 0);
        ASSERT_NE(sample, nullptr);
    }
    void TearDown() override
    {
        library->SampleFree(sample);
        library->Close();
    }

    CAudioDriver driver{"dummy"};
    std::unique_ptr<ISoundLibrary> library = CreateSdlMixerLibrary();
    Sample* sample = nullptr;
};

TEST_F(DummyMixer, OpensLoadsPlaysAndStopsAGeneratedJingle)
{
    EXPECT_GE(library->GetVersion(), LIBRARY_VERSION);
    EXPECT_TRUE(library->SampleSetDefaults(sample, KEEP_DEFAULT, 64, KEEP_DEFAULT, KEEP_DEFAULT));
    const int32_t channel = library->PlaySound(FREE_CHANNEL, sample);
    ASSERT_NE(channel, NO_CHANNEL);
    EXPECT_NE(channel, 0);
    EXPECT_TRUE(library->SetLoopMode(channel, LOOP_OFF));
    EXPECT_EQ(library->GetLoopMode(channel), LOOP_OFF);
    EXPECT_TRUE(library->IsPlaying(channel));
    EXPECT_NE(library->SetVolume(channel, 200), 0);

    EXPECT_TRUE(library->StopSound(channel));
    EXPECT_FALSE(library->IsPlaying(channel));
}

TEST_F(DummyMixer, HandleOfAReusedChannelIsStaleAndStopsNothing)
{
    const int32_t first = library->PlaySound(FREE_CHANNEL, sample);
    ASSERT_TRUE(library->StopSound(first));
    const int32_t second = library->PlaySound(FREE_CHANNEL, sample);
    ASSERT_NE(second, NO_CHANNEL);
    EXPECT_EQ(HandleSlot(first), HandleSlot(second)) << "the freed channel is taken again";
    EXPECT_NE(first, second);

    EXPECT_FALSE(library->IsPlaying(first));
    EXPECT_FALSE(library->StopSound(first));
    EXPECT_EQ(library->SetVolume(first, 10), 0);
    EXPECT_TRUE(library->IsPlaying(second));
}

TEST_F(DummyMixer, LoopingChannelKeepsPlayingPastTheSampleEnd)
{
    const int32_t once = library->PlaySound(FREE_CHANNEL, sample);
    const int32_t looping = library->PlaySound(FREE_CHANNEL, sample);
    ASSERT_TRUE(library->SetLoopMode(looping, LOOP_NORMAL));
    EXPECT_EQ(library->GetLoopMode(looping), LOOP_NORMAL);

    // The dummy driver mixes in real time; the jingles last well under 2 s.
    for (int wait = 0; wait < 400 && library->IsPlaying(once); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(library->IsPlaying(once));
    EXPECT_TRUE(library->IsPlaying(looping));
}

TEST_F(DummyMixer, MusicOfANonModuleFileLoadsOnlyAsAStream)
{
    EXPECT_EQ(library->MusicLoadSong(kJingle.c_str()), nullptr);

    Stream* stream = library->StreamOpen(kJingle.c_str(), STREAM_MODE, 0, 0);
    ASSERT_NE(stream, nullptr);
    const int32_t channel = library->StreamPlay(FREE_CHANNEL, stream);
    ASSERT_NE(channel, NO_CHANNEL);
    EXPECT_TRUE(library->IsPlaying(channel));
    EXPECT_NE(library->SetVolume(channel, 102), 0);
    EXPECT_EQ(Mix_VolumeMusic(-1), 51);
    EXPECT_TRUE(library->StreamClose(stream));
    EXPECT_FALSE(library->IsPlaying(channel));
    EXPECT_EQ(library->SetVolume(channel, 10), 0) << "no stream plays there any more";

    // The next piece starts at full volume, not at the one before.
    Stream* next = library->StreamOpen(kJingle.c_str(), STREAM_MODE, 0, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(library->StreamPlay(FREE_CHANNEL, next), NO_CHANNEL);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
    EXPECT_TRUE(library->StreamClose(next));
}

TEST(SdlMixerLibrary, WithoutAnAudioDeviceInitFailsAndEverythingIsSilent)
{
    CAudioDriver driver("no-such-audio-driver");
    auto library = CreateSdlMixerLibrary();
    EXPECT_EQ(Init(*library), 0);
    EXPECT_EQ(library->SampleLoad(FREE_SAMPLE, kJingle.c_str(), SAMPLE_MODE, 0, 0), nullptr);
    EXPECT_EQ(library->StreamOpen(kJingle.c_str(), STREAM_MODE, 0, 0), nullptr);
    EXPECT_EQ(library->MusicLoadSong(kJingle.c_str()), nullptr);
    EXPECT_EQ(library->PlaySound(FREE_CHANNEL, nullptr), NO_CHANNEL);
    EXPECT_FALSE(library->IsPlaying(MakeHandle(1, 0)));
    library->Close();
}

// What is no sound file loads nothing, at once, with why: a FIFO (which the
// mixer, opening it by name, would wait on until a program wrote to it), a
// folder and a file that does not decode. A load that waits is released by
// opening and closing the FIFO's other end, so that a fault fails the test
// rather than holding it to its time limit.
TEST_F(DummyMixer, WhatIsNoSoundFileLoadsNothingAtOnceAndSaysWhy)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kv_sound_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "folder.mp3");
    const std::string noise(4096, 'k');
    std::ofstream(folder / "broken.mp3", std::ios::binary) << noise;
    std::ofstream(folder / "broken.wav", std::ios::binary) << noise;
    std::ofstream(folder / "broken.xm", std::ios::binary) << noise;
    for (const char* name : {"fifo.wav", "fifo.mp3", "fifo.xm"})
        ASSERT_EQ(mkfifo((folder / name).c_str(), 0666), 0);
    enum class Load { Sample, Stream, Song };
    const struct Case {
        const char* name;
        Load load;
        const char* failure; // what LoadFailure says
    } cases[] = {
        {"fifo.wav", Load::Sample, "does not open as a file"},
        {"fifo.mp3", Load::Stream, "does not open as a file"},
        {"fifo.xm", Load::Song, "does not open as a file"},
        {"folder.mp3", Load::Stream, "does not open as a file"},
        {"broken.wav", Load::Sample, "does not decode"},
        {"broken.mp3", Load::Stream, "does not decode"},
        {"broken.xm", Load::Song, "does not decode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        const auto load = [&]() -> void* {
            switch (c.load) {
            case Load::Sample:
                return library->SampleLoad(FREE_SAMPLE, path.c_str(), SAMPLE_MODE, 0, 0);
            case Load::Stream:
                return library->StreamOpen(path.c_str(), STREAM_MODE, 0, 0);
            case Load::Song:
                return library->MusicLoadSong(path.c_str());
            }
            return nullptr;
        };
        // Only a FIFO can hold a load, so only those run on a thread of their
        // own: SDL keeps each thread's error text in storage that it frees
        // for its own threads alone, so a decoder's failure on another
        // thread would leave that text behind at the thread's end.
        const bool fifo = fs::is_fifo(path);
        bool waited = false;
        void* object = nullptr;
        if (fifo) {
            std::future<void*> loaded = std::async(std::launch::async, load);
            waited = loaded.wait_for(std::chrono::seconds(5)) == std::future_status::timeout;
            if (waited)
                close(open(path.c_str(), O_RDWR | O_NONBLOCK));
            object = loaded.get();
        } else {
            object = load();
        }
        EXPECT_FALSE(waited);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(library->LoadFailure(), c.failure);
        if (object && c.load == Load::Sample)
            library->SampleFree(static_cast<Sample*>(object));
        if (object && c.load == Load::Stream)
            library->StreamClose(static_cast<Stream*>(object));
        if (object && c.load == Load::Song)
            library->MusicFreeSong(static_cast<Song*>(object));
    }
    // A sound file loads, and then nothing failed.
    Stream* stream = library->StreamOpen(kJingle.c_str(), STREAM_MODE, 0, 0);
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(library->LoadFailure(), "");
    library->StreamClose(stream);
    fs::remove_all(folder);
}

TEST_F(DummyMixer, MissingFileLoadsNothing)
{
    EXPECT_EQ(library->SampleLoad(FREE_SAMPLE, "Data\\Sounds\\missing.wav", SAMPLE_MODE, 0, 0), nullptr);
    EXPECT_EQ(library->StreamOpen("no/such.mp3", STREAM_MODE, 0, 0), nullptr);
}

} // namespace
