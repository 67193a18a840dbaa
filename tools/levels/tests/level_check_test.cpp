#include <gtest/gtest.h>

#include <algorithm>

#include "game/rules/collection.h"
#include "game/play/testing/game_fixture.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "tools/levels/level_check.h"
#include "game/rules/level_source.h"
#include "core/engine_session.h"

using namespace kv::game;

namespace {

// Builds the one-level source, its solution written on a "solution" line
// for each of its lines, into a file and plays it. The level's "map" is on
// line 13, so that a map of n rows puts the first "solution" on line 15 + n.
std::string Check(const std::vector<std::string>& rows, const std::string& solution, int goalCount = -1)
{
    kv::game::test::CScratchFolder folder;
    kv::CEngineSession session;
    kv::levels::CollectionSource source;
    std::string error, text = kv::game::test::SourceOf(rows, goalCount);
    for (size_t start = 0; start <= solution.size();) {
        const size_t end = std::min(solution.find('\n', start), solution.size());
        text += "solution " + solution.substr(start, end - start) + "\n";
        start = end + 1;
    }
    EXPECT_TRUE(kv::levels::ParseSource(text, &source, &error)) << error;
    IStream* stream = session.Files()->OpenFile("level.col", OPEN_WRITE | OPEN_CREATE, 0, CACHE_BYPASS);
    EXPECT_TRUE(WriteCollection(stream, source.collection));
    stream->Release();
    FreeCollection(source.collection);
    std::string report;
    const bool passed = kv::levels::CheckCollection(session.Files(), "level.col", source.levels, &report);
    EXPECT_EQ(passed, report.empty()) << report;
    return report;
}

} // namespace

TEST(LevelCheck, PassesSolutionsThatFillTheGoalsAsTheGameSeesThem)
{
    const std::vector<std::string> room = {"######", "#@$ .#", "######"};
    // The box stands on the goal after one push, as the game sees it.
    const std::vector<std::string> early = {"######", "#@$. #", "######"};
    const std::vector<std::string> roomy = {"#######", "# @$ .#", "#######"};
    struct Case {
        const std::vector<std::string>& rows;
        const char* solution;
        const char* report;
    } cases[] = {
        {room, "RR", ""},
        {room, "RRl", ""},
        // A failing character is named with its solution line and its place
        // on it as written, blanks counted, whatever turns it takes.
        {room, "lR", "line 18: level \"One\": 'l', character 1 of the solution, was refused\n"},
        {room, "R", "line 10: level \"One\": 0 of 1 box on goals at the end\n"},
        {room, "Rl", "line 10: level \"One\": 0 of 1 box on goals at the end\n"},
        {room, "rR", "line 18: level \"One\": 'r', character 1 of the solution, pushed a box in a walk\n"},
        {roomy, "LRRR", "line 18: level \"One\": 'L', character 1 of the solution, pushed nothing\n"},
        {roomy, "R\nl L", "line 19: level \"One\": 'L', character 3 of the solution, pushed nothing\n"},
        {room, "RRx", "line 18: level \"One\": 'x', character 3 of the solution, is not one of lurdLURD\n"},
        {room, "R\n\xC3\xA9", "line 19: level \"One\": '\\xC3', character 1 of the solution, is not one of lurdLURD\n"},
        // The game ends the level on the frame its goals are filled, so what
        // would follow is never played: neither a push off the goal nor a
        // command that would fail.
        {early, "RR", ""},
        {room, "RRL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solution);
        EXPECT_EQ(Check(c.rows, c.solution), c.report);
    }
}

TEST(LevelCheck, PushesBackwardsTurnTheKeeperAround)
{
    // The keeper starts facing down the text; "U" turns it twice and pushes.
    EXPECT_EQ(Check({"####", "#. #", "#$ #", "#@ #", "####"}, "U"), "");
    EXPECT_EQ(Check({"#####", "#.$@#", "#####"}, "L"), "");
    // Walks back are steps back; a walk across is a turn and a step.
    EXPECT_EQ(Check({"#######", "# @ $.#", "#######"}, "rlld"),
              "line 18: level \"One\": 'd', character 4 of the solution, was refused\n");
    // Without goals the level is finished before the first command.
    EXPECT_EQ(Check({"#####", "# @ #", "#####"}, "rlld", 0), "");
}
