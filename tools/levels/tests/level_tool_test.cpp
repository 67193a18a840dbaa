// The level tool run as a child process on a scratch data folder: the title
// image it paints and the check that asks for it.

#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "platform/gfx9/tests/golden.h"
#include "platform/os/testing/child_process.h"

namespace {

constexpr int TIME_LIMIT_MS = 60000;

std::string Source(const std::string& title, const std::string& solution = "R")
{
    return "title " + title +
           "\ntext S\ndifficulty 0\n"
           "box $ box.png side 0 1 0 1 top 0 1 0 1\n"
           "wall # wall.png side 0 1 0 1 top 0 1 0 1\n"
           "floor space floor.png uv 0 1 0 1\n"
           "floor . goal.png uv 0 1 0 1 goal\n"
           "outside _\n"
           "level One\ngoals 1\nmap\n#####\n#@$.#\n#####\nend\nsolution " +
           solution + "\n";
}

// Every file below a folder, by its path inside it.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every file below a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const std::string& name : FilesIn(folder))
        files[name] = ReadBytes(folder + "/" + name);
    return files;
}

// Runs the tests' build of the tool, which stops itself once every output
// is written and none is in place; asks whileStopped, then sends the signal
// and lets the tool go on. Its wait status, or -1 (with its stderr in
// *error) when it ended or hung before it stopped.
int SignalledBeforeTheMove(const std::vector<std::string>& arguments, int signal,
                           const std::function<void()>& whileStopped, std::string* error)
{
    std::vector<std::string> command = {KV_STOPPING_LEVELS_TOOL};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    FILE* errors = tmpfile();
    if (!errors)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        // The signals the test sends, at their defaults whatever the run
        // was started with (in the background, or under nohup): the tool
        // leaves a signal it was started ignoring ignored.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        dup2(fileno(errors), STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    for (int waited = 0; child > 0 && waitpid(child, &status, WUNTRACED | WNOHANG) != child; waited += 5) {
        if (waited > TIME_LIMIT_MS) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            status = 0;
            break;
        }
        usleep(5000);
    }
    const bool stopped = child > 0 && WIFSTOPPED(status);
    if (stopped) {
        whileStopped();
        kill(child, signal);
        kill(child, SIGCONT);
        waitpid(child, &status, 0);
    }
    rewind(errors);
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, errors)) > 0;)
        error->append(buffer, n);
    fclose(errors);
    return stopped ? status : -1;
}

// A data folder with the textures the source names.
class LevelTool : public ::testing::Test {
protected:
    LevelTool()
    {
        for (const char* texture : {"box.png", "wall.png", "floor.png", "goal.png"})
            folder.WriteText("Data/" + std::string(texture), "");
        folder.MakeFolder("Data/Bitmaps/Gui");
    }
    kv::os::test::SChildResult Levels(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {KV_LEVELS_TOOL};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return kv::os::test::RunChild(command, {}, TIME_LIMIT_MS);
    }
    std::string Data() const { return folder.At("Data"); }

    kv::test::CScratchFolder folder{"kv-levels"};
};

} // namespace

TEST_F(LevelTool, BuildPaintsTheTitleImageAsTheShippedTitlesAreAndCheckAsksForIt)
{
    // The title of the shipped easy collection: the image must be the one
    // the screens tool painted for it, so that a built collection looks
    // like a shipped one.
    folder.WriteText("mine.lvl", Source("First Steps"));
    const std::string image = Data() + "/Bitmaps/Gui/First Steps.png";

    kv::os::test::SChildResult result = Levels({"check", folder.At("mine.lvl"), folder.At("mine.col"), Data()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardError.find("Bitmaps/Gui/First Steps.png: missing from " + Data() +
                                        " (levels build with --title-image paints it)\n"),
              std::string::npos)
        << result.standardError;

    result = Levels({"build", folder.At("mine.lvl"), folder.At("mine.col"), "--title-image", Data()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    ASSERT_TRUE(std::filesystem::exists(image));
    EXPECT_EQ(ReadBytes(image), ReadBytes(KV_GAME_DIR "/Data/Bitmaps/Gui/First Steps.png"));

    result = Levels({"check", folder.At("mine.lvl"), folder.At("mine.col"), Data()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
}

TEST_F(LevelTool, TitleImagesAreWrittenOnlyInsideTheDataFolder)
{
    struct Case {
        std::string title;
        std::string data;
        std::string message;
    } cases[] = {
        {"../../Escaped", Data(), "title \"../../Escaped\": a title with '/' or '\\' names no image in Bitmaps/Gui/"},
        {"Back\\slash", Data(), "title \"Back\\slash\": a title with '/' or '\\' names no image in Bitmaps/Gui/"},
        {"Mine", folder.At("Typo"), folder.At("Typo") + ": no game data folder (it has no Bitmaps/Gui)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        folder.WriteText("mine.lvl", Source(c.title));
        const kv::os::test::SChildResult result =
            Levels({"build", folder.At("mine.lvl"), folder.At("mine.col"), "--title-image", c.data});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.standardError.find(c.message), std::string::npos) << result.standardError;
        const kv::os::test::SChildResult check =
            Levels({"check", folder.At("mine.lvl"), folder.At("mine.col"), c.data});
        EXPECT_EQ(check.exitStatus, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.At("Escaped.png")));
    EXPECT_FALSE(std::filesystem::exists(folder.At("Typo")));
}

// A refused command writes nothing: in the game folder a collection
// without its title image would show with no name, and a file already at
// the target stays as it was. Every command refuses a title whose image
// would be another file: a file the game ships (the pointer, a word, a
// shipped collection's title in another case) or, past the longest name,
// the image of the collection the level select showed before.
TEST_F(LevelTool, RefusedCommandsLeaveNothingNew)
{
    const std::string longest(243, 'L');
    const std::string ships = ", a file the game ships";
    const std::string anyCase = ships + " (the game matches file names whatever their case)";
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> command; // the source and the collection go after its first word
        std::string message;
    } cases[] = {
        {"a title with a slash", Source("Up/Down"), {"build", "--title-image", Data()},
         "title \"Up/Down\": a title with '/' or '\\' names no image in Bitmaps/Gui/"},
        {"a folder without Bitmaps/Gui", Source("Mine"), {"build", "--title-image", folder.At("Textures")},
         folder.At("Textures") + ": no game data folder (it has no Bitmaps/Gui)"},
        {"a title one byte past the longest image name", Source(longest + "L"), {"build", "--title-image", Data()},
         "a title of 244 bytes names an image the level select cannot open (it shows titles of at most 243 bytes)"},
        {"a title of 100,000 bytes", Source(std::string(100000, 'W')), {"build", "--title-image", Data()},
         "a title of 100000 bytes names an image"},
        {"a zero inside the title", Source(std::string("Mi\0ne", 5)), {"build", "--title-image", Data()},
         "line 1: control byte 0x00 in column 9"},
        {"a checked title one byte past the longest", Source(longest + "L"), {"check", Data()}, "a title of 244 bytes"},
        {"a solution that does not solve", Source("Mine", "L"), {"check"},
         "line 16: level \"One\": 'L', character 1 of the solution, was refused"},
        {"a missing title image", Source("Mine"), {"check", Data()}, "Bitmaps/Gui/Mine.png"},
        {"the pointer's name painted", Source("Cursor1"), {"build", "--title-image", Data()},
         "title \"Cursor1\": its image would be Bitmaps/Gui/Cursor1.png" + ships +
             "; a collection needs a title of its own"},
        {"the pointer's name in small letters", Source("cursor1"), {"build", "--title-image", Data()},
         "title \"cursor1\": its image would be Bitmaps/Gui/Cursor1.png" + anyCase},
        {"a shipped collection's title in small letters", Source("first steps"), {"build", "--title-image", Data()},
         "its image would be Bitmaps/Gui/First Steps.png" + anyCase},
        {"a difficulty's word, built", Source("Easy"), {"build"}, "its image would be Bitmaps/Gui/Easy.png" + ships},
        {"a button's image, checked", Source("BUTTON_104x40_HOVER"), {"check", Data()},
         "its image would be Bitmaps/Gui/Button_104x40_hover.png" + anyCase},
        {"the colon of the clock, checked without data", Source("Colon_green"), {"check"},
         "its image would be Bitmaps/Gui/Colon_green.png" + ships},
        {"a title one byte past the longest, built", Source(longest + "L"), {"build"}, "a title of 244 bytes"},
        {"a title one byte past the longest, checked without data", Source(longest + "L"), {"check"},
         "a title of 244 bytes"},
    };
    folder.MakeFolder("Textures");
    folder.WriteText("mine.lvl", "");
    folder.WriteText("Collections/kept.col", "the collection that was there");
    folder.WriteText("Data/Bitmaps/Gui/Cursor1.png", "the game's pointer");
    // Every file but the source, which each case writes.
    const auto others = [&] {
        std::map<std::string, std::vector<uint8_t>> files = Snapshot(folder.Path());
        files.erase("mine.lvl");
        return files;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken for each case, so that a stray file fails the case that
        // wrote it alone.
        const std::map<std::string, std::vector<uint8_t>> before = others();
        folder.WriteText("mine.lvl", c.source);
        for (const char* target : {"Collections/new.col", "Collections/kept.col"}) {
            std::vector<std::string> arguments = {c.command[0], folder.At("mine.lvl"), folder.At(target)};
            arguments.insert(arguments.end(), c.command.begin() + 1, c.command.end());
            const kv::os::test::SChildResult result = Levels(arguments);
            EXPECT_EQ(result.exitStatus, 1) << result.standardError;
            EXPECT_NE(result.standardError.find(c.message), std::string::npos) << result.standardError;
            EXPECT_EQ(others(), before);
        }
    }
}

// Only the move onto a folder target can fail once the outputs are
// written: it is refused before the title image is painted, which would
// otherwise be in place already.
TEST_F(LevelTool, ACollectionTargetThatIsAFolderLeavesNoTitleImage)
{
    folder.MakeFolder("Collections/mine.col");
    for (const char* title : {"First Steps", "Mine"}) {
        SCOPED_TRACE(title);
        folder.WriteText("mine.lvl", Source(title));
        const std::map<std::string, std::vector<uint8_t>> before = Snapshot(folder.Path());
        for (const std::vector<std::string>& options : {std::vector<std::string>{"--title-image", Data()}, {}}) {
            std::vector<std::string> arguments = {"build", folder.At("mine.lvl"), folder.At("Collections/mine.col")};
            arguments.insert(arguments.end(), options.begin(), options.end());
            const kv::os::test::SChildResult result = Levels(arguments);
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.standardError,
                      folder.At("Collections/mine.col") + ": cannot be written (it is a folder)\n");
            EXPECT_EQ(Snapshot(folder.Path()), before);
        }
    }
}

// A collection's title image is the collection's own to replace: built
// again, a maker's collection paints its image anew, and so does a shipped
// one, which paints the image the game ships.
TEST_F(LevelTool, RebuildingACollectionReplacesItsTitleImage)
{
    for (const char* title : {"Mine", "First Steps"}) {
        SCOPED_TRACE(title);
        const std::string image = "Data/Bitmaps/Gui/" + std::string(title) + ".png";
        folder.WriteText(image, "the image of an earlier build");
        folder.WriteText("mine.lvl", Source(title));
        const kv::os::test::SChildResult result =
            Levels({"build", folder.At("mine.lvl"), folder.At("mine.col"), "--title-image", Data()});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        const std::vector<uint8_t> painted = folder.Read(image);
        ASSERT_GT(painted.size(), 8u);
        EXPECT_EQ(std::string(painted.begin() + 1, painted.begin() + 4), "PNG");
    }
    EXPECT_EQ(folder.Read("Data/Bitmaps/Gui/First Steps.png"),
              ReadBytes(KV_GAME_DIR "/Data/Bitmaps/Gui/First Steps.png"));
}

// The longest titles the level select shows: the longest that its image
// holds at the smallest readable size, and one whose image name,
// "Bitmaps/Gui/" + title + ".png" with its terminator, fills the level
// select's 260 bytes (an "L" under 121 combining acute accents, which take
// no width).
TEST_F(LevelTool, LongestTitleTheLevelSelectShowsIsBuiltPaintedAndChecked)
{
    std::string accented = "L";
    for (int i = 0; i < 121; ++i)
        accented += "\xCC\x81";
    ASSERT_EQ(accented.size(), 243u);
    for (const std::string& title : {std::string(46, 'L'), accented}) {
        SCOPED_TRACE(title.size());
        kv::test::CScratchFolder scratch("kv-levels");
        for (const char* texture : {"box.png", "wall.png", "floor.png", "goal.png"})
            scratch.WriteText("Data/" + std::string(texture), "");
        scratch.MakeFolder("Data/Bitmaps/Gui");
        const std::string data = scratch.At("Data");
        scratch.WriteText("mine.lvl", Source(title));
        kv::os::test::SChildResult result =
            Levels({"build", scratch.At("mine.lvl"), scratch.At("mine.col"), "--title-image", data});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_TRUE(std::filesystem::exists(data + "/Bitmaps/Gui/" + title + ".png"));
        result = Levels({"check", scratch.At("mine.lvl"), scratch.At("checked.col"), data});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(result.standardOutput, scratch.At("mine.lvl") + ": 1 level solved\n");
        EXPECT_EQ(scratch.Read("checked.col"), scratch.Read("mine.col"));
        // The moved files are as readable as files the tool makes in place.
        const auto permissions = std::filesystem::status(scratch.At("mine.lvl")).permissions();
        EXPECT_EQ(std::filesystem::status(scratch.At("mine.col")).permissions(), permissions);
        EXPECT_EQ(std::filesystem::status(data + "/Bitmaps/Gui/" + title + ".png").permissions(), permissions);
        // Nothing but the two collections and the image is new.
        const std::vector<std::string> files = FilesIn(scratch.Path());
        EXPECT_EQ(std::count_if(files.begin(), files.end(),
                                [](const std::string& file) { return file.find(".col") != std::string::npos; }),
                  2);
        EXPECT_EQ(FilesIn(data + "/Bitmaps/Gui"), std::vector<std::string>{title + ".png"});
    }
}

// A title is refused alike by every command, building with and without its
// image and checking with and without a data folder, before anything is
// written: one that names no image of its own in Bitmaps/Gui/ ("../Gui/Slate
// Halls" would show a shipped collection's image), and one that cannot be
// painted as the characters it spells. Titles are UTF-8; the title image is
// painted from DejaVu Sans Bold, which has no CJK glyphs.
TEST_F(LevelTool, EveryCommandRefusesATitleItCannotShowAlike)
{
    const std::string slash = "a title with '/' or '\\' names no image in Bitmaps/Gui/";
    const struct Case {
        std::string title;
        std::string line; // the one line on stderr
    } cases[] = {
        {"", "title \"\": an empty title names no image"},
        {"../Gui/Slate Halls", "title \"../Gui/Slate Halls\": " + slash},
        {"Back\\slash", "title \"Back\\slash\": " + slash},
        {"Mikrob\xE5n", "title \"Mikrob\\xE5n\": byte 7 (0xE5) is not UTF-8 text"},
        {"Mi\x85ne", "title \"Mi\\x85ne\": byte 3 (0x85) is not UTF-8 text"},
        {"Cut \xC3", "title \"Cut \\xC3\": byte 5 (0xC3) is not UTF-8 text"},
        {"Over\xC0\xAFlong", "title \"Over\\xC0\\xAFlong\": byte 5 (0xC0) is not UTF-8 text"},
        {"Sur\xED\xA0\x80rogate", "title \"Sur\\xED\\xA0\\x80rogate\": byte 4 (0xED) is not UTF-8 text"},
        {"Past \xF4\x90\x80\x80", "title \"Past \\xF4\\x90\\x80\\x80\": byte 6 (0xF4) is not UTF-8 text"},
        {"Mi\xC2\x85ne", "title \"Mi\\u0085ne\": U+0085 at byte 3 is a control character"},
        {"Next \xC2\x9F", "title \"Next \\u009F\": U+009F at byte 6 is a control character"},
        {"Tab\tbed", "title \"Tab\\u0009bed\": U+0009 at byte 4 is a control character"},
        {"\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD",
         "title \"\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD\": the titles' face, DejaVu Sans Bold, has no glyph for "
         "U+4E2D, U+6587"},
        {"Party \xF0\x9F\x8E\x89", "title \"Party \xF0\x9F\x8E\x89\": the titles' face, DejaVu Sans Bold, has no "
                                  "glyph for U+1F389"},
        // Characters that paint nothing: a title of them alone paints an
        // empty image, and one inside a title makes it another file than
        // the one it looks like.
        {"\xEF\xBB\xBF" "First Steps",
         "title \"\\uFEFFFirst Steps\": U+FEFF at byte 1 (zero width no-break space, the byte-order mark) is an "
         "invisible format character, which a title image does not show"},
        {"Cursor1\xE2\x80\x8B", "title \"Cursor1\\u200B\": U+200B at byte 8 (zero width space) is an invisible "
                                "format character, which a title image does not show"},
        {"\xE2\x80\xAE", "title \"\\u202E\": U+202E at byte 1 (right-to-left override) is an invisible format "
                         "character, which a title image does not show"},
        {"Mine\xE2\x80\x8F", "title \"Mine\\u200F\": U+200F at byte 5 (right-to-left mark) is an invisible format "
                             "character, which a title image does not show"},
        {"Zero\xE2\x80\x8DJoin", "title \"Zero\\u200DJoin\": U+200D at byte 5 (zero width joiner) is an invisible "
                                 "format character, which a title image does not show"},
        {"Word\xE2\x81\xA0Joiner", "title \"Word\\u2060Joiner\": U+2060 at byte 5 (word joiner) is an invisible "
                                   "format character, which a title image does not show"},
        {"Soft\xC2\xADHyphen", "title \"Soft\\u00ADHyphen\": U+00AD at byte 5 (soft hyphen) is an invisible format "
                              "character, which a title image does not show"},
        {"Tagged\xF3\xA0\x80\x81", "title \"Tagged\\U000E0001\": U+E0001 at byte 7 (tag character) is an "
                                    "invisible format character, which a title image does not show"},
        // Past the longest title its image holds at a readable size, which
        // the painter would shrink to a hairline.
        {std::string(47, 'L'), "title \"" + std::string(47, 'L') +
                                   "\": too long to be read in the level select: at 12 pixels high, the smallest "
                                   "readable size, its image holds only the first 46 of its 47 characters"},
        {std::string(243, 'L'), "title \"" + std::string(243, 'L') +
                                    "\": too long to be read in the level select: at 12 pixels high, the smallest "
                                    "readable size, its image holds only the first 46 of its 243 characters"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
         "title \"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\": U+05E9 at byte 1 is written from right to left, which a "
         "title image does not lay out"},
    };
    folder.WriteText("Collections/kept.col", "the collection that was there");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        folder.WriteText("mine.lvl", Source(c.title));
        // Taken for each case, so that a stray file fails the case that
        // wrote it alone.
        std::map<std::string, std::vector<uint8_t>> before = Snapshot(folder.Path());
        before.erase("mine.lvl");
        for (const std::vector<std::string>& command : {std::vector<std::string>{"build"},
                                                        {"build", "--title-image", Data()},
                                                        {"check"},
                                                        {"check", Data()}}) {
            SCOPED_TRACE(command.size() == 1 ? command[0] : command[0] + " " + command[1]);
            std::vector<std::string> arguments = {command[0], folder.At("mine.lvl"), folder.At("Collections/kept.col")};
            arguments.insert(arguments.end(), command.begin() + 1, command.end());
            const kv::os::test::SChildResult result = Levels(arguments);
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.standardError, folder.At("mine.lvl") + ": line 1: " + c.line + "\n");
            std::map<std::string, std::vector<uint8_t>> after = Snapshot(folder.Path());
            after.erase("mine.lvl");
            EXPECT_EQ(after, before);
        }
    }
}

namespace {

// A title image as the level select shows it: over the dark blue that the
// screens' frame tests draw behind the widgets, 0xFFRRGGBB, top row first.
std::vector<uint32_t> OverBackground(const std::string& path, uint32_t* width, uint32_t* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgba;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return {};
    *width = image.width;
    *height = image.height;
    const uint8_t background[3] = {0x10, 0x18, 0x28};
    std::vector<uint32_t> pixels(rgba.size() / 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        uint32_t pixel = 0xFF000000u;
        for (int channel = 0; channel < 3; ++channel)
            pixel |= uint32_t((p[channel] * p[3] + background[channel] * (255 - p[3]) + 127) / 255)
                     << (16 - 8 * channel);
        pixels[i] = pixel;
    }
    return pixels;
}

} // namespace

// Each character of a UTF-8 title is painted from the face with its own
// glyph, two-byte letters and a four-byte one alike, while the collection
// keeps the title's bytes and the image is named by them, as the level
// select builds the name.
TEST_F(LevelTool, AUtf8TitleIsPaintedAsTheCharactersItSpells)
{
    const struct Case {
        std::string title;
        const char* reference;
    } cases[] = {
        {"Mikrob\xC3\xA5n \xC3\x9C", "title_mikroban.png"},
        {"\xCE\xA9 Smile \xF0\x9F\x98\x80", "title_omega_smile.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        folder.WriteText("mine.lvl", Source(c.title));
        const kv::os::test::SChildResult result =
            Levels({"build", folder.At("mine.lvl"), folder.At("mine.col"), "--title-image", Data()});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        const kv::os::test::SChildResult printed = Levels({"print", folder.At("mine.col")});
        const size_t title = printed.standardOutput.find('\n') + 1;
        EXPECT_EQ(printed.standardOutput.substr(title, c.title.size() + 7), "title " + c.title + "\n");
        uint32_t width = 0, height = 0;
        const std::vector<uint32_t> pixels =
            OverBackground(Data() + "/Bitmaps/Gui/" + c.title + ".png", &width, &height);
        ASSERT_FALSE(pixels.empty());
        EXPECT_TRUE(kv::gfx9::testing::MatchesGolden(std::string(KV_LEVELS_GOLDEN_DIR "/") + c.reference, pixels,
                                                     width, height));
    }
}

// A signal that ends the tool once its outputs are written but before they
// are moved into place (the tests' build of the tool stops itself there)
// leaves nothing new: no name appears in the folders while the outputs are
// written, the collection and the title image that were there stay as they
// were, byte for byte, and the tool ends by the signal.
TEST_F(LevelTool, ASignalBeforeTheOutputsAreInPlaceLeavesNothingNew)
{
    folder.WriteText("mine.lvl", Source("Mine"));
    folder.WriteText("Collections/kept.col", "the collection that was there");
    folder.WriteText("Data/Bitmaps/Gui/Mine.png", "the image of an earlier build");
    // Where the file system makes no unnamed files, the tool writes under
    // names of its own, which only SIGKILL leaves behind.
    const int unnamed = open(folder.At("Collections").c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        close(unnamed);
    const std::vector<std::string> commands[] = {{"build", "--title-image", Data()}, {"check", Data()}, {"build"}};
    for (const std::vector<std::string>& command : commands) {
        for (const char* target : {"Collections/kept.col", "Collections/new.col"}) {
            for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
                if (unnamed < 0 && signal == SIGKILL)
                    continue;
                SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : "") + " to " + target + ", " +
                             strsignal(signal));
                std::vector<std::string> arguments = {command[0], folder.At("mine.lvl"), folder.At(target)};
                arguments.insert(arguments.end(), command.begin() + 1, command.end());
                const std::map<std::string, std::vector<uint8_t>> before = Snapshot(folder.Path());
                std::string error;
                const int status = SignalledBeforeTheMove(
                    arguments, signal,
                    [&] {
                        if (unnamed >= 0) {
                            EXPECT_EQ(Snapshot(folder.Path()), before) << "a name appeared while the tool wrote";
                        }
                    },
                    &error);
                ASSERT_NE(status, -1) << "the tool did not stop before the move: " << error;
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
                EXPECT_EQ(Snapshot(folder.Path()), before);
            }
        }
    }
}

// --help and -h ask for the usage: it is the tool's output, on stdout with
// status 0, as the game gives it; a command line the tool does not take
// gets it on stderr with status 2.
TEST_F(LevelTool, HelpPrintsTheUsageOnStdoutWithStatus0)
{
    const std::string usage = "usage: levels build <source> <out.col> [--title-image <data>] | print <file.col> | "
                              "check <source> <out.col> [<data>]\n";
    const struct Case {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"--help"}, 0}, {{"-h"}, 0}, {{}, 2}, {{"--HELP"}, 2}, {{"build", "--help"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments.back());
        const kv::os::test::SChildResult result = Levels(c.arguments);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.standardOutput, c.status == 0 ? usage : "");
        EXPECT_EQ(result.standardError, c.status == 0 ? "" : usage);
    }
}
