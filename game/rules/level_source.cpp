/*
 * Turns the text of a level collection into the game's records and back, and a solution into
 * keeper-relative commands. ParseSource runs ParseLines, which looks up each line's first word in
 * KEYWORDS and calls that entry's function, while map rows are only gathered. BuildLayers makes
 * the board only when the next level or the end of the text closes a level, as a level's lines may
 * come in any order. One Parser carries the state between these calls, and the first failure ends
 * the run. PrintCollection goes the other way with the same keywords; SolutionToCommands works on
 * its own.
 */
#include "game/rules/level_source.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "game/rules/collection.h"
#include "kv/IMemory.h"

namespace kv::game::levels {
namespace {

// State shared by the keyword functions. ParseLevel sets level and record together, and both are
// null while the header is read. line counts from 1 and is what Fail names, so code that reports
// an earlier line sets it first.
struct Parser {
    CollectionSource* out;
    std::string* error;
    int line = 0;
    LevelSource* level = nullptr; // the level being read
    Level* record = nullptr;
    bool hasOutside = false;
    bool openEdges = false;
    uint8_t outside = 0;
    bool inMap = false; // the rows of a map are being read
    int mapLine = 0;    // line of the current level's "map" keyword

    bool Fail(const std::string& message)
    {
        char prefix[64];
        snprintf(prefix, sizeof prefix, "line %d: ", line);
        *error = prefix;
        if (level)
            *error += "level \"" + level->name + "\": ";
        *error += message;
        return false;
    }
};

// Takes the remainder of the line without its leading spaces. Spaces inside and at the end stay,
// so a name may hold several words; nothing after the keyword gives an empty string.
std::string Rest(std::istringstream& words)
{
    std::string rest;
    std::getline(words, rest);
    const size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

// Numbers are whole words: "1abc", "-1" for a count or a value past its
// range is no number.
bool ReadUnsigned(std::istringstream& words, uint32_t max, uint32_t* out)
{
    std::string word;
    // Ten digits are enough for 4294967295, the largest 32-bit value, and keep stoull far from
    // overflow. The range is then tested in 64 bits.
    if (!(words >> word) || word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const uint64_t value = std::stoull(word);
    if (value > max)
        return false;
    *out = uint32_t(value);
    return true;
}

// Accepts a word only if strtof uses all of it: "1.5x" stops at the x and is refused. "inf" and
// "nan" parse in full, so isfinite has to turn them away.
bool ReadFloat(std::istringstream& words, float* out)
{
    std::string word;
    if (!(words >> word))
        return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it, so a value left by an earlier call
    // would refuse a good number.
    errno = 0;
    const float value = strtof(word.c_str(), &end);
    if (end != word.c_str() + word.size() || errno == ERANGE || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// Nothing may follow a keyword's values on its line.
bool AtLineEnd(std::istringstream& words)
{
    std::string extra;
    return !(words >> extra);
}

// The blank needs the word "space" because reading a word skips blanks. The length counts bytes,
// so a letter that UTF-8 writes in several bytes is refused.
bool ReadCharacter(std::istringstream& words, uint8_t* c)
{
    std::string word;
    if (!(words >> word))
        return false;
    if (word == "space") {
        *c = ' ';
        return true;
    }
    if (word.size() != 1)
        return false;
    *c = uint8_t(word[0]);
    return true;
}

// Requires the keyword and then count numbers, and leaves the rest of the line to the caller. On
// failure values may be partly filled.
bool ReadFloats(std::istringstream& words, const char* keyword, float* values, int count)
{
    std::string word;
    if (!(words >> word) || word != keyword)
        return false;
    for (int i = 0; i < count; ++i)
        if (!ReadFloat(words, &values[i]))
            return false;
    return true;
}

// Serves both box and wall lines, which differ only in the table they fill. Everything is read
// into locals before the record is made, so a bad line has nothing to release.
bool ParseWallType(Parser& parser, std::istringstream& words, kv::CArrayOf<WallType*>& table)
{
    uint8_t c = 0;
    std::string texture;
    float side[4], top[4];
    if (!ReadCharacter(words, &c) || !(words >> texture) || !ReadFloats(words, "side", side, 4) ||
        !ReadFloats(words, "top", top, 4))
        return parser.Fail("expected: <char> <texture> side u v u v top u v u v");
    WallType* type = NewWallType();
    type->character = c;
    type->textureFile = CopyText(texture.c_str());
    memcpy(type->sideUv, side, sizeof side);
    memcpy(type->topUv, top, sizeof top);
    table.Add(type);
    return true;
}

bool ParseFloorType(Parser& parser, std::istringstream& words)
{
    uint8_t c = 0;
    std::string texture, flag;
    float uv[4];
    if (!ReadCharacter(words, &c) || !(words >> texture) || !ReadFloats(words, "uv", uv, 4))
        return parser.Fail("expected: <char> <texture> uv f0 f1 f2 f3 [goal]");
    // A missing word means plain floor, but any word other than "goal" is an error rather than
    // being passed over.
    const bool goal = bool(words >> flag);
    if (goal && flag != "goal")
        return parser.Fail("unknown floor flag \"" + flag + "\"");
    FloorType* type = NewFloorType();
    type->character = c;
    type->textureFile = CopyText(texture.c_str());
    memcpy(type->uv, uv, sizeof uv);
    type->goal = goal ? 1 : 0;
    parser.out->collection->floorTypes.Add(type);
    return true;
}

bool ParseLight(Parser& parser, std::istringstream& words)
{
    static const std::map<std::string, uint32_t> TYPES = {
        {"point", LIGHT_POINT}, {"spot", LIGHT_SPOT}, {"directional", LIGHT_DIRECTIONAL}};
    std::string kind;
    if (!(words >> kind) || !TYPES.count(kind))
        return parser.Fail("light type must be point, spot or directional");
    // Fields that the line leaves out keep the starting values set here.
    SLight light{};
    light.type = TYPES.at(kind);
    light.attenuation0 = 1;
    light.range = 1000;
    // Gives for each field name its first float and how many to read, so fields may come in any
    // order. "att" runs on from attenuation0 into the two floats behind it, which ties this table
    // to the member order of SLight. The map cannot be static, as its pointers aim at this call's
    // light.
    const std::map<std::string, std::pair<float*, int>> fields = {
        {"pos", {light.position, 3}},     {"dir", {light.direction, 3}},
        {"diffuse", {light.diffuse, 3}},  {"specular", {light.specular, 3}},
        {"ambient", {light.ambient, 3}},  {"range", {&light.range, 1}},
        {"falloff", {&light.falloff, 1}}, {"att", {&light.attenuation0, 3}},
        {"theta", {&light.theta, 1}},     {"phi", {&light.phi, 1}}};
    std::string field;
    while (words >> field) {
        const auto found = fields.find(field);
        if (found == fields.end())
            return parser.Fail("unknown light field \"" + field + "\"");
        for (int i = 0; i < found->second.second; ++i)
            if (!ReadFloat(words, &found->second.first[i]))
                return parser.Fail("light field \"" + field + "\" needs " +
                                   (found->second.second == 1 ? std::string("a number")
                                                              : std::to_string(found->second.second) + " numbers"));
    }
    // Stored only after the whole line is read, so a bad field leaves no half-filled light in the
    // level.
    SLight* stored = NewLight();
    *stored = light;
    parser.record->lights.Add(stored);
    return true;
}

bool HasType(const kv::CArrayOf<WallType*>& table, uint8_t c)
{
    for (uint32_t i = 0; i < table.GetCount(); ++i)
        if (table.At(i)->character == c)
            return true;
    return false;
}

// The goal flag must match as well as the character, so a goal floor does not count as plain
// floor.
bool HasFloor(const Collection& collection, uint8_t c, uint8_t goal)
{
    for (uint32_t i = 0; i < collection.floorTypes.GetCount(); ++i) {
        const FloorType* type = collection.GetFloorType(i);
        if (type->character == c && type->goal == goal)
            return true;
    }
    return false;
}

// Turns the standard notation into the two layers. Cells the keeper cannot
// reach through floor (boxes do not block the fill) lie outside the walls
// and get the outside character, which no type names.
// The game places cell row y at world height y and its cameras show world +y
// at the top of the screen, so the text's last row is cell row 0: the board
// on screen is the map as its text draws it, not its mirror image.
bool BuildLayers(Parser& parser, int mapLine)
{
    // The map is checked after later lines may have been read, so errors are set back to the map's
    // line. The current line is restored on success, or ParseLines would count on from the wrong
    // place.
    const int currentLine = parser.line;
    LevelSource& source = *parser.level;
    Level& level = *parser.record;
    size_t width = 0;
    for (const std::string& row : source.rows)
        width = std::max(width, row.size());
    const size_t height = source.rows.size();
    parser.line = mapLine;
    // Reached when the rows are all empty lines; a map with no rows is already refused by
    // FinishLevel.
    if (width == 0 || height == 0)
        return parser.Fail("empty map");
    // Tested before the allocation: at most 1024 x 1024 = 1048576 cells, which fits the 32-bit
    // size given to Alloc.
    if (width > MAX_MAP_SIDE || height > MAX_MAP_SIDE)
        return parser.Fail("the map is larger than " + std::to_string(MAX_MAP_SIDE) + " x " +
                           std::to_string(MAX_MAP_SIDE) + " cells");
    level.width = uint32_t(width);
    level.height = uint32_t(height);
    const size_t cells = width * height;
    IMemory* memory = kv::ModuleMemory();
    level.tiles = static_cast<uint8_t*>(memory->Alloc(uint32_t(cells)));
    level.objects = static_cast<uint8_t*>(memory->Alloc(uint32_t(cells)));
    memset(level.objects, 0, cells);
    int keepers = 0, boxes = 0, goals = 0;
    size_t keeperCell = 0;
    for (size_t row = 0; row < height; ++row) {
        // With 3 rows, text row 0 becomes cell row 2. In a map 5 wide the text's first character
        // is then cell 10.
        const size_t y = height - 1 - row;
        for (size_t x = 0; x < width; ++x) {
            // Rows shorter than the widest one are filled up with blanks on the right.
            const char c = x < source.rows[row].size() ? source.rows[row][x] : ' ';
            const size_t cell = y * width + x;
            // Plain floor is the default below an object; '*' and '+' change both layers, as one
            // character names the goal and what stands on it.
            uint8_t tile = FLOOR_TILE, object = 0;
            switch (c) {
            case '#': tile = WALL_TILE; break;
            case ' ': break;
            case '.': tile = GOAL_TILE; break;
            case '$': object = BOX_OBJECT; break;
            case '*': tile = GOAL_TILE; object = BOX_OBJECT; break;
            case '@': object = KEEPER_OBJECT; break;
            case '+': tile = GOAL_TILE; object = KEEPER_OBJECT; break;
            default:
                parser.line = mapLine + int(row) + 1;
                return parser.Fail(std::string("unknown map character '") + c + "' in column " +
                                   std::to_string(x + 1));
            }
            level.tiles[cell] = tile;
            level.objects[cell] = object;
            boxes += object == BOX_OBJECT;
            goals += tile == GOAL_TILE;
            if (object == KEEPER_OBJECT) {
                ++keepers;
                keeperCell = cell;
            }
        }
    }
    parser.line = mapLine;
    // The fill below starts at keeperCell, which is only well defined with exactly one keeper.
    if (keepers != 1)
        return parser.Fail(keepers == 0 ? "the map has no keeper" : "the map has more than one keeper");
    // Checked here and not in ParseGoals, because the "goals" line may stand before or after the
    // map. Spare boxes and goal cells are allowed.
    if (level.goalCount > uint32_t(boxes) || level.goalCount > uint32_t(goals))
        return parser.Fail("goal count " + std::to_string(level.goalCount) + " is above the boxes (" +
                           std::to_string(boxes) + ") or the goal cells (" + std::to_string(goals) + ")");
    // Flood fill with an explicit stack. A cell is marked when it is pushed, so it enters the
    // stack at most once and the loop ends.
    std::vector<bool> inside(cells, false);
    std::vector<size_t> open = {keeperCell};
    inside[keeperCell] = true;
    while (!open.empty()) {
        const size_t cell = open.back();
        open.pop_back();
        const size_t x = cell % width, y = cell / width;
        // Past a board edge the neighbour is the cell itself, which is already marked and so
        // skipped. On a board 5 wide and 3 high, cell 7 (x 2, y 1) gives 6, 8, 2 and 12, while
        // cell 5 (x 0) gives itself for the left.
        const size_t next[4] = {x > 0 ? cell - 1 : cell, x + 1 < width ? cell + 1 : cell,
                                y > 0 ? cell - width : cell, y + 1 < height ? cell + width : cell};
        for (size_t n : next) {
            if (inside[n] || level.tiles[n] == WALL_TILE)
                continue;
            inside[n] = true;
            open.push_back(n);
        }
        // The game lets the keeper walk to the board's edge; a level meant
        // to be closed by walls says so by leaving out "open".
        if (!parser.openEdges && (x == 0 || y == 0 || x + 1 == width || y + 1 == height))
            return parser.Fail("the keeper's area is not closed by walls");
    }
    // Unreached floor becomes the outside tile. A goal or box there is an error, since overwriting
    // it would silently change the map. The keeper cannot be among these cells, as the fill starts
    // from it.
    for (size_t cell = 0; cell < cells; ++cell) {
        if (inside[cell] || level.tiles[cell] == WALL_TILE)
            continue;
        if (level.tiles[cell] != FLOOR_TILE || level.objects[cell] != 0)
            return parser.Fail("a goal or box lies outside the keeper's area");
        level.tiles[cell] = parser.outside;
    }
    parser.line = currentLine;
    return true;
}

// BuildLayers writes these four characters whatever the header says, so each needs a type. The
// outside character must stay unnamed, because PrintCollection recognises it as the tile that no
// table names.
bool CheckTypes(Parser& parser)
{
    const Collection& collection = *parser.out->collection;
    if (!HasType(collection.wallTypes, WALL_TILE) || !HasType(collection.boxTypes, BOX_OBJECT) ||
        !HasFloor(collection, FLOOR_TILE, 0) || !HasFloor(collection, GOAL_TILE, 1))
        return parser.Fail("the type tables must name wall '#', box '$', floor ' ' and goal floor '.'");
    if (!parser.hasOutside)
        return parser.Fail("no \"outside\" character");
    const uint8_t o = parser.outside;
    if (HasType(collection.wallTypes, o) || HasType(collection.boxTypes, o) || HasFloor(collection, o, 0) ||
        HasFloor(collection, o, 1))
        return parser.Fail("the outside character must not be named by a type");
    return true;
}

// Builds the current level once its lines are complete: ParseLevel calls it before moving on,
// ParseLines at the end of the text. At the first "level" line there is no level yet and nothing
// to do.
bool FinishLevel(Parser& parser)
{
    if (!parser.level)
        return true;
    // A map closed at once by "end" has no rows and counts as missing too. The error names the
    // "level" line.
    if (parser.level->rows.empty()) {
        parser.line = parser.level->line;
        return parser.Fail("no map");
    }
    return BuildLayers(parser, parser.mapLine);
}

// The former text is freed first, so a repeated line replaces the title; ParseSecondText and
// ParseShader work the same way.
bool ParseTitle(Parser& parser, std::istringstream& words)
{
    Collection* collection = parser.out->collection;
    FreeText(collection->title);
    collection->title = CopyText(Rest(words).c_str());
    parser.out->titleLine = parser.line;
    return true;
}

bool ParseSecondText(Parser& parser, std::istringstream& words)
{
    Collection* collection = parser.out->collection;
    FreeText(collection->secondText);
    collection->secondText = CopyText(Rest(words).c_str());
    return true;
}

bool ParseDifficulty(Parser& parser, std::istringstream& words)
{
    uint32_t difficulty = 0;
    if (!ReadUnsigned(words, 2, &difficulty) || !AtLineEnd(words))
        return parser.Fail("difficulty must be 0, 1 or 2");
    parser.out->collection->difficulty = difficulty;
    return true;
}

bool ParseBoxType(Parser& parser, std::istringstream& words)
{
    return ParseWallType(parser, words, parser.out->collection->boxTypes);
}

bool ParseWallTypeLine(Parser& parser, std::istringstream& words)
{
    return ParseWallType(parser, words, parser.out->collection->wallTypes);
}

// Whether the character clashes with a type is left to CheckTypes, as type lines may still follow
// this one.
bool ParseOutside(Parser& parser, std::istringstream& words)
{
    if (!ReadCharacter(words, &parser.outside))
        return parser.Fail("expected one character");
    parser.hasOutside = true;
    return true;
}

// As a header keyword it applies to every level of the source: BuildLayers then skips its test for
// closed walls.
bool ParseOpen(Parser& parser, std::istringstream&)
{
    parser.openEdges = true;
    return true;
}

// The first level closes the header: the type tables are complete then.
bool ParseLevel(Parser& parser, std::istringstream& words)
{
    if (!parser.level && !CheckTypes(parser))
        return false;
    // The old level must be finished while level and record still point at it; its errors then
    // carry its own name.
    if (!FinishLevel(parser))
        return false;
    // A "level" line takes at least five characters, and ParseSource reserves one entry for every
    // four of the text, so this never reallocates and the pointer taken next stays valid.
    parser.out->levels.push_back({Rest(words), parser.line, 0, {}, {}, {}});
    parser.level = &parser.out->levels.back();
    parser.record = new Level;
    // The collection holds the record from the start, so a failure on a later line releases it
    // with the rest.
    parser.out->collection->levels.Add(parser.record);
    parser.record->name = CopyText(parser.level->name.c_str());
    return true;
}

bool ParseGoals(Parser& parser, std::istringstream& words)
{
    if (!ReadUnsigned(words, UINT32_MAX, &parser.record->goalCount) || !AtLineEnd(words))
        return parser.Fail("expected a goal count");
    parser.level->goalsLine = parser.line;
    return true;
}

bool ParseShader(Parser& parser, std::istringstream& words)
{
    FreeText(parser.record->shaderFile);
    parser.record->shaderFile = CopyText(Rest(words).c_str());
    return true;
}

// Switches ParseLines to gathering rows, with no keyword looked up until "end". mapLine is kept
// after that, because BuildLayers needs it when the level is closed.
bool ParseMap(Parser& parser, std::istringstream&)
{
    if (!parser.level->rows.empty())
        return parser.Fail("a second map");
    parser.inMap = true;
    parser.mapLine = parser.line;
    return true;
}

// Remembers where each line's part begins, so that a place in the joined text can be led back to
// its line. "lur" and then "dd" give "lurdd" with starts 0 and 3.
bool ParseSolution(Parser& parser, std::istringstream& words)
{
    parser.level->solutionLines.push_back({parser.line, parser.level->solution.size()});
    parser.level->solution += Rest(words);
    return true;
}

// Where a keyword may stand: before the first level, inside a level, or in
// both places.
enum class Place { InHeader, InLevel, Anywhere };

struct SKeyword {
    const char* word;
    Place place;
    bool (*parse)(Parser& parser, std::istringstream& words);
};

// The InLevel functions use parser.level and parser.record without a test, so the place given here
// is what keeps them from a null pointer. ParseLevel may stand anywhere and tests for itself.
const SKeyword KEYWORDS[] = {
    {"title", Place::InHeader, ParseTitle},
    {"text", Place::InHeader, ParseSecondText},
    {"difficulty", Place::InHeader, ParseDifficulty},
    {"box", Place::InHeader, ParseBoxType},
    {"wall", Place::InHeader, ParseWallTypeLine},
    {"floor", Place::InHeader, ParseFloorType},
    {"outside", Place::InHeader, ParseOutside},
    {"open", Place::InHeader, ParseOpen},
    {"level", Place::Anywhere, ParseLevel},
    {"goals", Place::InLevel, ParseGoals},
    {"shader", Place::InLevel, ParseShader},
    {"light", Place::InLevel, ParseLight},
    {"map", Place::InLevel, ParseMap},
    {"solution", Place::InLevel, ParseSolution},
};

// Returns null for an unknown word and also for a known one in the wrong place, such as "title"
// after the first level.
const SKeyword* FindKeyword(const std::string& word, bool inLevel)
{
    for (const SKeyword& keyword : KEYWORDS)
        if (word == keyword.word && (keyword.place == Place::Anywhere || (keyword.place == Place::InLevel) == inLevel))
            return &keyword;
    return nullptr;
}

// Words and texts are stored as zero-ended strings and printed back as
// lines: a zero inside one would cut it, other control bytes would end or
// break the printed line. Only the tab, which parts words, may stand in a line.
bool CheckLineBytes(Parser& parser, const std::string& lineText)
{
    for (size_t i = 0; i < lineText.size(); ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up pass; as negative chars they would fall below
        // 0x20 and be refused.
        const auto c = uint8_t(lineText[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            char message[64];
            snprintf(message, sizeof message, "control byte 0x%02X in column %zu", unsigned(c), i + 1);
            return parser.Fail(message);
        }
    }
    return true;
}

bool ParseLines(Parser& parser, const std::string& text)
{
    std::istringstream lines(text);
    std::string lineText;
    while (std::getline(lines, lineText)) {
        ++parser.line;
        // getline leaves the carriage return of a Windows line end, which CheckLineBytes would
        // refuse as a control byte.
        if (!lineText.empty() && lineText.back() == '\r')
            lineText.pop_back();
        if (!CheckLineBytes(parser, lineText))
            return false;
        // Comes before the comment test, since a map row may start with '#'. Only a line that is
        // exactly "end" closes the map; "end" with a blank behind it becomes a row and fails in
        // BuildLayers.
        if (parser.inMap) {
            if (lineText == "end")
                parser.inMap = false;
            else
                parser.level->rows.push_back(lineText);
            continue;
        }
        std::istringstream words(lineText);
        std::string word;
        if (!(words >> word) || word[0] == '#')
            continue;
        const SKeyword* keyword = FindKeyword(word, parser.level != nullptr);
        if (!keyword)
            return parser.Fail("unexpected \"" + word + "\"");
        if (!keyword->parse(parser, words))
            return false;
    }
    // An open map has swallowed the remaining lines as rows, so the error names the line where it
    // began.
    if (parser.inMap) {
        parser.line = parser.mapLine;
        return parser.Fail("map without \"end\"");
    }
    if (!parser.level)
        return parser.Fail("the source has no level");
    if (!FinishLevel(parser))
        return false;
    Collection* collection = parser.out->collection;
    // Texts the source left out become empty strings, because PrintCollection writes them without
    // a null test. The ambient colour waits until the level's record is complete.
    for (uint32_t i = 0; i < collection->levels.GetCount(); ++i) {
        Level* level = collection->GetLevel(i);
        if (!level->shaderFile)
            level->shaderFile = CopyText("");
        level->ambient = AmbientColour(*level);
    }
    if (!collection->title)
        collection->title = CopyText("");
    if (!collection->secondText)
        collection->secondText = CopyText("");
    return true;
}

// Writes the form that ReadCharacter takes back.
void PrintCharacter(std::ostringstream& text, uint8_t c)
{
    if (c == ' ')
        text << "space";
    else
        text << char(c);
}

void PrintFloats(std::ostringstream& text, const char* keyword, const float* values, int count)
{
    text << ' ' << keyword;
    for (int i = 0; i < count; ++i)
        text << ' ' << values[i];
}

void PrintWallTypes(std::ostringstream& text, const char* keyword, const kv::CArrayOf<WallType*>& table)
{
    for (uint32_t i = 0; i < table.GetCount(); ++i) {
        const WallType* type = table.At(i);
        text << keyword << ' ';
        PrintCharacter(text, type->character);
        text << ' ' << type->textureFile;
        PrintFloats(text, "side", type->sideUv, 4);
        PrintFloats(text, "top", type->topUv, 4);
        text << '\n';
    }
}

// The standard notation of one cell, or 0 when the layers hold something
// the notation cannot say.
char NotationOf(uint8_t tile, uint8_t object, uint8_t outside)
{
    // The object is looked at first, since it merges with the tile below into one character. An
    // outside cell becomes a blank, which BuildLayers turns into the outside tile again where the
    // keeper cannot reach it.
    const bool goal = tile == GOAL_TILE;
    if (object == BOX_OBJECT)
        return goal ? '*' : tile == FLOOR_TILE ? '$' : 0;
    if (object == KEEPER_OBJECT)
        return goal ? '+' : tile == FLOOR_TILE ? '@' : 0;
    if (object != 0)
        return 0;
    if (tile == WALL_TILE)
        return '#';
    if (goal)
        return '.';
    return tile == FLOOR_TILE || tile == outside ? ' ' : 0;
}

} // namespace

// Always makes a new collection; one that out held before is overwritten, not freed, so the caller
// must release it first.
bool ParseSource(const std::string& text, CollectionSource* out, std::string* error)
{
    out->collection = new Collection;
    out->titleLine = 0;
    out->levels.clear();
    // Levels are kept by pointer while parsing; reserve so that none moves.
    out->levels.reserve(text.size() / 4 + 1);
    Parser parser{out, error};
    static const char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
    // The array's size includes its closing zero, so one is taken off to compare three bytes. A
    // shorter text simply compares unequal.
    const bool marked = text.compare(0, sizeof BYTE_ORDER_MARK - 1, BYTE_ORDER_MARK) == 0;
    if (!ParseLines(parser, marked ? text.substr(sizeof BYTE_ORDER_MARK - 1) : text)) {
        FreeCollection(out->collection);
        out->collection = nullptr;
        out->levels.clear();
        return false;
    }
    return true;
}

// The type lines are written before the first "level" line, because ParseSource checks the tables
// there and takes no header keyword afterwards.
std::string PrintCollection(const Collection& collection)
{
    std::ostringstream text;
    text << "# A collection holds no solutions: levels check plays a level only once a \"solution\" line is "
            "added to it.\n";
    text << "title " << collection.title << "\ntext " << collection.secondText << "\ndifficulty "
         << collection.difficulty << '\n';
    PrintWallTypes(text, "box", collection.boxTypes);
    PrintWallTypes(text, "wall", collection.wallTypes);
    for (uint32_t i = 0; i < collection.floorTypes.GetCount(); ++i) {
        const FloorType* type = collection.GetFloorType(i);
        text << "floor ";
        PrintCharacter(text, type->character);
        text << ' ' << type->textureFile;
        PrintFloats(text, "uv", type->uv, 4);
        text << (type->goal == 1 ? " goal\n" : "\n");
    }
    // The outside character is the one tile that no table names.
    uint8_t outside = 0;
    for (uint32_t i = 0; i < collection.levels.GetCount() && !outside; ++i) {
        const Level* level = collection.GetLevel(i);
        // The product is taken in 64 bits, so a large width and height cannot wrap it.
        for (uint64_t cell = 0; cell < uint64_t(level->width) * level->height; ++cell) {
            const uint8_t tile = level->tiles[cell];
            if (!HasType(collection.wallTypes, tile) && !HasFloor(collection, tile, 0) &&
                !HasFloor(collection, tile, 1)) {
                outside = tile;
                break;
            }
        }
    }
    // Without such cells any character that no table names will do.
    for (uint8_t c = '_'; !outside && c < 0x7F; ++c)
        if (!HasType(collection.wallTypes, c) && !HasType(collection.boxTypes, c) && !HasFloor(collection, c, 0) &&
            !HasFloor(collection, c, 1))
            outside = c;
    text << "outside ";
    PrintCharacter(text, outside);
    // The file does not say whether a level was meant to be closed by walls,
    // so the printed source lets the keeper's area reach the edge; otherwise
    // a level built with "open" would not parse back.
    text << "\nopen\n";
    // Indexed by the light's type; a value past the table is written as "point", a word that
    // ParseLight knows.
    static const char* LIGHT_TYPES[] = {"point", "spot", "directional"};
    for (uint32_t i = 0; i < collection.levels.GetCount(); ++i) {
        const Level* level = collection.GetLevel(i);
        text << "\nlevel " << level->name << "\ngoals " << level->goalCount << "\nshader " << level->shaderFile
             << '\n';
        for (uint32_t l = 0; l < level->lights.GetCount(); ++l) {
            const SLight* light = level->lights.At(l);
            text << "light " << (light->type < 3 ? LIGHT_TYPES[light->type] : "point");
            // Every field is written, so reading the line back does not depend on the starting
            // values in ParseLight.
            PrintFloats(text, "pos", light->position, 3);
            PrintFloats(text, "dir", light->direction, 3);
            PrintFloats(text, "diffuse", light->diffuse, 3);
            PrintFloats(text, "specular", light->specular, 3);
            PrintFloats(text, "ambient", light->ambient, 3);
            PrintFloats(text, "range", &light->range, 1);
            PrintFloats(text, "falloff", &light->falloff, 1);
            PrintFloats(text, "att", &light->attenuation0, 3);
            PrintFloats(text, "theta", &light->theta, 1);
            PrintFloats(text, "phi", &light->phi, 1);
            text << '\n';
        }
        text << "map\n";
        // The top row of the text is the board's last (see BuildLayers).
        for (uint32_t y = level->height; y-- > 0;) {
            std::string row;
            for (uint32_t x = 0; x < level->width; ++x) {
                const uint64_t cell = uint64_t(y) * level->width + x;
                // A cell the notation cannot express becomes '?', which keeps the columns in place
                // but is refused by BuildLayers.
                const char c = NotationOf(level->tiles[cell], level->objects[cell], outside);
                row += c ? c : '?';
            }
            // Trailing blanks stay: they keep the map as wide as it is.
            text << row << '\n';
        }
        text << "end\n";
    }
    return text.str();
}

// Tracks the keeper's facing through the moves and turns it only where the next step needs it.
// From facing 0, "l" is direction 3 and turn 3, giving TURN_RIGHT and STEP_FORWARD. On failure
// steps keeps the commands made before the bad character.
bool SolutionToCommands(const std::string& solution, std::vector<SolutionStep>* steps, std::string* error,
                        size_t* errorAt)
{
    // The text's direction of facing 0 to 3: facing 0 looks toward cell row
    // y - 1, which is down the text (see BuildLayers), and facing 1 toward
    // x + 1, right in the text.
    static const char DIRECTIONS[] = "drul";
    steps->clear();
    int facing = 0;
    for (size_t i = 0; i < solution.size(); ++i) {
        const char c = solution[i];
        if (c == ' ' || c == '\t')
            continue;
        // Setting bit 0x20 makes a capital letter small, so one table serves both cases and the
        // place found in it is the direction.
        const char* found = strchr(DIRECTIONS, c | 0x20);
        if (!found || !*found) {
            *error = std::string("solution character '") + c + "' at " + std::to_string(i + 1) +
                     " is not one of lurdLURD";
            if (errorAt)
                *errorAt = i;
            return false;
        }
        const bool push = c < 'a';
        const int direction = int(found - DIRECTIONS);
        // Adding 4 keeps the value from going negative: from facing 3 to direction 0 it is (0 - 3
        // + 4) % 4 = 1, one left turn.
        const int turn = (direction - facing + 4) % 4;
        // TurnLeft raises the facing by one, TurnRight lowers it.
        if (turn == 2 && !push) {
            // Stepping back keeps the facing, so the update below is skipped: after "du" the
            // facing is still 0. A push that way turns round first: "U" from facing 0 gives two
            // TURN_LEFT and a STEP_FORWARD.
            steps->push_back({STEP_BACK, false, i});
            continue;
        }
        if (turn == 1)
            steps->push_back({TURN_LEFT, false, i});
        else if (turn == 3)
            steps->push_back({TURN_RIGHT, false, i});
        else if (turn == 2)
            steps->insert(steps->end(), {{TURN_LEFT, false, i}, {TURN_LEFT, false, i}});
        facing = direction;
        // Only the step carries the push flag; the turns before it share its index, so each
        // command leads back to its character.
        steps->push_back({STEP_FORWARD, push, i});
    }
    return true;
}

} // namespace kv::game::levels
