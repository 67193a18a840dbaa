// The whole game played through as a player gets it: the staged program in
// a copy of the staged game folder, started headless as tools/play.sh starts
// it, driven by an input record file the replay tool wrote from a script.
// play_through.script: the run must end with status 0, free the second
// level of the easy collection, leave the settings as they were after the
// options' Back, and draw the marked points of the script as the reference
// frames show them (KV_UPDATE_GOLDEN=1 rewrites those they do not match).
// pointer_edges.script: a click after the mouse overshot the screen's
// corner lands where the arrow is, and two runs of it draw the same frames
// byte for byte. finished_boxes.script: level-finished boxes that open
// under a still pointer close with a click on their OK. log_lines.script:
// what the game logs reaches stderr and the game folder's log file.
// damaged_in_game.script: a level entered from the level select without
// its in-game screen ends the game with the box naming the file.
// default_window.script: the play-through's start, on settings of a size
// the screens are not laid out for.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "core/testing/staged_core.h"
#include "platform/gfx9/tests/golden.h"
#include "platform/os/testing/child_process.h"

namespace {

namespace fs = std::filesystem;

// Tells a program that never ends (a screen that takes no input, a log file
// that holds the start) from a slow one: the whole play-through, every run
// of the program together, has taken up to 83.5 s under the sanitizers with
// six test jobs on three processors. A run that is still going after this
// is killed with a line naming it, well inside CTest's limits of 180 s for
// one test and 300 s for every test in one process.
constexpr int TIME_LIMIT_MS = 120 * 1000;
constexpr uint32_t WIDTH = 800;
constexpr uint32_t HEIGHT = 600;
// The references are the frames shrunk by this factor, each pixel the mean
// of its block: small files, and a tolerance for single stray pixels.
constexpr uint32_t SHRINK = 4;

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string RecordOf(const std::string& script)
{
    return std::string(KV_PLAY_THROUGH_DIR "/") + script + ".rec";
}

// "<name> <frame>" lines of the replay tool.
std::map<std::string, uint32_t> ReadMarks(const std::string& script)
{
    std::map<std::string, uint32_t> marks;
    std::ifstream file(std::string(KV_PLAY_THROUGH_DIR "/") + script + ".marks");
    std::string name;
    uint32_t frame = 0;
    while (file >> name >> frame)
        marks[name] = frame;
    return marks;
}

// A captured frame, 0xAARRGGBB, top row first; empty when it cannot be read.
std::vector<uint32_t> ReadFrame(const std::string& path, uint32_t* width, uint32_t* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(PNG_IMAGE_SIZE(image) / 4);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    *width = image.width;
    *height = image.height;
    return pixels;
}

std::vector<uint32_t> Shrink(const std::vector<uint32_t>& pixels)
{
    const uint32_t width = WIDTH / SHRINK, height = HEIGHT / SHRINK;
    std::vector<uint32_t> small(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t sum[3] = {};
            for (uint32_t dy = 0; dy < SHRINK; ++dy) {
                for (uint32_t dx = 0; dx < SHRINK; ++dx) {
                    const uint32_t pixel = pixels[size_t(y * SHRINK + dy) * WIDTH + x * SHRINK + dx];
                    for (int channel = 0; channel < 3; ++channel)
                        sum[channel] += (pixel >> (8 * channel)) & 0xFF;
                }
            }
            uint32_t mean = 0xFF000000u;
            for (int channel = 0; channel < 3; ++channel)
                mean |= (sum[channel] / (SHRINK * SHRINK)) << (8 * channel);
            small[size_t(y) * width + x] = mean;
        }
    }
    return small;
}

// The game folder as staged, program included, as a first start finds it,
// so that the run writes its progress, settings and log into the copy only.
class CGameCopy {
public:
    CGameCopy() { kv::test::CopyStagedGame(m_home); }
    const std::string& Home() const { return m_home; }
    std::string At(const std::string& name) const { return m_home + "/" + name; }
    std::string ReadText(const std::string& name) const
    {
        const std::vector<uint8_t> bytes = ReadBytes(At(name));
        return std::string(bytes.begin(), bytes.end());
    }
    void WriteText(const std::string& name, const std::string& text) const
    {
        std::ofstream(At(name), std::ios::binary | std::ios::trunc) << text;
    }

private:
    kv::test::CScratchFolder m_scratch{"kv-play-through"};
    std::string m_home = m_scratch.At("game");
};

enum class Capture { None, EveryFrame };

// The game program's log file in its game folder.
const char* const LOG_FILE = "tovrick3d.log";

// Runs the staged program in the copy on the script's record file, headless
// as tools/play.sh starts it, with every frame captured into the copy's
// "capture" folder when asked for and the extra NAME=VALUE settings.
kv::os::test::SChildResult RunScript(const CGameCopy& game, const std::string& script, Capture capture,
                                     const std::vector<std::string>& extraEnvironment = {}, int exitStatus = 0)
{
    std::vector<std::string> environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "KV_HEADLESS=1",
                                            "KV_FRAME_MS=16"};
    if (capture == Capture::EveryFrame) {
        fs::create_directories(game.At("capture"));
        environment.push_back("KV_CAPTURE=" + game.At("capture"));
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    const kv::os::test::SChildResult result =
        kv::os::test::RunChild({game.At("tovrick3d"), "--replay", RecordOf(script)}, environment, TIME_LIMIT_MS);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut) << "the program did not end on " << script << ".rec:\n" << result.standardError;
    EXPECT_TRUE(result.exited) << result.standardError;
    EXPECT_EQ(result.exitStatus, exitStatus) << result.standardError;
    return result;
}

// Lines every run logs, in this order: the engine's start-up (the render
// module loaded, the input ready) and its shutdown report.
const char* const EVERY_RUN_LOGS[] = {"Successfully loaded: Drawcore Modul, Version: 20", "Input initialized",
                                      "FSYS: Profiling", "FSYS: File Cache"};

// A clean run says nothing but its log: no start-up failure, no replay
// complaint, and under the sanitizers no leak report of the program's memory.
// The log holds the lines every run logs, so that an empty stderr and an
// empty log file do not pass for equal logs.
void PlayScript(const CGameCopy& game, const std::string& script, Capture capture)
{
    const kv::os::test::SChildResult result = RunScript(game, script, capture);
    const std::string log = game.ReadText(LOG_FILE);
    EXPECT_EQ(result.standardError, log);
    std::vector<std::string> lines;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    auto from = lines.begin();
    for (const char* line : EVERY_RUN_LOGS) {
        from = std::find(from, lines.end(), line);
        EXPECT_NE(from, lines.end()) << "no line \"" << line << "\" in order in the log:\n" << log;
    }
}

// Under the test clock every random start of the game takes a fixed seed,
// so one record gives the same frames byte for byte on every run: the
// references are held to what rasterising on another machine may change,
// a few pixels by a few steps, which leaves a move of the keeper or a box
// (some 300 of the 30,000 pixels) far outside it.
constexpr kv::gfx9::testing::SGoldenTolerance FRAME_TOLERANCE = {3, 0.002};

std::string ReferenceOf(const std::string& point)
{
    return std::string(KV_PLAY_THROUGH_GOLDEN_DIR "/") + point + ".png";
}

// The captured frame of a marked point, shrunk as the references are;
// empty (with a failure) where there is none.
std::vector<uint32_t> MarkedFrame(const CGameCopy& game, const std::string& script, const std::string& point)
{
    const std::map<std::string, uint32_t> marks = ReadMarks(script);
    const auto mark = marks.find(point);
    if (mark == marks.end()) {
        ADD_FAILURE() << "the script " << script << " has no mark " << point;
        return {};
    }
    char name[32];
    std::snprintf(name, sizeof name, "/frame%05u.png", mark->second - 1);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> frame = ReadFrame(game.At("capture") + name, &width, &height);
    if (frame.empty() || width != WIDTH || height != HEIGHT) {
        ADD_FAILURE() << "no captured frame " << name << " of " << WIDTH << "x" << HEIGHT << " for " << point;
        return {};
    }
    return Shrink(frame);
}

// The captured frame of each marked point against the reference of its name.
void ExpectMarkedFrames(const CGameCopy& game, const std::string& script, const std::vector<std::string>& points)
{
    for (const std::string& point : points) {
        SCOPED_TRACE(point);
        const std::vector<uint32_t> frame = MarkedFrame(game, script, point);
        if (frame.empty())
            continue;
        EXPECT_TRUE(kv::gfx9::testing::MatchesGolden(ReferenceOf(point), frame, WIDTH / SHRINK, HEIGHT / SHRINK,
                                                     FRAME_TOLERANCE));
    }
}

// The copy holds what the build ships of the files a player adds to or
// changes, also when the staged game folder holds a collection and render
// settings of a player's (the fixture-folder test plants them there).
TEST(FixtureFolder, PlayThroughGameCopyHoldsTheShippedCollectionsAndRenderSettings)
{
    const CGameCopy game;
    kv::test::ExpectShippedPlayersFiles(game.Home());
}

TEST(PlayThrough, MenusTwoLevelsOptionsAndQuit)
{
    ASSERT_FALSE(ReadMarks("play_through").empty()) << "no marks in " << KV_PLAY_THROUGH_DIR;
    CGameCopy game;
    const std::vector<uint8_t> settings = ReadBytes(game.At("Data/config.txt"));
    ASSERT_FALSE(settings.empty());

    PlayScript(game, "play_through", Capture::EveryFrame);

    // Finishing the first level frees the second: the count 1.
    EXPECT_EQ(ReadBytes(game.At("Data/Collections/1-easy.coi")), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(ReadBytes(game.At("Data/config.txt")), settings) << "the options' Back changed the settings";

    ExpectMarkedFrames(game, "play_through",
                       {"main_menu", "level_select", "level_start", "mid_push", "level_finished", "options"});
    // The frame checks tell a push from none: the level as it starts is no
    // frame of the push.
    const std::vector<uint32_t> start = MarkedFrame(game, "play_through", "level_start");
    EXPECT_FALSE(kv::gfx9::testing::CompareWithGolden(ReferenceOf("mid_push"), start, WIDTH / SHRINK, HEIGHT / SHRINK,
                                                      FRAME_TOLERANCE));
}

// One record played twice under the test clock draws the same frames byte
// for byte: the stars and every other random start take the test clock's
// seed, not the time of the start.
TEST(PlayThrough, OneRecordPlayedTwiceDrawsTheSameFrames)
{
    CGameCopy first, second;
    PlayScript(first, "pointer_edges", Capture::EveryFrame);
    PlayScript(second, "pointer_edges", Capture::EveryFrame);
    size_t frames = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(first.At("capture"))) {
        const std::string name = entry.path().filename().string();
        ++frames;
        ASSERT_TRUE(ReadBytes(entry.path().string()) == ReadBytes(second.At("capture/" + name)))
            << name << " differs between the runs";
    }
    EXPECT_GT(frames, 0u);
}

TEST(PlayThrough, AClickAfterTheMouseOvershotTheCornerLandsUnderTheArrow)
{
    CGameCopy game;
    PlayScript(game, "pointer_edges", Capture::EveryFrame);
    // The level select opened from Start, drawn as in the play-through.
    ExpectMarkedFrames(game, "pointer_edges", {"level_select"});
}

// Settings that ask for a size the display shows (1024 x 600, a small wide
// screen, within the headless desktop of 1024 x 768) but that the screens
// are not laid out for open the default window: its main menu, its level
// select with Play, and the level Play starts, as the play-through draws
// them; and one line says why. In a window of 1024 x 600 the level select's
// lower panel, Play with it, would lie below the window.
TEST(PlayThrough, ASizeWithoutScreensOpensTheDefaultWindowWhoseLevelSelectPlays)
{
    CGameCopy game;
    std::string settings = game.ReadText("Data/config.txt");
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"width", "1024"}, {"height", "600"}}) {
        const std::string shipped = "<" + key + " value=\"";
        const size_t at = settings.find(shipped);
        ASSERT_NE(at, std::string::npos) << settings;
        settings.replace(at + shipped.size(), settings.find('"', at + shipped.size()) - at - shipped.size(), value);
    }
    game.WriteText("Data/config.txt", settings);

    PlayScript(game, "default_window", Capture::EveryFrame);

    const std::string log = game.ReadText(LOG_FILE);
    EXPECT_NE(log.find("\nScreen size 1024 x 600 has no screens (the game has screens for the sizes 640 x 480, 800 x "
                       "600, 1024 x 768 and 1280 x 1024); the game opens 800 x 600 x 32 in a window.\n"),
              std::string::npos)
        << log;
    ExpectMarkedFrames(game, "default_window", {"main_menu", "level_select", "level_start"});
}

TEST(PlayThrough, EachLevelFinishedBoxUnderAStillPointerClosesWithItsOk)
{
    CGameCopy game;
    PlayScript(game, "finished_boxes", Capture::None);
    // The third level is played only when the second box's OK went on.
    EXPECT_EQ(ReadBytes(game.At("Data/Collections/1-easy.coi")), (std::vector<uint8_t>{3, 0, 0, 0}));
}

// What stands where the log file goes, and the file of the game folder it
// may lead to, which must stay as it was.
struct LogPlace {
    const char* name;
    // False: this user may not make it, and the row is skipped.
    bool (*prepare)(const CGameCopy& game);
    bool logFileCanBeMade;
    const char* kept; // null: none
};

bool MakeDevice(const CGameCopy& game)
{
    // The character device of /dev/null.
    return mknod(game.At(LOG_FILE).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// Only a regular file of its own becomes the log file: a link or a second
// name of a game file would empty that file, a FIFO would hold the start
// until another program opens it.
const LogPlace LOG_PLACES[] = {
    {"the log of an earlier start is there",
     [](const CGameCopy& game) {
         game.WriteText(LOG_FILE, "A line of an earlier start.\n");
         return true;
     },
     true, nullptr},
    {"a folder stands where the log file goes",
     [](const CGameCopy& game) { return fs::create_directories(game.At(LOG_FILE)); }, false, nullptr},
    {"a link to the core library",
     [](const CGameCopy& game) {
         fs::create_symlink("Plugins/base.kv", game.At(LOG_FILE));
         return true;
     },
     false, "Plugins/base.kv"},
    {"a link to the settings",
     [](const CGameCopy& game) {
         fs::create_symlink("Data/config.txt", game.At(LOG_FILE));
         return true;
     },
     false, "Data/config.txt"},
    {"a second name of the core library",
     [](const CGameCopy& game) {
         fs::create_hard_link(game.At("Plugins/base.kv"), game.At(LOG_FILE));
         return true;
     },
     false, "Plugins/base.kv"},
    {"a FIFO", [](const CGameCopy& game) { return mkfifo(game.At(LOG_FILE).c_str(), 0666) == 0; }, false, nullptr},
    {"a device", MakeDevice, false, nullptr},
};

// Each line the game logs is one line on stderr and in the log file of the
// game folder, which every start begins afresh; where no log file of its
// own can be made, the game runs on and logs to stderr alone, with a line
// that says so, and leaves what stands there as it was.
TEST(PlayThrough, LogLinesOfABadScreenSizeAndAPageThatDoesNotOpenReachStderrAndTheLogFile)
{
    for (const LogPlace& c : LOG_PLACES) {
        SCOPED_TRACE(c.name);
        CGameCopy game;
        std::string settings = game.ReadText("Data/config.txt");
        const std::string width = "<width value=\"800\"";
        ASSERT_NE(settings.find(width), std::string::npos) << settings;
        settings.replace(settings.find(width), width.size(), "<width value=\"-800\"");
        game.WriteText("Data/config.txt", settings);
        if (!c.prepare(game)) {
            printf("Skipped \"%s\": this user may not make it.\n", c.name);
            continue;
        }
        const fs::file_type placed = fs::symlink_status(game.At(LOG_FILE)).type();
        const std::string kept = c.kept ? game.ReadText(c.kept) : "";
        const std::string opener = game.At("no-such-opener");

        const kv::os::test::SChildResult result =
            RunScript(game, "log_lines", Capture::None, {"KV_URL_OPENER=" + opener});

        const std::string lines[] = {
            "\nScreen mode -800 x 600 x 32 is not one the display can show; the game opens 800 x 600 x 32 in a "
            "window.\n",
            "/Data/Pages/Home.html\" did not open: the program \"" + opener + "\" that opens pages is missing.\n",
        };
        for (const std::string& line : lines)
            EXPECT_NE(result.standardError.find(line), std::string::npos) << line << "\n" << result.standardError;
        if (c.logFileCanBeMade) {
            EXPECT_EQ(game.ReadText(LOG_FILE), result.standardError);
        } else {
            EXPECT_EQ(fs::symlink_status(game.At(LOG_FILE)).type(), placed);
            EXPECT_EQ(result.standardError.find("The log file " + game.At(LOG_FILE) +
                                                " cannot be written; the log goes to stderr only.\n"),
                      0u)
                << result.standardError;
        }
        if (c.kept) {
            EXPECT_EQ(game.ReadText(c.kept), kept) << c.kept;
        }
    }
}

// Without its in-game screen, or with one that lacks a control the game
// relies on, a level has no counters, no exit box and no box when it is
// solved, and Escape has nothing to show: the game ends with the "Serious
// error." box naming the file and why, status 255, as a start that fails
// does. The box's line is the only one on stderr that is not in the log,
// which holds the reason too.
TEST(PlayThrough, ALevelWhoseInGameScreenIsDamagedEndsTheGameWithTheBoxAndStatus255)
{
    const std::string damaged = "Screen file \"Gui/800/IG.xml\" is missing or damaged";
    const struct {
        const char* name;
        std::string (*damage)(const std::string& shipped);
        std::string reason;
        const char* logEnd; // what follows the reason in its log line
    } cases[] = {
        {"cut in half", [](const std::string& shipped) { return shipped.substr(0, shipped.size() / 2); }, damaged,
         "; the screen is not shown.\n"},
        {"a screen without controls",
         [](const std::string&) { return std::string("<?xml version=\"1.0\"?>\n<screen name=\"InGame\"/>\n"); },
         "Screen file \"Gui/800/IG.xml\" has no button \"Restart\"", ".\n"},
        {"its first ten lines, closed",
         [](const std::string& shipped) {
             size_t end = 0;
             for (int line = 0; line < 10 && end != std::string::npos; ++line)
                 end = shipped.find('\n', end + (line ? 1 : 0));
             return shipped.substr(0, end + 1) + "</screen>\n";
         },
         "Screen file \"Gui/800/IG.xml\" has no button \"Restart\"", ".\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGameCopy game;
        const std::string inGame = game.ReadText("Data/Gui/800/IG.xml");
        ASSERT_GT(inGame.size(), 100u);
        game.WriteText("Data/Gui/800/IG.xml", c.damage(inGame));

        const kv::os::test::SChildResult result = RunScript(game, "damaged_in_game", Capture::None, {}, 255);

        const std::string logLine = c.reason + c.logEnd;
        std::string expected = game.ReadText(LOG_FILE);
        const size_t logged = expected.find(logLine);
        ASSERT_NE(logged, std::string::npos) << expected;
        // The box follows the log line at once; the shutdown's report comes
        // after.
        expected.insert(logged + logLine.size(), "Serious error. " + c.reason + "; the game cannot go on without it.\n");
        EXPECT_EQ(result.standardError, expected);
    }
}

} // namespace
