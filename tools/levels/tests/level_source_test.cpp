/*
 * Feeds ParseSource good, bad and damaged level texts and checks either the exact message or the
 * collection that results. Accepted sources are examined cell by cell in the tile and object
 * layers, and printed with PrintCollection and parsed again to show that nothing is lost on the
 * way. Another test turns solution letters into the keeper's commands. A collection that was
 * parsed belongs to the test, which gives it back with FreeCollection; a refused source leaves
 * nothing to free.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/testing/mutation_sweep.h"
#include "game/rules/collection.h"
#include "game/play/testing/game_fixture.h"
#include "tools/levels/tests/source_header.h"
#include "game/rules/level_source.h"

using namespace kv::game;

using kv::game::levels::CollectionSource;
using kv::game::levels::ParseSource;

namespace {

const char* const HEADER = kv::levels::test::SOURCE_HEADER;

// Returns the parser's message, or "" for a source that parses, whose collection is freed at once.
std::string Parse(const std::string& body)
{
    CollectionSource source;
    std::string error;
    const int blocks = kv::game::test::LiveBlocks();
    if (ParseSource(HEADER + body, &source, &error)) {
        FreeCollection(source.collection);
        return "";
    }
    // Reached only for a refused source: the parser has to have released whatever it took before
    // it met the error, since the caller frees nothing then.
    EXPECT_EQ(kv::game::test::LiveBlocks(), blocks);
    return error;
}

} // namespace

TEST(LevelSource, RefusesBadLevelsNamingLevelAndLine)
{
    struct Case {
        std::string body;
        std::string error;
    } cases[] = {
        {"level Empty\ngoals 1\nmap\n#####\n# $.#\n#####\nend\n",
         "line 11: level \"Empty\": the map has no keeper"},
        {"level Two\ngoals 1\nmap\n#######\n#@$.@ #\n#######\nend\n",
         "line 11: level \"Two\": the map has more than one keeper"},
        {"level Odd\ngoals 1\nmap\n#####\n#@$.#\n#x  #\n#####\nend\n",
         "line 14: level \"Odd\": unknown map character 'x' in column 2"},
        {"level Greedy\ngoals 2\nmap\n######\n#@$..#\n######\nend\n",
         "line 11: level \"Greedy\": goal count 2 is above the boxes (1) or the goal cells (2)"},
        {"level Few goals\ngoals 2\nmap\n######\n#@$$.#\n######\nend\n",
         "line 11: level \"Few goals\": goal count 2 is above the boxes (2) or the goal cells (1)"},
        {"level Leaky\ngoals 1\nmap\n#####\n#@$. \n#####\nend\n",
         "line 11: level \"Leaky\": the keeper's area is not closed by walls"},
        {"level Fine\ngoals 1\nmap\n#####\n#@$.#\n#####\nend\nlevel Bad\nmoves 3\n",
         "line 17: level \"Bad\": unexpected \"moves\""},
        {"", "line 8: the source has no level"},
        {"level Count\ngoals 1abc\n", "line 10: level \"Count\": expected a goal count"},
        {"level Count\ngoals -1\n", "line 10: level \"Count\": expected a goal count"},
        {"level Count\ngoals 4294967296\n", "line 10: level \"Count\": expected a goal count"},
        {"level Count\ngoals 1 2\n", "line 10: level \"Count\": expected a goal count"},
        {"difficulty 1x\n", "line 9: difficulty must be 0, 1 or 2"},
        {"level Lit\nlight point pos 1 2 3x\n", "line 10: level \"Lit\": light field \"pos\" needs 3 numbers"},
        {"level Lit\nlight point range 1e99\n", "line 10: level \"Lit\": light field \"range\" needs a number"},
        {"level Lonely\ngoals 1\n\n\n", "line 9: level \"Lonely\": no map"},
        {"level Open\ngoals 1\nmap\n#####\n#@$.#\n", "line 11: level \"Open\": map without \"end\""},
        {"level Wide\ngoals 1\nmap\n" + std::string(1025, '#') + "\n#@$.#\n#####\nend\nlevel Next\n",
         "line 11: level \"Wide\": the map is larger than 1024 x 1024 cells"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.body), c.error);
}

TEST(LevelSource, ControlBytesAreRefusedWithTheirLine)
{
    // A zero would cut the stored text short, so that the printed source no
    // longer builds; the tab alone parts words.
    using namespace std::string_literals;
    const std::string level = "level One\ngoals 1\nmap\n#####\n#@$.#\n#####\nend\n";
    // The bodies that hold a zero byte are written with the s suffix, which keeps the literal's
    // full length; made from a plain literal, the string would end at the zero and the case would
    // test nothing. Columns count bytes from 1: in "title Fir" the r is the ninth, so the zero
    // after it is in column 10.
    struct Case {
        const char* what;
        std::string body;
        std::string error;
    } cases[] = {
        {"zero in the title", "title Fir\0st\n"s + level, "line 9: control byte 0x00 in column 10"},
        {"zero in a texture name", "wall # wa\0ll.png side 0 1 0 1 top 0 1 0 1\n"s + level,
         "line 9: control byte 0x00 in column 10"},
        {"zero in a level name", "level On\0e\ngoals 1\n"s, "line 9: control byte 0x00 in column 9"},
        {"escape in a map row", "level One\ngoals 1\nmap\n#####\n#@$.#\x1B\n#####\nend\n",
         "line 13: level \"One\": control byte 0x1B in column 6"},
        {"delete in a solution", level + "solution R\x7F\n", "line 16: level \"One\": control byte 0x7F in column 11"},
        {"carriage return inside a line", "text Second\rline\n" + level, "line 9: control byte 0x0D in column 12"},
        {"tab between words", "level One\ngoals\t1\nmap\n#####\n#@$.#\n#####\nend\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.body), c.error) << c.what;
}

// Editors write a byte-order mark at the start of a UTF-8 file; it is no
// part of the first line, whose keyword and title read as written.
TEST(LevelSource, AByteOrderMarkAtTheStartIsNoPartOfTheFirstLine)
{
    const std::string level = "level One\ngoals 1\nmap\n#####\n#@$.#\n#####\nend\n";
    // The texts are given whole rather than as bodies, since the mark has to come before the
    // header's first byte.
    const struct Case {
        const char* what;
        std::string text;
        const char* title;
    } cases[] = {
        {"a mark before the title", "\xEF\xBB\xBF" + std::string(HEADER) + level, "T"},
        {"a mark before a comment", "\xEF\xBB\xBF# made in an editor\n" + std::string(HEADER) + level, "T"},
        {"no mark", std::string(HEADER) + level, "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CollectionSource source;
        std::string error;
        // An assertion, not an expectation: the title is read through the collection next, which a
        // refused source does not provide.
        ASSERT_TRUE(ParseSource(c.text, &source, &error)) << error;
        EXPECT_STREQ(source.collection->title, c.title);
        FreeCollection(source.collection);
    }
}

TEST(LevelSource, HugeMapsAreRefusedBeforeTheirCellsAreTaken)
{
    // 65536 x 65536 cells in a source of about 192 KiB: the cell count
    // passes 32 bits.
    std::string body = "level Huge\ngoals 1\nmap\n#@$.#" + std::string(65531, ' ') + "\n";
    // The first row is 5 + 65531 = 65536 cells wide, and these newlines add 65535 empty rows to
    // it. The product is 2 to the power of 32, which is 0 in 32 bits, so a limit on a product of
    // that size would let the map through.
    body.append(65535, '\n');
    body += "end\n";
    EXPECT_EQ(Parse(body), "line 11: level \"Huge\": the map is larger than 1024 x 1024 cells");
}

TEST(LevelSource, CellsOutsideTheWallsGetTheOutsideCharacter)
{
    CollectionSource source;
    std::string error;
    // The layers' first row is the text's last.
    ASSERT_TRUE(ParseSource(std::string(HEADER) + "level L\ngoals 1\nmap\n######\n#.$  #\n###@ #\n  ####\nend\n",
                            &source, &error))
        << error;
    const Level* level = source.collection->GetLevel(0);
    // Cell x, y is at y * 6 + x. The text's last row comes first, its two blanks outside the walls
    // stored as '_', while blanks inside stay blanks. The keeper in the next row is object 1 * 6 +
    // 3 = 9, with plain floor left under it in the tiles; in the row after that the goal is tile
    // 13 and the box object 14.
    ASSERT_EQ(level->width, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(level->tiles), 12), "__####" "###  #");
    EXPECT_EQ(level->objects[9], '@');
    EXPECT_EQ(level->objects[14], '$');
    EXPECT_EQ(level->tiles[13], '.');
    FreeCollection(source.collection);
}

TEST(LevelSource, PrintedCollectionParsesToTheSameLayers)
{
    // Both maps have a keeper on a goal ('+') and a box on a goal ('*'), so that one character has
    // to be split over the two layers and joined again when printed. The second one needs its
    // "open" line: without it, a keeper's area not closed by walls is refused.
    const std::string bodies[] = {
        "level L\ngoals 2\nshader s.sha\nlight point pos 1 2 -40 ambient 0.5 0.5 0.5\n"
        "map\n  ####\n###+ #\n#*$  #\n######\nend\n",
        // The keeper's area reaches the board's edge.
        "open\nlevel L\ngoals 2\nshader s.sha\nmap\n  ####\n###+  \n#*$  #\n######\nend\n",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        CollectionSource source, again;
        std::string error;
        ASSERT_TRUE(ParseSource(std::string(HEADER) + body, &source, &error)) << error;
        const std::string printed = kv::game::levels::PrintCollection(*source.collection);
        // The printed source has no "solution" lines, so that levels check
        // fails on every level of it: its first line says why.
        EXPECT_EQ(printed.substr(0, printed.find('\n') + 1),
                  "# A collection holds no solutions: levels check plays a level only once a \"solution\" line is "
                  "added to it.\n");
        ASSERT_TRUE(ParseSource(printed, &again, &error)) << error << "\n" << printed;
        const Level* a = source.collection->GetLevel(0);
        const Level* b = again.collection->GetLevel(0);
        // The layers are compared by length, 6 x 4 = 24 cells.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(a->tiles), 24), std::string(reinterpret_cast<char*>(b->tiles), 24));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(a->objects), 24),
                  std::string(reinterpret_cast<char*>(b->objects), 24));
        EXPECT_EQ(b->ambient, a->ambient);
        // Printing the second collection must give the same text again, which also covers whatever
        // the printer writes beyond the layers and the ambient light compared above.
        EXPECT_EQ(kv::game::levels::PrintCollection(*again.collection), printed);
        FreeCollection(source.collection);
        FreeCollection(again.collection);
    }
}

TEST(LevelSource, PrintedMapKeepsItsWidth)
{
    // Every row ends in cells outside the walls, which print as blanks.
    CollectionSource source, again;
    std::string error;
    ASSERT_TRUE(ParseSource(std::string(HEADER) + "level W\ngoals 1\nmap\n#####  \n#@$.#  \n#####  \nend\n",
                            &source, &error))
        << error;
    ASSERT_TRUE(ParseSource(kv::game::levels::PrintCollection(*source.collection), &again, &error)) << error;
    // Were the blanks at the row ends dropped in printing, the map would come back 5 cells wide
    // instead of 7. The 21 cells compared next are the 7 x 3 of the whole board.
    EXPECT_EQ(again.collection->GetLevel(0)->width, 7u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(again.collection->GetLevel(0)->tiles), 21),
              std::string(reinterpret_cast<char*>(source.collection->GetLevel(0)->tiles), 21));
    FreeCollection(source.collection);
    FreeCollection(again.collection);
}

TEST(LevelSource, LevelsAreStoredAsTheirTextDrawsThemAndPrintBackUnchanged)
{
    // The goal two rows above the keeper in the text, the box between them
    // and a wall corner at the top left. Cell row y lies at world height y,
    // which the cameras show at the top of the screen: the text's top row
    // is the board's last row.
    const std::string map = "#####\n##. #\n# $ #\n# @ #\n#####\n";
    CollectionSource source;
    std::string error;
    ASSERT_TRUE(ParseSource(std::string(HEADER) + "level Drawn\ngoals 1\nmap\n" + map + "end\n", &source, &error))
        << error;
    const Level* level = source.collection->GetLevel(0);
    ASSERT_EQ(level->height, 5u);
    // Reads a cell by column and board row, row 0 being the text's bottom row.
    const auto at = [&](const uint8_t* layer, uint32_t x, uint32_t y) { return char(layer[y * level->width + x]); };
    EXPECT_EQ(at(level->objects, 2, 1), '@');
    EXPECT_EQ(at(level->objects, 2, 2), '$');
    EXPECT_EQ(at(level->tiles, 2, 3), '.');
    // The corner is at column 1 and not at column 3, so the rows are turned over without the
    // columns being mirrored.
    EXPECT_EQ(at(level->tiles, 1, 3), '#');
    EXPECT_EQ(at(level->tiles, 3, 3), ' ');
    const std::string printed = kv::game::levels::PrintCollection(*source.collection);
    EXPECT_NE(printed.find("map\n" + map + "end\n"), std::string::npos) << printed;
    FreeCollection(source.collection);
}

TEST(LevelSource, SolutionsBecomeKeeperRelativeCommands)
{
    using kv::game::levels::SolutionStep;
    const auto F = kv::game::levels::STEP_FORWARD, B = kv::game::levels::STEP_BACK, L = kv::game::levels::TURN_LEFT,
               R = kv::game::levels::TURN_RIGHT;
    // A walk straight back is one step back, but a push has to face its way, so "U" takes two
    // turns first. In "lD" the keeper faces down, where the text's left is at its right hand: R,
    // F. Now facing left, it turns L to face down again and pushes with F. Only the step of a push
    // is marked, not the turns before it.
    struct Case {
        const char* solution;
        std::vector<kv::game::levels::Command> commands;
        std::vector<bool> pushes;
    } cases[] = {
        // The keeper starts facing down the text.
        {"d", {F}, {false}},
        {"u", {B}, {false}},
        {"U", {L, L, F}, {false, false, true}},
        {"r", {L, F}, {false, false}},
        {"lD", {R, F, L, F}, {false, false, false, true}},
        {"rrul", {L, F, F, L, F, L, F}, {false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solution);
        std::vector<SolutionStep> steps;
        std::string error;
        ASSERT_TRUE(kv::game::levels::SolutionToCommands(c.solution, &steps, &error));
        // The sizes have to agree before the loop, which indexes the expected lists by the steps
        // returned.
        ASSERT_EQ(steps.size(), c.commands.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].command, c.commands[i]);
            EXPECT_EQ(steps[i].push, c.pushes[i]);
        }
    }
    std::vector<SolutionStep> steps;
    std::string error;
    // The place in the message counts from 1, and the valid letters before it do not save the
    // solution.
    EXPECT_FALSE(kv::game::levels::SolutionToCommands("urx", &steps, &error));
    EXPECT_EQ(error, "solution character 'x' at 3 is not one of lurdLURD");
}

TEST(LevelSource, DamagedSourcesAreRefusedOrParseWhole)
{
    // The undamaged text has a map, goals and a solution line, so that the damage can fall on each
    // of these.
    const std::string text = kv::game::test::SourceOf({"#######", "#@$ . #", "# $ . #", "#######"}, 2) +
                             "solution RRdlR\n";
    kv::test::SMutationSweep sweep;
    sweep.flips = 600;
    // Each damaged copy must either parse, its collection then being freed here, or be refused
    // with a message that starts with its line; rfind from position 0 matches at the very start
    // only. The result tells the sweep which of the two happened.
    const kv::test::SSweepReport report = kv::test::RunMutationSweep(
        std::vector<uint8_t>(text.begin(), text.end()), sweep, [](const std::vector<uint8_t>& bytes) {
            CollectionSource source;
            std::string error;
            const bool parsed = ParseSource(std::string(bytes.begin(), bytes.end()), &source, &error);
            if (parsed)
                FreeCollection(source.collection);
            else
                EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
            return parsed;
        });
    // The message is put together only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}
