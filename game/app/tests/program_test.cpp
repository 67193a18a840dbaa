// The staged program run as a child process on copies of the game folder:
// every start-up failure ends with its "Serious error." line on stderr and
// its exit status, and a whole game folder starts, draws and quits cleanly.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "core/testing/staged_core.h"
#include "game/app/tests/staged_game.h"
#include "kv/InputEvent.h"
#include "platform/os/testing/child_process.h"

namespace kv::game::test {
namespace {

const std::vector<std::string> HEADLESS = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "KV_HEADLESS=1"};

constexpr int TIME_LIMIT_MS = 60000;

struct FailureCase {
    const char* name;
    void (*damage)(const CStagedGameCopy& game);
    const char* line;
};

const FailureCase FAILURES[] = {
    {"core library missing", [](const CStagedGameCopy& game) { game.Remove("Plugins/base.kv"); },
     "Serious error. Couldn't load important component (base.kv)."},
    {"core library without CreateSystem",
     [](const CStagedGameCopy& game) { game.Copy("Plugins/config.kvx", "Plugins/base.kv"); },
     "Serious error. Couldn't load important component(CreateSystem)."},
    {"CreateSystem gives no system object",
     [](const CStagedGameCopy& game) {
         std::filesystem::copy_file(KV_NULL_CORE, game.At("Plugins/base.kv"),
                                    std::filesystem::copy_options::overwrite_existing);
     },
     "Serious error. Couldn't create important component (ISystem)."},
    {"configuration reader missing", [](const CStagedGameCopy& game) { game.Remove("Plugins/config.kvx"); },
     "Serious error. Couldn't load important component (IConfig)."},
    {"render module missing", [](const CStagedGameCopy& game) { game.Remove("Plugins/Drawcore.kvx"); },
     "Serious error. Couldn't load important component (IDrawcore)."},
    {"2D shader missing", [](const CStagedGameCopy& game) { game.Remove("Data/Shader/2d.sha"); },
     "Serious error. Couldn't load important component (Shader)."},
    {"2D shader broken", [](const CStagedGameCopy& game) { game.WriteText("Data/Shader/2d.sha", "<shader"); },
     "Serious error. Couldn't load important component (Shaderfile)."},
    {"2D shader without a technique",
     [](const CStagedGameCopy& game) {
         game.WriteText("Data/Shader/2d.sha", "<?xml version=\"1.0\"?>\n<shaderdeclaration/>\n");
     },
     "Serious error. Couldn't load important component (Shaderfile)."},
    {"input module missing", [](const CStagedGameCopy& game) { game.Remove("Plugins/input.kvx"); },
     "Serious error. Couldn't load important component (Input)."},
    // Without its main menu the game would show stars and nothing that
    // gets out; the other menus go back to it with B.
    {"main-menu screen file missing", [](const CStagedGameCopy& game) { game.Remove("Data/Gui/800/MM.xml"); },
     "Serious error. Screen file \"Gui/800/MM.xml\" is missing or damaged; the game cannot go on without it."},
    {"main-menu screen file refused: no screen",
     [](const CStagedGameCopy& game) { game.WriteText("Data/Gui/800/MM.xml", "<?xml version=\"1.0\"?><nothing/>"); },
     "Serious error. Screen file \"Gui/800/MM.xml\" is missing or damaged; the game cannot go on without it."},
    // A main menu that builds without its buttons holds the player in it.
    {"main-menu screen file without controls",
     [](const CStagedGameCopy& game) {
         game.WriteText("Data/Gui/800/MM.xml", "<?xml version=\"1.0\"?>\n<screen name=\"MainMenu\"/>\n");
     },
     "Serious error. Screen file \"Gui/800/MM.xml\" has no button \"Start\"; the game cannot go on without it."},
    {"main-menu screen file refused: its fonts pass the budget",
     [](const CStagedGameCopy& game) {
         // Twenty heights of the largest texture side, 4 MiB each.
         std::string text = "<screen name=\"MainMenu\">\n";
         for (int height = 256; height > 236; --height)
             text += "<static width=\"100\" height=\"20\" Text=\"x\" Font=\"DejaVu Sans\" Fontheight=\"" +
                     std::to_string(height) + "\"/>\n";
         game.WriteText("Data/Gui/800/MM.xml", text + "</screen>\n");
     },
     "Serious error. Screen file \"Gui/800/MM.xml\" would hold more than 67108864 bytes of fonts; the game cannot "
     "go on without it."},
};

// The copy holds what the build ships of the files a player adds to or
// changes, also when the staged game folder holds a collection and render
// settings of a player's (the fixture-folder test plants them there).
TEST(FixtureFolder, StagedGameCopyHoldsTheShippedCollectionsAndRenderSettings)
{
    const CStagedGameCopy game;
    kv::test::ExpectShippedPlayersFiles(game.Home());
}

TEST(ProgramStartFailures, EachMissingOrDamagedPieceEndsWithItsMessageAndStatus255)
{
    for (const FailureCase& failure : FAILURES) {
        SCOPED_TRACE(failure.name);
        CStagedGameCopy game;
        failure.damage(game);
        const os::test::SChildResult result =
            os::test::RunChild({StagedProgram(), "--home", game.Home()}, HEADLESS, TIME_LIMIT_MS);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.exited) << result.standardError;
        EXPECT_EQ(result.exitStatus, 255);
        EXPECT_NE(result.standardError.find(std::string(failure.line) + "\n"), std::string::npos)
            << result.standardError;
    }
}

// The width and height of a PNG file, from its header.
bool PngSize(const std::string& path, uint32_t* width, uint32_t* height)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof(header)))
        return false;
    auto big = [&](int at) {
        return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 |
               header[at + 3];
    };
    *width = big(16);
    *height = big(20);
    return header[1] == 'P' && header[2] == 'N' && header[3] == 'G';
}

size_t CountFiles(const std::string& folder)
{
    std::error_code error;
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::end(it);
         it.increment(error))
        ++count;
    return count;
}

// The game copy's settings with the value of one key replaced.
void SetSetting(const CStagedGameCopy& game, const std::string& key, const std::string& value)
{
    std::string text = game.ReadText("Data/config.txt");
    const std::string start = "<" + key + " value=\"";
    const size_t at = text.find(start);
    ASSERT_NE(at, std::string::npos) << key;
    const size_t from = at + start.size();
    text.replace(from, text.find('"', from) - from, value);
    game.WriteText("Data/config.txt", text);
}

struct StartCase {
    const char* name;
    void (*prepare)(const CStagedGameCopy& game);
    const char* environment; // one more NAME=VALUE, or null
};

// A missing or unreadable settings document, a screen mode the display
// cannot show and a width without screens start the game with the default
// mode; the GUI module, a sound
// device and the music folder are optional.
const StartCase STARTS[] = {
    {"whole game folder", [](const CStagedGameCopy&) {}, nullptr},
    {"settings document missing", [](const CStagedGameCopy& game) { game.Remove("Data/config.txt"); }, nullptr},
    {"settings document broken",
     [](const CStagedGameCopy& game) { game.WriteText("Data/config.txt", "<config"); }, nullptr},
    {"screen width past the largest display mode",
     [](const CStagedGameCopy& game) { SetSetting(game, "width", "100000"); }, nullptr},
    {"negative screen height", [](const CStagedGameCopy& game) { SetSetting(game, "height", "-600"); }, nullptr},
    // A size the headless display can show, of a width without screens.
    {"screen width without screens",
     [](const CStagedGameCopy& game) {
         SetSetting(game, "width", "960");
         SetSetting(game, "height", "720");
     },
     nullptr},
    {"full screen at a bit depth no display mode has",
     [](const CStagedGameCopy& game) {
         SetSetting(game, "bitdepth", "24");
         SetSetting(game, "fullscreen", "true");
     },
     nullptr},
    {"GUI module missing", [](const CStagedGameCopy& game) { game.Remove("Plugins/gui.kvx"); }, nullptr},
    {"no sound device", [](const CStagedGameCopy&) {}, "SDL_AUDIODRIVER=no-such-driver"},
    {"music folder missing", [](const CStagedGameCopy& game) { game.Remove("Data/Music"); }, nullptr},
};

// The staged program on a game copy, headless at 16 ms a frame, capturing
// every frame into capture and playing the record file replay.
os::test::SChildResult RunReplay(const CStagedGameCopy& game, const std::string& replay, const std::string& capture,
                                 const char* extraEnvironment = nullptr)
{
    std::vector<std::string> environment = HEADLESS;
    environment.push_back("KV_FRAME_MS=16");
    environment.push_back("KV_CAPTURE=" + capture);
    if (extraEnvironment)
        environment.push_back(extraEnvironment);
    return os::test::RunChild({StagedProgram(), "--home", game.Home(), "--replay", replay}, environment,
                              TIME_LIMIT_MS);
}

// A record file in the game copy that quits from the main menu: Escape
// opens the quit box and Y confirms it.
std::vector<uint8_t> QuitRecord()
{
    return InputRecordFile({{30, EVENT_PRESSED, KEY_ESCAPE},
                            {31, EVENT_RELEASED, KEY_ESCAPE},
                            {40, EVENT_PRESSED, KEY_Y},
                            {41, EVENT_RELEASED, KEY_Y}});
}

std::string WriteQuitRecord(const CStagedGameCopy& game)
{
    const std::string replay = game.At("quit.rec");
    const std::vector<uint8_t> bytes = QuitRecord();
    std::ofstream(replay, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  std::streamsize(bytes.size()));
    return replay;
}

TEST(ProgramStart, RunsHeadlessDrawsFramesAndQuitsThroughTheReplayWithStatus0)
{
    for (const StartCase& start : STARTS) {
        SCOPED_TRACE(start.name);
        CStagedGameCopy game;
        start.prepare(game);
        const std::string capture = game.At("capture");
        std::filesystem::create_directories(capture);
        const std::string replay = WriteQuitRecord(game);
        const os::test::SChildResult result = RunReplay(game, replay, capture, start.environment);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.exited) << result.standardError;
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(result.standardError.find("Serious error."), std::string::npos) << result.standardError;
        uint32_t width = 0, height = 0;
        // One frame per pass until the game quit after the replay's last key.
        EXPECT_GE(CountFiles(capture), 40u);
        EXPECT_LT(CountFiles(capture), 100u);
        // Not fatal: a row that drew no frame leaves the rows after it to
        // run and fail on their own.
        EXPECT_TRUE(PngSize(capture + "/frame00000.png", &width, &height));
        EXPECT_EQ(width, 800u);
        EXPECT_EQ(height, 600u);
    }
}

// A replay that cannot drive the run ends it before its first frame: a
// headless run would otherwise wait for input that never comes.
TEST(ProgramReplay, ARecordThatDoesNotOpenOrIsRefusedEndsTheProgramAtOnce)
{
    std::vector<uint8_t> halfRecord = InputRecordFile({{1, EVENT_PRESSED, KEY_ESCAPE}});
    halfRecord.resize(halfRecord.size() - 6);
    enum class Place { Nothing, File, Fifo, Folder };
    const std::string tooLarge = "is larger than an input record file can be (16777216 bytes, a day of recording).";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes; // the record file's bytes, when a file
        Place placed;
        std::string message;
        uint64_t sparseSize = 0; // the file is then cut or extended to this size, the rest holes
    } cases[] = {
        {"no such file", {}, Place::Nothing, "does not open."},
        // Only a regular file is read: nothing may hold the start.
        {"a FIFO", {}, Place::Fifo, "does not open."},
        {"a folder", {}, Place::Folder, "does not open."},
        {"empty file", {}, Place::File, "is not an input record file."},
        {"tag longer than the file", {0xFF, 0xFF, 0x00, 0x00, 'E', 'v'}, Place::File, "is not an input record file."},
        // Records that would never drive the run: none whole, or none whose
        // frame comes.
        {"tag only", InputRecordFile({}), Place::File, "is not an input record file."},
        {"half a record", halfRecord, Place::File, "is not an input record file."},
        {"frame 0xFFFFFFFF only", InputRecordFile({{0xFFFFFFFF, EVENT_PRESSED, KEY_ESCAPE}}), Place::File,
         "is not an input record file."},
        {"a later event at frame 0x80000000",
         InputRecordFile({{30, EVENT_PRESSED, KEY_ESCAPE}, {0x80000000, EVENT_RELEASED, KEY_ESCAPE}}), Place::File,
         "is not an input record file."},
        {"frames going backwards", InputRecordFile({{31, EVENT_PRESSED, KEY_ESCAPE}, {30, EVENT_RELEASED, KEY_ESCAPE}}),
         Place::File, "is not an input record file."},
        // A record that quits, with holes after it past what a day of
        // recording holds; past 32 bits a size is never taken for its low
        // bits, which here would be the quit record's own size.
        {"one byte past the largest record file", QuitRecord(), Place::File, tooLarge, (16u << 20) + 1},
        {"a size past 32 bits", QuitRecord(), Place::File, tooLarge, (uint64_t(1) << 32) + QuitRecord().size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStagedGameCopy game;
        const std::string capture = game.At("capture");
        std::filesystem::create_directories(capture);
        const std::string replay = game.At("input.rec");
        if (c.placed == Place::File)
            std::ofstream(replay, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                          std::streamsize(c.bytes.size()));
        if (c.sparseSize)
            std::filesystem::resize_file(replay, c.sparseSize);
        if (c.placed == Place::Fifo) {
            ASSERT_EQ(mkfifo(replay.c_str(), 0666), 0);
        }
        if (c.placed == Place::Folder)
            std::filesystem::create_directories(replay);
        const os::test::SChildResult result = RunReplay(game, replay, capture);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.exited) << result.standardError;
        EXPECT_EQ(result.exitStatus, 255) << result.standardError;
        EXPECT_NE(result.standardError.find("Replay: " + replay + " " + c.message), std::string::npos)
            << result.standardError;
        EXPECT_EQ(CountFiles(capture), 0u);
    }
}

// A record file that nothing writes, a FIFO whose other end no program
// opens, does not hold the start against SIGTERM.
TEST(ProgramReplay, ASignalEndsAStartOnARecordFileThatNothingWrites)
{
    CStagedGameCopy game;
    const std::string replay = game.At("input.rec");
    ASSERT_EQ(mkfifo(replay.c_str(), 0666), 0);
    // The signal comes once the engine logs: by then SDL turns it into its
    // quit event, rather than the signal ending the process outright.
    const auto logging = [&] { return !game.ReadText("tovrick3d.log").empty(); };
    const os::test::SChildResult result = os::test::RunChild(
        {StagedProgram(), "--home", game.Home(), "--replay", replay}, HEADLESS, TIME_LIMIT_MS, logging);
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut) << result.standardError;
}

// Under a file-size limit (ulimit -f) the log is cut where the limit is,
// said once on stderr, and the game plays on and quits as asked, as it does
// on a full disk: the limit's signal never ends it. The shell sets the limit
// for the program alone, whose stderr goes through a pipe, which no limit
// cuts, and writes its exit status into a file of its own.
TEST(ProgramLimits, AFileSizeLimitCutsTheLogAndTheGameEndsAsAsked)
{
    CStagedGameCopy game;
    const std::string replay = WriteQuitRecord(game);
    const std::string status = game.At("status");
    // dash counts the limit in blocks of 512 bytes, bash in 1024.
    const std::string script = "{ (ulimit -f 2; exec \"$0\" \"$@\"); echo $? > " + status + "; } 2>&1 | cat";
    std::vector<std::string> environment = HEADLESS;
    environment.push_back("KV_FRAME_MS=16");
    const os::test::SChildResult result = os::test::RunChild(
        {"/bin/sh", "-c", script, StagedProgram(), "--home", game.Home(), "--replay", replay}, environment,
        TIME_LIMIT_MS);
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(game.ReadText("status"), "0\n") << result.standardOutput;
    const std::string log = game.ReadText("tovrick3d.log");
    EXPECT_GT(log.size(), 0u);
    EXPECT_LE(log.size(), 2048u);
    const std::string line = "The log file " + game.At("tovrick3d.log") +
                             " cannot take more lines; the log goes to stderr only from here on.";
    const size_t first = result.standardOutput.find(line);
    EXPECT_NE(first, std::string::npos) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.find(line, first + 1), std::string::npos);
}

// An option or hook the program does not understand ends the start at once
// with a line saying which and the usage line, status 2; the whole numbers
// of milliseconds from 1 to 1000 are taken, an empty KV_HOME is one not set.
const std::string USAGE_LINE = "usage: tovrick3d [--home DIR] [--replay FILE], with KV_HOME=DIR, "
                               "KV_FRAME_MS=1-1000 (milliseconds a frame) and KV_CAPTURE=DIR in the environment\n";

TEST(ProgramOptions, WhatIsNotUnderstoodEndsTheStartWithTheUsageLineAndStatus2)
{
    const std::string usage = "\n" + USAGE_LINE;
    const std::string frameRange = " is not a whole number of milliseconds from 1 to 1000.";
    // HOME and REPLAY stand for the game copy and its quit record, which a
    // start that is taken plays to its end.
    const std::vector<std::string> both = {"--home", "HOME", "--replay", "REPLAY"};
    const struct Case {
        std::vector<std::string> arguments;
        const char* frameStep; // KV_FRAME_MS
        const char* home;      // KV_HOME, or null for none
        std::string line;      // the refusal's line; empty: the start is taken
    } cases[] = {
        {{"--home", "HOME", "--replay", "REPLAY", "--frob"}, "16", nullptr, "Options: --frob is not an option."},
        {{"--home", "HOME", "--replay", "REPLAY", "extra"}, "16", nullptr, "Options: extra is not an option."},
        {{"--home", "HOME", "--replay"}, "16", nullptr, "Options: --replay needs a file."},
        {{"--replay", "REPLAY", "--home"}, "16", nullptr, "Options: --home needs a folder."},
        {{"--replay", "REPLAY", "--home", ""}, "16", nullptr, "Options: --home needs a folder."},
        {{"--home", "HOME", "--replay", ""}, "16", nullptr, "Options: --replay needs a file."},
        {both, "abc", nullptr, "Options: KV_FRAME_MS=abc" + frameRange},
        {both, "-5", nullptr, "Options: KV_FRAME_MS=-5" + frameRange},
        {both, "0", nullptr, "Options: KV_FRAME_MS=0" + frameRange},
        {both, "1001", nullptr, "Options: KV_FRAME_MS=1001" + frameRange},
        {both, "99999999999", nullptr, "Options: KV_FRAME_MS=99999999999" + frameRange},
        {both, "16ms", nullptr, "Options: KV_FRAME_MS=16ms" + frameRange},
        {both, " 16", nullptr, "Options: KV_FRAME_MS= 16" + frameRange},
        {both, "1", nullptr, ""},
        {both, "1000", nullptr, ""},
        {both, "16", "", ""},
        {{"--replay", "REPLAY"}, "16", "HOME", ""},
    };
    for (const Case& c : cases) {
        CStagedGameCopy game;
        const std::string replay = WriteQuitRecord(game);
        const auto place = [&](std::string text) {
            return text == "HOME" ? game.Home() : text == "REPLAY" ? replay : text;
        };
        std::vector<std::string> command = {StagedProgram()};
        std::string shown;
        for (const std::string& argument : c.arguments) {
            command.push_back(place(argument));
            shown += " '" + argument + "'";
        }
        std::vector<std::string> environment = HEADLESS;
        environment.push_back(std::string("KV_FRAME_MS=") + c.frameStep);
        if (c.home)
            environment.push_back("KV_HOME=" + place(c.home));
        SCOPED_TRACE(shown + " KV_FRAME_MS='" + c.frameStep + "'" + (c.home ? std::string(" KV_HOME=") + c.home : ""));
        const os::test::SChildResult result = os::test::RunChild(command, environment, TIME_LIMIT_MS);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.exited) << result.standardError;
        if (c.line.empty()) {
            EXPECT_EQ(result.exitStatus, 0) << result.standardError;
            EXPECT_EQ(result.standardError.find("usage:"), std::string::npos) << result.standardError;
        } else {
            EXPECT_EQ(result.exitStatus, 2) << result.standardError;
            EXPECT_EQ(result.standardError, c.line + usage);
        }
    }
}

// --help and -h ask for the usage: it is the program's output, on stdout,
// with status 0 and nothing started, whatever follows or the hooks hold.
// Spelt otherwise, or after an option that is not understood, they end the
// start with status 2.
TEST(ProgramOptions, HelpPrintsTheUsageLineOnStdoutWithStatus0)
{
    const struct {
        std::vector<std::string> arguments;
        const char* frameStep; // KV_FRAME_MS
        int status;
    } cases[] = {
        {{"--help"}, "16", 0},
        {{"-h"}, "16", 0},
        {{"--home", "HOME", "-h"}, "16", 0},
        {{"--help", "--frob"}, "16", 0},
        {{"-h"}, "abc", 0},
        {{"--frob", "--help"}, "16", 2},
        {{"-help"}, "16", 2},
        {{"--HELP"}, "16", 2},
        {{"-H"}, "16", 2},
    };
    for (const auto& c : cases) {
        CStagedGameCopy game;
        std::vector<std::string> command = {StagedProgram()};
        std::string shown;
        for (const std::string& argument : c.arguments) {
            command.push_back(argument == "HOME" ? game.Home() : argument);
            shown += " '" + argument + "'";
        }
        SCOPED_TRACE(shown + " KV_FRAME_MS='" + c.frameStep + "'");
        std::vector<std::string> environment = HEADLESS;
        environment.push_back(std::string("KV_FRAME_MS=") + c.frameStep);
        const os::test::SChildResult result = os::test::RunChild(command, environment, TIME_LIMIT_MS);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.exited) << result.standardError;
        EXPECT_EQ(result.exitStatus, c.status) << result.standardError;
        if (c.status == 0) {
            EXPECT_EQ(result.standardOutput, USAGE_LINE);
            EXPECT_EQ(result.standardError, "");
            // Nothing started: no log of a start in the game folder.
            EXPECT_FALSE(std::filesystem::exists(game.At("tovrick3d.log")));
        } else {
            EXPECT_EQ(result.standardOutput, "");
            EXPECT_NE(result.standardError.find("is not an option.\n" + USAGE_LINE), std::string::npos)
                << result.standardError;
        }
    }
}

// A usage line asked for that cannot be written (a full disk: /dev/full)
// is no answer: status 1, and why on stderr.
TEST(ProgramOptions, HelpWhoseUsageLineCannotBeWrittenEndsWithStatus1)
{
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const os::test::SChildResult result = os::test::RunChild(
            {"/bin/sh", "-c", "exec \"$0\" \"$1\" > /dev/full", StagedProgram(), option}, HEADLESS, TIME_LIMIT_MS);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.exited) << result.standardError;
        EXPECT_EQ(result.exitStatus, 1) << result.standardError;
        EXPECT_EQ(result.standardError, "The usage could not be written: No space left on device.\n");
    }
}

// KV_CAPTURE names its folder from where the program was started, not from
// the game folder it changes into; a folder that cannot be written ends the
// start before a frame is drawn, as a replay that does not open does.
TEST(ProgramCapture, TheFolderIsNamedFromTheStartFolderAndMustBeWritable)
{
    const struct Case {
        const char* name;
        void (*prepare)(const kv::test::CScratchFolder& start);
        bool written;
    } cases[] = {
        {"folder beside the start", [](const kv::test::CScratchFolder& start) { start.MakeFolder("frames"); }, true},
        {"no such folder", [](const kv::test::CScratchFolder&) {}, false},
        {"a file in the folder's place",
         [](const kv::test::CScratchFolder& start) { start.WriteText("frames", "not a folder"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStagedGameCopy game;
        const std::string replay = WriteQuitRecord(game);
        // The game folder holds a folder of the same name, which a name
        // read from there would find.
        std::filesystem::create_directories(game.At("frames"));
        kv::test::CScratchFolder start("kv-start");
        c.prepare(start);
        start.Enter();
        const os::test::SChildResult result = RunReplay(game, replay, "frames");
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.exited) << result.standardError;
        EXPECT_EQ(result.exitStatus, c.written ? 0 : 255) << result.standardError;
        EXPECT_EQ(CountFiles(game.At("frames")), 0u);
        if (c.written) {
            EXPECT_GE(CountFiles(start.At("frames")), 40u);
        } else {
            EXPECT_NE(result.standardError.find("Capture: " + start.At("frames") +
                                                " is not a folder that can be written to.\n"),
                      std::string::npos)
                << result.standardError;
        }
    }
}

} // namespace
} // namespace kv::game::test
