#include <gtest/gtest.h>

#include <string>

#include "game/rules/collection.h"
#include "game/play/testing/game_fixture.h"
#include "tools/levels/tests/source_header.h"
#include "tools/levels/level_rules.h"

using kv::game::FreeCollection;

namespace {

const char* const HEADER = kv::levels::test::SOURCE_HEADER;

// goalsLine brings its own newline, or is empty to leave the line out: a level takes seven lines
// with it and six without.
std::string LevelText(const std::string& name, const std::string& goalsLine)
{
    return "level " + name + "\n" + goalsLine + "map\n#####\n#@$.#\n#####\nend\n";
}

// The rules' message, or "" when the source parses and passes them.
std::string Rules(const std::string& body)
{
    kv::levels::CollectionSource source;
    std::string error;
    // A source that does not parse returns here, before the rules are asked; the prefix keeps its
    // message apart from theirs.
    if (!kv::levels::ParseSource(HEADER + body, &source, &error))
        return "does not parse: " + error;
    if (kv::levels::CheckPlayable(source, &error))
        error.clear();
    FreeCollection(source.collection);
    return error;
}

std::string Levels(int count)
{
    std::string body;
    for (int i = 1; i <= count; ++i)
        body += LevelText("L" + std::to_string(i), "goals 1\n");
    return body;
}

} // namespace

TEST(LevelRules, RefusesLevelsTheGameWouldCallSolvedAtOnceAndCollectionsPastTheCounters)
{
    struct Case {
        std::string body;
        std::string error;
    } cases[] = {
        {LevelText("Fine", "goals 1\n"), ""},
        {LevelText("Fine", "goals 1\n") + LevelText("Goalless", ""), "line 16: level \"Goalless\": no \"goals\" line"},
        {LevelText("Zero", "goals 0\n"), "line 10: level \"Zero\": goals 0 would be solved before the first move"},
        // Each level is 7 lines long: the 100th starts on line 9 + 99 x 7.
        {Levels(99), ""},
        {Levels(100), "line 702: level \"L100\": a collection holds at most 99 levels (the level select counts "
                      "them with two digits); this source has 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 40));
        EXPECT_EQ(Rules(c.body), c.error);
    }
}

namespace {

// A level whose map is a closed room of width x height cells.
std::string RoomLevel(int width, int height)
{
    // The width must be at least 5, as the row with the keeper, box and goal subtracts 5 for its
    // fixed cells, and the height at least 3 for that row to exist.
    std::string text = "level Room " + std::to_string(width) + "\ngoals 1\nmap\n" + std::string(width, '#') + "\n";
    for (int row = 1; row + 1 < height; ++row)
        text += (row == 1 ? "#@$." + std::string(width - 5, ' ') : "#" + std::string(width - 2, ' ')) + "#\n";
    return text + std::string(width, '#') + "\nend\n";
}

std::vector<std::string> Warnings(const std::string& body)
{
    kv::levels::CollectionSource source;
    std::string error;
    EXPECT_TRUE(kv::levels::ParseSource(HEADER + body, &source, &error)) << error;
    const std::vector<std::string> warnings = kv::levels::ViewWarnings(source);
    FreeCollection(source.collection);
    return warnings;
}

} // namespace

TEST(LevelRules, WarnsOfMapsLargerThanThePresetShowsWholeNamingTheSizeThatFits)
{
    // The camera preset shows a room of 13 x 13 cells whole at 800 x 600
    // (the scene's frame test draws it), not one of 14 x 14.
    EXPECT_EQ(Warnings(RoomLevel(7, 7) + RoomLevel(13, 13)), std::vector<std::string>{});
    const std::string tail = " cells is larger than the camera preset shows whole at 800 x 600; maps up to 13 x 13 "
                             "cells fit";
    EXPECT_EQ(Warnings(RoomLevel(13, 13) + RoomLevel(14, 14) + RoomLevel(29, 17)),
              (std::vector<std::string>{"line 26: level \"Room 14\": the map of 14 x 14" + tail,
                                        "line 44: level \"Room 29\": the map of 29 x 17" + tail}));
}
