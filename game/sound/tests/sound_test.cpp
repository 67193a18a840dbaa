// Jingles and music of the game object over the sound system, on the
// recording sound library (and, at the end, on SDL2_mixer headless).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/module_memory.h"
#include "core/testing/fake_system.h"
#include "game/state/application.h"
#include "game/state/settings.h"
#include "game/sound/sound.h"
#include "game/sound/sound_manager.h"
#include "game/play/testing/game_fixture.h"
#include "kv/IFileSystem.h"
#include "platform/files/files.h"
#include "platform/sound/recording/recording_library.h"
#include "platform/sound/sound.h"
#include "core/engine_session.h"

using namespace kv::game;

namespace {

using kv::sound::CRecordingLibrary;

std::string JinglePath(int i) { return "Data\\Sounds\\jingle" + std::to_string(i) + ".wav"; }

int CountCalls(const std::vector<std::string>& calls, const std::string& prefix)
{
    return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}

class SoundTest : public ::testing::Test {
protected:
    SoundTest()
    {
        for (int i = 0; i < JINGLE_COUNT; ++i)
            scratch.Write("Data/Sounds/jingle" + std::to_string(i) + ".wav", {'R', 'I', 'F', 'F'});
        random->Seed(7);
        application.sound.reset(manager);
        application.random.Reset(random);
        application.fileSystem.Reset(session.Files());
    }
    ~SoundTest() override
    {
        delete sound;
        application.sound.reset();
        (void)application.fileSystem.Detach();
        (void)application.random.Detach();
        random->Release();
        EXPECT_EQ(library.LiveObjects(), 0);
    }

    // The game's start-up: the sound system initialised, the jingles loaded.
    void Start()
    {
        ASSERT_TRUE(manager->InitSound());
        sound->Load();
        library.calls.clear();
    }
    // The library's current sound on the slot a handle names.
    std::string SoundOn(int32_t channel) const { return library.SlotSound(kv::sound::HandleSlot(channel)); }
    void SetMusicFolder(const std::string& folder)
    {
        musicFolder = folder;
        settings.musicFolder = musicFolder.data();
    }
    std::string FullPath(const std::string& name) const { return scratch.Path() + "/" + name; }

    kv::game::test::CScratchFolder scratch;
    kv::CEngineSession session;
    CRecordingLibrary library;
    std::string musicFolder;
    IRandom* random = new kv::core::CRandom;
    SoundManager* manager = new SoundManager(&library);
    // The application's sound services as the game's sound reads them.
    CApplication application;
    SSettings& settings = application.settings;
    SSoundState state;
    CGameSound* sound = new CGameSound(state, application);
};

TEST_F(SoundTest, InitSoundRefusesAnOldLibraryAndReportsAFailingInit)
{
    struct Case {
        float version;
        int32_t initResult;
        bool result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {3.71f, 1, true, {"GetVersion", "SetOutput 2", "SetDriver 0", "Init 44100 32 1"}},
        {3.70f, 1, false, {"GetVersion"}},
        {3.71f, 0, false, {"GetVersion", "SetOutput 2", "SetDriver 0", "Init 44100 32 1"}},
    };
    for (const Case& test : cases) {
        CRecordingLibrary other;
        other.version = test.version;
        other.initResult = test.initResult;
        SoundManager system(&other);
        EXPECT_EQ(system.InitSound(), test.result) << test.version << " " << test.initResult;
        EXPECT_EQ(other.calls, test.calls);
    }
}

TEST_F(SoundTest, JinglesLoadOnceEachAndAMissingOneStaysSilent)
{
    ASSERT_TRUE(manager->InitSound());
    unlink("Data/Sounds/jingle3.wav");
    sound->Load();
    sound->Load();
    EXPECT_EQ(CountCalls(library.calls, "SampleLoad Data\\Sounds\\jingle0.wav -2 0x80130 0 0"), 1);
    EXPECT_EQ(manager->SampleCount(), 5u);
    const int32_t expected[JINGLE_COUNT] = {0, 1, 2, -1, 3, 4};
    for (int i = 0; i < JINGLE_COUNT; ++i) {
        EXPECT_EQ(state.jingleSamples[i], expected[i]) << i;
        EXPECT_EQ(manager->FindSample(JinglePath(i).c_str()), expected[i]) << i;
    }
    EXPECT_EQ(manager->FindSample("data\\sounds\\jingle0.wav"), -1) << "names match case-sensitively";

    library.calls.clear();
    sound->Play(3);
    sound->Stop(3);
    EXPECT_FALSE(sound->IsPlaying(3));
    EXPECT_EQ(state.jingleChannels[3], 0);
    EXPECT_TRUE(library.calls.empty());
}

TEST_F(SoundTest, JinglesPlayOnceAtHalfTheEffectVolume)
{
    Start();
    const struct {
        int32_t effectVolume;
        int32_t libraryVolume;
    } cases[] = {{0, 0}, {1, 0}, {128, 64}, {200, 100}, {255, 127}};
    for (const auto& test : cases) {
        settings.effectVolume = test.effectVolume;
        library.calls.clear();
        sound->Play(2);
        const int32_t channel = state.jingleChannels[2];
        const std::string defaults =
            "SampleSetDefaults " + JinglePath(2) + " -1 " + std::to_string(test.libraryVolume) + " -1 -1";
        EXPECT_EQ(CountCalls(library.calls, defaults), 1) << test.effectVolume;
        EXPECT_EQ(CountCalls(library.calls, "SetLoopMode " + std::to_string(channel) + " 1"), 1);
        EXPECT_EQ(SoundOn(channel), JinglePath(2));
    }
}

TEST_F(SoundTest, PlayingAJingleThatStillPlaysRestartsItOnANewChannel)
{
    Start();
    sound->Play(1);
    const int32_t first = state.jingleChannels[1];
    ASSERT_TRUE(sound->IsPlaying(1));
    sound->Play(1);
    const int32_t second = state.jingleChannels[1];

    EXPECT_NE(first, second);
    EXPECT_EQ(CountCalls(library.calls, "StopSound " + std::to_string(first)), 1);
    EXPECT_FALSE(library.IsPlaying(first));
    EXPECT_EQ(SoundOn(second), JinglePath(1));
    EXPECT_EQ(manager->ChannelCount(state.jingleSamples[1]), 1u);

    sound->Stop(1);
    EXPECT_EQ(state.jingleChannels[1], 0);
    EXPECT_EQ(SoundOn(second), "");
    EXPECT_EQ(manager->ChannelCount(state.jingleSamples[1]), 0u);
}

// The play update restarts jingle 4 whenever neither step sound plays;
// a step stops it and plays jingle 5.
TEST_F(SoundTest, BackgroundJingleIsStoppedByAStepAndRestartedWhenTheStepEnds)
{
    Start();
    auto frame = [&] {
        if (!sound->IsPlaying(JINGLE_BACKGROUND) && !sound->IsPlaying(JINGLE_STEP))
            sound->Play(JINGLE_BACKGROUND);
        manager->ReapChannels();
    };
    frame();
    ASSERT_TRUE(sound->IsPlaying(JINGLE_BACKGROUND));
    sound->Stop(JINGLE_BACKGROUND);
    sound->Play(JINGLE_STEP);
    frame();
    EXPECT_FALSE(sound->IsPlaying(JINGLE_BACKGROUND));
    library.EndChannel(state.jingleChannels[JINGLE_STEP]);
    frame();
    EXPECT_TRUE(sound->IsPlaying(JINGLE_BACKGROUND));
    EXPECT_EQ(manager->ChannelCount(state.jingleSamples[JINGLE_STEP]), 0u);
}

TEST_F(SoundTest, ReapingDropsEndedOneShotChannelsAndKeepsLoopingOnes)
{
    Start();
    const int32_t index = state.jingleSamples[0];
    std::vector<int32_t> ended;
    for (int i = 0; i < 40; ++i) {
        ended.push_back(manager->PlaySample(index, false, 1.0f));
        library.EndChannel(ended.back());
        manager->ReapChannels();
    }
    EXPECT_EQ(manager->ChannelCount(index), 0u) << "the list does not grow while jingles keep playing";

    const int32_t looping = manager->PlaySample(index, true, 1.0f);
    const int32_t once = manager->PlaySample(index, false, 1.0f);
    const int32_t stillPlaying = manager->PlaySample(state.jingleSamples[1], false, 1.0f);
    library.EndChannel(looping);
    library.EndChannel(once);
    manager->ReapChannels();
    EXPECT_EQ(manager->ChannelCount(index), 1u);
    EXPECT_EQ(manager->ChannelCount(state.jingleSamples[1]), 1u);
    EXPECT_TRUE(manager->StopChannel(index, looping));
    EXPECT_EQ(manager->ChannelCount(index), 0u);
    EXPECT_TRUE(manager->IsChannelPlaying(state.jingleSamples[1], stillPlaying));
}

TEST_F(SoundTest, StaleChannelOfAnEndedJingleNeitherPlaysNorStopsTheSoundOnItsChannel)
{
    Start();
    sound->Play(1);
    const int32_t stale = state.jingleChannels[1];
    library.EndChannel(stale);
    sound->Play(2);
    const int32_t reused = state.jingleChannels[2];
    ASSERT_EQ(kv::sound::HandleSlot(stale), kv::sound::HandleSlot(reused)) << "the ended channel is reused";

    EXPECT_FALSE(sound->IsPlaying(1));
    sound->Play(1); // stops its old channel first
    sound->Stop(1);
    EXPECT_EQ(SoundOn(reused), JinglePath(2));
    EXPECT_TRUE(sound->IsPlaying(2));
}

TEST_F(SoundTest, WithoutAFreeChannelAJingleKeepsTheFailedChannelAndReportsNotPlaying)
{
    Start();
    library.freeChannelLimit = 0;
    sound->Play(0);
    EXPECT_EQ(state.jingleChannels[0], kv::sound::NO_CHANNEL);
    EXPECT_EQ(manager->ChannelCount(state.jingleSamples[0]), 0u);
    EXPECT_FALSE(sound->IsPlaying(0));
    library.calls.clear();
    sound->Play(0);
    sound->Stop(0);
    EXPECT_EQ(CountCalls(library.calls, "StopSound"), 0);
    EXPECT_EQ(CountCalls(library.calls, "IsPlaying"), 0);
}

TEST_F(SoundTest, FreedSampleStopsItsChannelsAndItsRecordIsReusedByTheNextLoad)
{
    Start();
    sound->Play(1);
    const int32_t channel = state.jingleChannels[1];
    EXPECT_FALSE(manager->FreeSample(-1));
    EXPECT_FALSE(manager->FreeSample(int32_t(manager->SampleCount())));
    EXPECT_TRUE(manager->FreeSample(1));
    EXPECT_EQ(SoundOn(channel), "");
    EXPECT_EQ(manager->FindSample(JinglePath(1).c_str()), -1);

    library.calls.clear();
    EXPECT_TRUE(manager->FreeSample(1));
    EXPECT_TRUE(library.calls.empty()) << "a freed record frees nothing again";

    scratch.Write("other.wav", {'R'});
    ASSERT_TRUE(manager->LoadSample("other.wav"));
    EXPECT_EQ(manager->FindSample("other.wav"), 1);
    EXPECT_EQ(manager->SampleCount(), 6u);
}

TEST_F(SoundTest, FreeJinglesForgetsTheirSamplesAndShutdownTwiceFreesOnlyOnce)
{
    Start();
    sound->Play(0);
    sound->Free();
    for (int32_t sample : state.jingleSamples)
        EXPECT_EQ(sample, -1);
    EXPECT_EQ(CountCalls(library.calls, "SampleFree"), JINGLE_COUNT);

    sound->Load();
    library.calls.clear();
    manager->ShutdownSound();
    EXPECT_EQ(CountCalls(library.calls, "SampleFree"), JINGLE_COUNT);
    library.calls.clear();
    manager->ShutdownSound();
    EXPECT_EQ(library.calls, std::vector<std::string>{"Close"});
    EXPECT_EQ(library.LiveObjects(), 0);
}

TEST_F(SoundTest, BoardJingleCallsThroughTheGameObjectReachTheLibrary)
{
    Start();
    // The game object owns the jingles it is given.
    CGame game(session.Files(), nullptr, new CGameSound(state, application));
    game.jingles->Play(JINGLE_PUSH);
    EXPECT_TRUE(game.jingles->IsPlaying(JINGLE_PUSH));
    EXPECT_EQ(SoundOn(state.jingleChannels[JINGLE_PUSH]), JinglePath(JINGLE_PUSH));
    game.jingles->Stop(JINGLE_PUSH);
    EXPECT_FALSE(game.jingles->IsPlaying(JINGLE_PUSH));
}

class MusicTest : public SoundTest {
protected:
    MusicTest()
    {
        for (const char* name : {"b.mp3", "A.MP3", "c.xm", "D.XM", "e.ogg", "f.mp3.xm", "notes.txt"})
            scratch.Write(std::string("Music/") + name, {'I', 'D', '3'});
        scratch.MakeFolder("Music/folder.mp3");
        SetMusicFolder("Music");
    }
};

TEST_F(MusicTest, ScanListsMp3FilesThenXmFilesAsFullPaths)
{
    Start();
    ScanMusic(state, application);
    std::vector<std::string> listed;
    for (uint32_t i = 0; i < state.musicList.GetCount(); ++i)
        listed.push_back(state.musicList.At(i));
    const std::vector<std::string> expected = {
        FullPath("Music/A.MP3"), FullPath("Music/b.mp3"), FullPath("Music/c.xm"),
        FullPath("Music/D.XM"), FullPath("Music/f.mp3.xm")};
    EXPECT_EQ(listed, expected);

    ScanMusic(state, application);
    EXPECT_EQ(state.musicList.GetCount(), expected.size()) << "a rescan starts a new list";
}

TEST_F(MusicTest, RandomPieceIsTheSeededGeneratorsPickAtTheMusicVolume)
{
    Start();
    ScanMusic(state, application);
    const uint32_t count = state.musicList.GetCount();
    ASSERT_EQ(count, 5u);
    kv::core::CRandom* reference = new kv::core::CRandom;
    reference->Seed(7);
    const struct {
        int32_t musicVolume;
    } cases[] = {{255}, {0}, {200}, {1}, {128}, {77}, {254}};
    std::set<std::string> kinds;
    for (const auto& test : cases) {
        settings.musicVolume = test.musicVolume;
        const std::string path = state.musicList.At(reference->NextBelow(count));
        library.calls.clear();
        PlayRandomMusic(state, application);
        const std::string volume = std::to_string(test.musicVolume);
        // Capital ".MP3" is not ".mp3": it goes the module way and fails.
        if (path.find(".mp3") != std::string::npos) {
            kinds.insert("stream");
            EXPECT_EQ(state.musicPlaying, 1);
            EXPECT_EQ(CountCalls(library.calls, "StreamOpen " + path + " 0x200000 0 0"), 1);
            EXPECT_EQ(library.PlayingMusic(), path);
            EXPECT_EQ(library.MusicVolume(), test.musicVolume);
            EXPECT_EQ(CountCalls(library.calls, "SetVolume"), 1);
        } else if (path.find(".MP3") != std::string::npos) {
            kinds.insert("failing song");
            EXPECT_EQ(state.musicPlaying, 0);
            EXPECT_EQ(CountCalls(library.calls, "MusicLoadSong " + path), 1);
            EXPECT_EQ(library.PlayingMusic(), "");
            EXPECT_EQ(CountCalls(library.calls, "MusicSetMasterVolume"), 0) << "the volume is not set";
        } else {
            kinds.insert("song");
            EXPECT_EQ(state.musicPlaying, 1);
            EXPECT_EQ(CountCalls(library.calls, "MusicPlaySong " + path), 1);
            EXPECT_EQ(CountCalls(library.calls, "MusicSetMasterVolume " + path + " " + volume), 1);
            EXPECT_EQ(library.PlayingMusic(), path);
        }
    }
    EXPECT_EQ(kinds.size(), 3u) << "the seeded picks reach a stream, a song and a failing song";
    reference->Release();
}

TEST_F(MusicTest, EndedPieceStaysEndedUntilTheNextConfirmationPicksTheNextOne)
{
    Start();
    ScanMusic(state, application);
    const std::string song = FullPath("Music/c.xm");
    ASSERT_TRUE(manager->PlayMusicFile(song.c_str()));
    library.EndMusic();
    for (int frame = 0; frame < 10; ++frame)
        manager->ReapChannels();
    EXPECT_EQ(library.PlayingMusic(), "") << "nothing restarts a piece that has ended";

    ASSERT_TRUE(manager->PlayMusicFile(FullPath("Music/b.mp3").c_str()));
    ASSERT_TRUE(manager->PlayMusicFile(song.c_str()));
    EXPECT_EQ(CountCalls(library.calls, "StreamClose " + FullPath("Music/b.mp3")), 1) << "the stream it replaces";
    EXPECT_EQ(CountCalls(library.calls, "MusicLoadSong " + song), 1) << "a module song stays loaded";
    EXPECT_EQ(manager->SongCount(), 1u);
    EXPECT_EQ(library.PlayingMusic(), song);
}

// A jingle or a music piece that does not play is named in one log line
// with why: a FIFO, which must neither hold the game nor be read, and a file
// the library cannot decode. A piece that plays logs nothing.
TEST_F(MusicTest, APieceThatDoesNotPlayIsNamedInOneLine)
{
    kv::test::CFakeSystem system;
    application.system.Reset(&system);
    unlink("Data/Sounds/jingle3.wav");
    ASSERT_EQ(mkfifo("Data/Sounds/jingle3.wav", 0666), 0);
    library.failingPaths = {JinglePath(4)};
    Start();
    EXPECT_EQ(state.jingleSamples[3], -1);
    EXPECT_EQ(state.jingleSamples[4], -1);
    EXPECT_EQ(system.log, (std::vector<std::string>{
                              "The sound \"" + FullPath("Data/Sounds/jingle3.wav") +
                                  "\" is left out: it does not open as a file.",
                              "The sound \"" + FullPath("Data/Sounds/jingle4.wav") + "\" is left out: it does not decode.",
                          }));

    scratch.MakeFolder("Pieces");
    ASSERT_EQ(mkfifo(FullPath("Pieces/a.mp3").c_str(), 0666), 0);
    const struct {
        const char* name;
        bool fifo;
        const char* line; // what follows the quoted path; null: it plays
    } cases[] = {
        {"Pieces/a.mp3", true, " is left out: it does not open as a file."},
        {"Pieces/a.xm", false, " is left out: it does not decode."},
        {"Pieces/b.xm", false, nullptr},
    };
    scratch.Write("Pieces/a.xm", {'E', 'x'});
    scratch.Write("Pieces/b.xm", {'E', 'x'});
    library.failingPaths.insert(FullPath("Pieces/a.xm"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        system.log.clear();
        const std::string path = FullPath(c.name);
        EXPECT_EQ(manager->PlayMusicFile(path.c_str()), c.line == nullptr);
        PlayRandomMusic(state, application); // the list is empty: nothing more is tried
        char* listed = static_cast<char*>(kv::ModuleMemory()->Alloc(uint32_t(path.size() + 1)));
        memcpy(listed, path.c_str(), path.size() + 1);
        state.musicList.Add(listed);
        PlayRandomMusic(state, application);
        ClearMusicList(state);
        EXPECT_EQ(state.musicPlaying, c.line ? 0 : 1);
        std::vector<std::string> lines;
        if (c.line)
            lines.push_back("The music \"" + path + "\"" + c.line);
        EXPECT_EQ(system.log, lines);
    }
    (void)application.system.Detach();
}

TEST_F(MusicTest, XmFileWithMp3InItsNameIsStreamed)
{
    Start();
    const std::string path = FullPath("Music/f.mp3.xm");
    EXPECT_TRUE(manager->PlayMusicFile(path.c_str()));
    EXPECT_EQ(CountCalls(library.calls, "StreamOpen " + path), 1);
    EXPECT_EQ(CountCalls(library.calls, "MusicLoadSong"), 0);
}

TEST_F(MusicTest, EmptyMissingOrOverlongMusicFolderLeavesTheGameSilent)
{
    Start();
    scratch.MakeFolder("Empty");
    const std::string folders[] = {"Empty", "Missing", std::string(300, 'x'), ""};
    for (const std::string& folder : folders) {
        SetMusicFolder(folder);
        state.musicPlaying = 1;
        library.calls.clear();
        ScanMusic(state, application);
        PlayRandomMusic(state, application);
        EXPECT_EQ(state.musicList.GetCount(), 0u) << folder;
        EXPECT_EQ(state.musicPlaying, 1) << "an empty list changes nothing";
        EXPECT_TRUE(library.calls.empty());
    }
    settings.musicFolder = nullptr;
    ScanMusic(state, application);
    EXPECT_EQ(state.musicList.GetCount(), 0u);
}

TEST_F(MusicTest, ShutdownClosesThePlayingStreamAndForgetsTheFreedSong)
{
    Start();
    ASSERT_TRUE(manager->PlayMusicFile(FullPath("Music/b.mp3").c_str()));
    manager->ShutdownSound();
    EXPECT_EQ(library.LiveObjects(), 0);

    ASSERT_TRUE(manager->InitSound());
    ASSERT_TRUE(manager->PlayMusicFile(FullPath("Music/c.xm").c_str()));
    manager->ShutdownSound();
    library.calls.clear();
    ASSERT_TRUE(manager->InitSound());
    manager->PlayMusicFile(FullPath("Music/D.XM").c_str());
    EXPECT_EQ(CountCalls(library.calls, "MusicStopSong"), 0) << "the freed song is not stopped again";
}

TEST(GameSoundWithoutSoundSystem, EveryOperationDoesNothing)
{
    CApplication application;
    SSoundState state;
    CGameSound sound(state, application);
    sound.Load();
    sound.Play(0);
    sound.Stop(0);
    EXPECT_FALSE(sound.IsPlaying(0));
    ScanMusic(state, application);
    PlayRandomMusic(state, application);
    EXPECT_EQ(state.jingleSamples[0], -1);
    EXPECT_EQ(state.musicPlaying, 0);
}

// The game as it runs from its folder, on SDL2_mixer.
class MixerGame : public ::testing::Test {
protected:
    MixerGame() : m_previous(kv::files::CurrentFolder())
    {
        kv::files::SetCurrentFolder(KV_GAME_DIR);
        if (const char* driver = getenv("SDL_AUDIODRIVER"))
            m_driver = driver;
        application.sound.reset(&manager);
    }
    ~MixerGame() override
    {
        (void)application.sound.release();
        kv::files::SetCurrentFolder(m_previous.c_str());
        setenv("SDL_AUDIODRIVER", m_driver.c_str(), 1);
    }
    // The game's sound on SDL2_mixer opened with the given audio driver;
    // the jingles loaded from the game folder.
    bool Start(const char* driver)
    {
        setenv("SDL_AUDIODRIVER", driver, 1);
        const bool opened = manager.InitSound();
        sound.Load();
        return opened;
    }

    std::string m_previous;
    std::string m_driver = "dummy";
    std::unique_ptr<kv::sound::ISoundLibrary> library = kv::sound::CreateSdlMixerLibrary();
    SoundManager manager{library.get()};
    CApplication application;
    SSoundState state;
    CGameSound sound{state, application};
};

TEST_F(MixerGame, DummyDriverPlaysAndStopsTheGeneratedJingles)
{
    ASSERT_TRUE(Start("dummy"));
    for (int i = 0; i < JINGLE_COUNT; ++i) {
        ASSERT_NE(state.jingleSamples[i], -1) << i;
        sound.Play(i);
        EXPECT_TRUE(sound.IsPlaying(i)) << i;
    }
    for (int i = 0; i < JINGLE_COUNT; ++i) {
        sound.Stop(i);
        EXPECT_FALSE(sound.IsPlaying(i)) << i;
    }
}

TEST_F(MixerGame, WithoutAnAudioDeviceTheJinglesFailToLoadAndNothingPlays)
{
    EXPECT_FALSE(Start("no-such-audio-driver"));
    for (int i = 0; i < JINGLE_COUNT; ++i) {
        EXPECT_EQ(state.jingleSamples[i], -1);
        sound.Play(i);
        EXPECT_FALSE(sound.IsPlaying(i));
    }
    EXPECT_FALSE(manager.PlayMusicFile("Data/Sounds/jingle0.mp3"));
}

} // namespace
