#include <gtest/gtest.h>

#include <string>

#include "game/rules/collection.h"
#include "game/testing/game_fixture.h"
#include "tools/levels/level_rules.h"

using kv::game::FreeCollection;

namespace {

const char* HEADER =
    "title T\ntext S\ndifficulty 0\n"
    "box $ box.png side 0 1 0 1 top 0 1 0 1\n"
    "wall # wall.png side 0 1 0 1 top 0 1 0 1\n"
    "floor space floor.png uv 0 1 0 1\n"
    "floor . goal.png uv 0 1 0 1 goal\n"
    "outside _\n"; // 8 lines

std::string LevelText(const std::string& name, const std::string& goalsLine)
{
    return "level " + name + "\n" + goalsLine + "map\n#####\n#@$.#\n#####\nend\n";
}

// The rules' message, or "" when the source parses and passes them.
std::string Rules(const std::string& body)
{
    kv::levels::CollectionSource source;
    std::string error;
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
