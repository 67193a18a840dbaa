/*
 * Checks the collection file format, the scan that lists such files and the progress file kept
 * beside each. FixtureBytes spells a valid file byte by byte and FixtureCollection builds the same
 * records in memory, so writer and reader are each held against a form they did not make. Damaged
 * input comes from changing single fields, cutting the file at each length, or a mutation sweep.
 * The progress tests first scan the folder to fill the board's list, then set levelIndex and call
 * SaveProgress, which compares that index with the count in the list. The CollectionFiles tests
 * also check that no memory block is left over.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "game/rules/byte_order.h"
#include "game/rules/collection.h"
#include "engine/shader/shader.h"
#include "game/state/game.h"
#include "game/play/testing/game_fixture.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "core/engine_session.h"
#include "core/testing/fake_file_system.h"
#include "core/testing/file_size_limit.h"
#include "core/testing/fake_system.h"
#include "core/testing/log_lines.h"
#include "core/testing/mutation_sweep.h"

using namespace kv::game;

using kv::game::test::CScratchFolder;
using Bytes = std::vector<uint8_t>;

namespace {

// Each call appends to m_bytes and returns the builder, so a chain reads in the order of the
// file's fields. Words and floats are stored little-endian on any host.
class CByteBuilder {
public:
    CByteBuilder& Word(uint32_t value)
    {
        uint8_t bytes[4];
        kv::game::StoreLE32(bytes, value);
        m_bytes.insert(m_bytes.end(), bytes, bytes + 4);
        return *this;
    }
    // The float's bit pattern goes out as a word, so the byte order is the same as for integers.
    CByteBuilder& Float(float value) { return Word(kv::game::BitsFromFloat(value)); }
    CByteBuilder& Byte(uint8_t value)
    {
        m_bytes.push_back(value);
        return *this;
    }
    // Appends the characters alone, with no length and no terminator. The size comes from the
    // string, so zero bytes inside it are kept.
    CByteBuilder& Raw(const std::string& text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    // A text in the file is its length as a word followed by that many characters: "First" takes 4
    // + 5 = 9 bytes.
    CByteBuilder& Text(const std::string& text) { return Word(uint32_t(text.size())).Raw(text); }
    CByteBuilder& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            Float(value);
        return *this;
    }
    // Returns a reference into the builder. For a temporary builder the bytes must be copied
    // within the same expression, as the callers here do.
    const Bytes& Get() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// Fields a test may make lie; the defaults give the valid fixture.
struct Fixture {
    // Changing a length, a count or a dimension alters only the word written; the data behind it
    // stays the same, which is what makes the file lie.
    uint32_t titleLength = 5;
    uint32_t levelCount = 1;
    uint32_t width = 3;
    uint32_t height = 2;
    uint32_t lightCount = 1;
    // This one changes the data itself, and its length word follows unless lightNameLength is set.
    std::string lightName;
    uint32_t lightNameLength = UINT32_MAX; // UINT32_MAX: the name's own length
    uint32_t boxTypeCount = 1;
    uint32_t floorTypeCount = 2;
};

// One level of 3 x 2 with one light, one box type, one wall type and two
// floor types, spelled field by field.
Bytes FixtureBytes(const Fixture& f = {})
{
    CByteBuilder b;
    b.Word(0).Word(f.titleLength).Raw("Rooms").Text("second").Word(2).Word(f.levelCount);
    b.Text("First").Word(7).Word(1).Text("Shader/board.sha").Word(f.width).Word(f.height);
    // The explicit size of 6 is needed because the tile layer holds a zero byte, at which a plain
    // literal would end. The second layer is six zeros. Both stay at 6 bytes whatever width and
    // height claim.
    b.Raw(std::string("#._\0$@", 6)).Raw(std::string(6, '\0'));
    b.Word(f.lightCount);
    b.Word(f.lightNameLength == UINT32_MAX ? uint32_t(f.lightName.size()) : f.lightNameLength).Raw(f.lightName);
    b.Word(LIGHT_POINT).Floats({1, 2, -60}).Floats({0, 0, 1}).Floats({1, 1, 1}).Floats({0, 0, 0});
    // The first triple here is the light's ambient colour, which the reader test expects to see as
    // 0xFFFF7F00. Of the seven floats after it, the first is the range and the third attenuation0.
    b.Floats({1, 0.5f, 0}).Floats({400, 0, 1, 0, 0, 0, 0});
    b.Word(f.boxTypeCount).Byte('$').Text("box.png").Floats({0, 1, 0, 1}).Floats({0, 0.5f, 0, 0.5f});
    // The count of wall types is fixed at 1, so no test can make it lie through Fixture.
    b.Word(1).Byte('#').Text("wall.png").Floats({0.25f, 0.75f, 0, 1}).Floats({0, 1, 0, 1});
    b.Word(f.floorTypeCount).Byte(' ').Byte(0).Text("floor.png").Floats({0, 1, 0, 1});
    b.Byte('.').Byte(1).Text("goal.png").Floats({0, 1, 0, 1});
    return b.Get();
}

// Serves box types too, which share the record. Both lists are copied whole, so neither may hold
// more values than its array; the callers pass four each.
WallType* MakeWallType(uint8_t c, const char* texture, std::initializer_list<float> side,
                       std::initializer_list<float> top)
{
    WallType* type = NewWallType();
    type->character = c;
    type->textureFile = CopyText(texture);
    // Texture coordinates are copied in file order, so the lists can be compared with those in
    // FixtureBytes by eye.
    std::copy(side.begin(), side.end(), type->sideUv);
    std::copy(top.begin(), top.end(), type->topUv);
    return type;
}

FloorType* MakeFloorType(uint8_t c, uint8_t goal, const char* texture)
{
    FloorType* type = NewFloorType();
    type->character = c;
    type->goal = goal;
    type->textureFile = CopyText(texture);
    const float uv[4] = {0, 1, 0, 1};
    memcpy(type->uv, uv, sizeof uv);
    return type;
}

// The fixture's records, made in code.
Collection* FixtureCollection()
{
    // Must describe the same data as FixtureBytes with its defaults. A value changed in one has to
    // change in the other, or the byte comparison of the writer fails.
    auto* collection = new Collection;
    collection->title = CopyText("Rooms");
    collection->secondText = CopyText("second");
    collection->difficulty = 2;
    auto* level = new Level;
    level->name = CopyText("First");
    level->spare = 7;
    level->goalCount = 1;
    level->shaderFile = CopyText("Shader/board.sha");
    level->width = 3;
    level->height = 2;
    IMemory* memory = kv::ModuleMemory();
    // One byte per cell, 3 x 2 = 6 for each layer.
    level->tiles = static_cast<uint8_t*>(memory->Alloc(6));
    level->objects = static_cast<uint8_t*>(memory->Alloc(6));
    // memcpy with a fixed size carries the zero in the middle of the layer, where a string copy
    // would stop.
    memcpy(level->tiles, "#._\0$@", 6);
    memset(level->objects, 0, 6);
    SLight* light = NewLight();
    *light = {LIGHT_POINT, {1, 2, -60}, {0, 0, 1}, {1, 1, 1}, {0, 0, 0}, {1, 0.5f, 0}, 400, 0, 1, 0, 0, 0, 0};
    level->lights.Add(light);
    collection->levels.Add(level);
    collection->boxTypes.Add(MakeWallType('$', "box.png", {0, 1, 0, 1}, {0, 0.5f, 0, 0.5f}));
    collection->wallTypes.Add(MakeWallType('#', "wall.png", {0.25f, 0.75f, 0, 1}, {0, 1, 0, 1}));
    collection->floorTypes.Add(MakeFloorType(' ', 0, "floor.png"));
    collection->floorTypes.Add(MakeFloorType('.', 1, "goal.png"));
    return collection;
}

// Gives each test a scratch folder, an engine session and a game that reads through the session's
// files. A relative name such as "written.col" ends up in that folder. Each collection a test
// loads must be freed by the test, or the block count in TearDown differs.
class CollectionFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counted before the session and the game exist, so that whatever they allocate has to be
        // gone again as well.
        m_blocks = kv::game::test::LiveBlocks();
        m_session = new kv::CEngineSession;
        m_files = m_session->Files();
        // If this stops SetUp, googletest still runs TearDown; m_game is then null and deleting it
        // does nothing.
        ASSERT_NE(m_files, nullptr);
        m_game = new CGame(m_files);
    }
    void TearDown() override
    {
        // The game goes first because it was built on the session's file system.
        delete m_game;
        delete m_session;
        EXPECT_EQ(kv::game::test::LiveBlocks(), m_blocks);
    }
    // LoadCollection is given absolute paths, and the log lines and list entries are compared
    // against them.
    std::string FullPath(const std::string& name) const { return m_folder.Path() + "/" + name; }
    std::vector<std::string> ListedTitles() const
    {
        std::vector<std::string> titles;
        for (uint32_t i = 0; i < m_game->board.collectionList.GetCount(); ++i)
            titles.push_back(m_game->board.collectionList.At(i)->title);
        return titles;
    }

    CScratchFolder m_folder;
    kv::CEngineSession* m_session = nullptr;
    IFileSystem* m_files = nullptr;
    CGame* m_game = nullptr;
    int m_blocks = 0;
};

// The pointers to members choose the fields to falsify. Both get the same value: width and height
// of 0x10000 give 2^32 cells, which is 0 when cut to 32 bits.
Fixture Lie(uint32_t Fixture::*field, uint32_t value, uint32_t Fixture::*second = nullptr)
{
    Fixture fixture;
    fixture.*field = value;
    if (second)
        fixture.*second = value;
    return fixture;
}

Bytes WithTitle(const std::string& title)
{
    Bytes bytes = FixtureBytes();
    Bytes titled = CByteBuilder().Word(0).Text(title).Get();
    // Skips the leading word (4), the title's length (4) and "Rooms" (5), 13 bytes in all, which
    // the new head replaces. This holds only for the default title.
    titled.insert(titled.end(), bytes.begin() + 4 + 4 + 5, bytes.end());
    return titled;
}

} // namespace

TEST_F(CollectionFiles, FreeingACollectionReleasesTheShaderItsLevelLoaded)
{
    Collection* collection = FixtureCollection();
    auto* shader = new kv::CShader(nullptr);
    shader->AddRef(); // the test's own reference, to see the collection's go
    collection->GetLevel(0)->shader.Reset(shader);
    FreeCollection(collection);
    // The collection has let go of its reference, so the test's is the last and Release returns 0.
    // A reference left behind would give a higher count, one released too often a fault before
    // this.
    EXPECT_EQ(shader->Release(), 0);
}

TEST_F(CollectionFiles, WriterProducesTheFixtureByteForByte)
{
    Collection* collection = FixtureCollection();
    IStream* stream = m_files->OpenFile("written.col", OPEN_WRITE | OPEN_CREATE, 0, CACHE_BYPASS);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(WriteCollection(stream, collection));
    // The stream is released before the file is read back, so the comparison sees the finished
    // file.
    stream->Release();
    FreeCollection(collection);
    EXPECT_EQ(m_folder.Read("written.col"), FixtureBytes());
}

TEST_F(CollectionFiles, WriterRefusesALevelWhoseCellsPassThirtyTwoBits)
{
    Collection* collection = FixtureCollection();
    Level* level = collection->GetLevel(0);
    const uint32_t width = level->width;
    const uint32_t height = level->height;
    // 65536 x 65536 cells: cut to 32 bits the layers would be written empty.
    level->width = level->height = 0x10000;
    IStream* stream = m_files->OpenFile("written.col", OPEN_WRITE | OPEN_CREATE, 0, CACHE_BYPASS);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(WriteCollection(stream, collection));
    stream->Release();
    // The true size is put back so that the record fits its 6-byte layers again when it is freed.
    level->width = width;
    level->height = height;
    FreeCollection(collection);
}

TEST_F(CollectionFiles, ReaderKeepsEveryFieldAndSkipsLightNames)
{
    // The light's name is read past and not kept. The fields behind it must come out the same for
    // an empty, a short and a long name, which shows that the reader moves on by exactly the
    // name's length.
    for (size_t nameLength : {size_t(0), size_t(3), size_t(300)}) {
        SCOPED_TRACE(nameLength);
        Fixture fixture;
        fixture.lightName = std::string(nameLength, 'n');
        m_folder.Write("fixture.col", FixtureBytes(fixture));
        Collection* collection = LoadCollection(m_game->fileSystem, FullPath("fixture.col").c_str());
        ASSERT_NE(collection, nullptr);
        EXPECT_STREQ(collection->title, "Rooms");
        EXPECT_STREQ(collection->secondText, "second");
        EXPECT_EQ(collection->difficulty, 2u);
        ASSERT_EQ(collection->levels.GetCount(), 1u);
        const Level* level = collection->GetLevel(0);
        EXPECT_STREQ(level->name, "First");
        EXPECT_EQ(level->spare, 7u);
        EXPECT_EQ(level->goalCount, 1u);
        EXPECT_STREQ(level->shaderFile, "Shader/board.sha");
        // Loading keeps only the shader's file name; the shader itself is not loaded here.
        EXPECT_EQ(level->shader.Get(), nullptr);
        // Compared as bytes and not as text, since the fourth tile is 0.
        EXPECT_EQ(Bytes(level->tiles, level->tiles + 6), Bytes({'#', '.', '_', 0, '$', '@'}));
        EXPECT_EQ(Bytes(level->objects, level->objects + 6), Bytes(6, 0));
        ASSERT_EQ(level->lights.GetCount(), 1u);
        const SLight* light = level->lights.At(0);
        EXPECT_EQ(light->position[2], -60.0f);
        EXPECT_EQ(light->range, 400.0f);
        EXPECT_EQ(light->attenuation0, 1.0f);
        // Opaque alpha, then the first light's ambient of 1, 0.5 and 0: 0.5 x 255 = 127.5 is cut
        // to 127, which is 7F.
        EXPECT_EQ(level->ambient, 0xFFFF7F00u);
        ASSERT_EQ(collection->floorTypes.GetCount(), 2u);
        EXPECT_EQ(collection->GetFloorType(0)->character, ' ');
        EXPECT_EQ(collection->GetFloorType(1)->goal, 1);
        EXPECT_STREQ(collection->GetFloorType(1)->textureFile, "goal.png");
        EXPECT_EQ(collection->GetWallType(0)->sideUv[0], 0.25f);
        EXPECT_EQ(collection->GetBoxType(0)->topUv[1], 0.5f);
        FreeCollection(collection);
    }
}

// Each channel is multiplied by 255 and cut, so 0.2, 0.4 and 0.6 give 51, 102 and 153, or 33, 66
// and 99 in hex. A second light changes nothing, and a level without lights gets a fixed grey.
TEST(AmbientColour, ComesFromTheFirstLightTruncated)
{
    struct Case {
        std::vector<std::array<float, 3>> ambients;
        uint32_t colour;
    } cases[] = {
        {{}, 0xFF888888},
        {{{1, 0.5f, 0}}, 0xFFFF7F00},
        {{{0.2f, 0.4f, 0.6f}, {1, 1, 1}}, 0xFF336699},
        {{{0, 0, 0}}, 0xFF000000},
        // A file may hold anything: out-of-range and NaN channels are held to a byte.
        {{{2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}}, 0xFFFF0000},
        {{{1e30f, -1e30f, 0.5f}}, 0xFFFF007F},
    };
    for (const Case& c : cases) {
        Level level;
        for (const auto& ambient : c.ambients) {
            SLight* light = NewLight();
            std::copy(ambient.begin(), ambient.end(), light->ambient);
            level.lights.Add(light);
        }
        EXPECT_EQ(AmbientColour(level), c.colour);
        // The lights come from NewLight and this level is a plain local, so the test gives them
        // back itself.
        for (uint32_t i = 0; i < level.lights.GetCount(); ++i)
            kv::ModuleMemory()->Free(level.lights.At(i));
    }
}

// The scan leaves every such file out of the list with one log line that
// names it and why; a file that does not open is named too.
TEST_F(CollectionFiles, FilesWhoseCountsOrLengthsLieAreRefusedWithALineSayingWhy)
{
    // Layers whose size wraps 32 bits to 0, followed by words that read as
    // no lights and empty type tables.
    const Bytes wrappedLayers = CByteBuilder()
                                    .Word(0).Text("Rooms").Text("second").Word(2).Word(1)
                                    .Text("First").Word(7).Word(1).Text("Shader/board.sha")
                                    .Word(0x10000).Word(0x10000)
                                    .Word(0).Word(0).Word(0).Word(0)
                                    .Get();
    // A level without cells, whose width alone would send the board's loops
    // over two billion columns; the same words follow.
    const auto noCells = [](uint32_t width, uint32_t height) {
        // The product of the two is 0 either way, so the layers need no bytes and no length check
        // can refuse the file. That is why these rows expect a reason of their own.
        return CByteBuilder()
            .Word(0).Text("Rooms").Text("second").Word(2).Word(1)
            .Text("First").Word(7).Word(1).Text("Shader/board.sha")
            .Word(width).Word(height)
            .Word(0).Word(0).Word(0).Word(0)
            .Get();
    };
    // 350 bytes, of which the level takes 31 to 188. The row that cuts the file in half keeps 175,
    // which ends among the floats of the light. A width of 300 with 2 rows asks for 600 bytes a
    // layer, more than the whole file.
    const Bytes whole = FixtureBytes();
    const char* const cutShort = "ends before the data it announces (it is cut short or damaged)";
    // The level count is read as signed: 0x80000000 is negative and means no level, while
    // 0x7FFFFFFF is a huge count that runs out of data.
    struct Case {
        const char* name;
        Bytes bytes; // empty: a link to nothing stands at the file's place
        // The end of the log line, placed after "it ", so each reason starts with a verb.
        const char* why;
    } cases[] = {
        {"title longer than the file", FixtureBytes(Lie(&Fixture::titleLength, 0x7FFFFFF0)), cutShort},
        {"title length near 4 GiB", FixtureBytes(Lie(&Fixture::titleLength, 0xFFFFFFFF)), cutShort},
        {"no level", FixtureBytes(Lie(&Fixture::levelCount, 0)), "holds no level"},
        {"negative level count", FixtureBytes(Lie(&Fixture::levelCount, 0x80000000)), "holds no level"},
        {"more levels than the file holds", FixtureBytes(Lie(&Fixture::levelCount, 2)), cutShort},
        {"huge level count", FixtureBytes(Lie(&Fixture::levelCount, 0x7FFFFFFF)), cutShort},
        {"width x height overflows 32 bits", FixtureBytes(Lie(&Fixture::width, 0x10000, &Fixture::height)),
         cutShort},
        {"width x height wraps to no cells", wrappedLayers, cutShort},
        {"huge width and no rows", noCells(0x7FFFFFFF, 0), "has a level without cells"},
        {"no columns and huge height", noCells(0, 0x7FFFFFFF), "has a level without cells"},
        {"layers longer than the file", FixtureBytes(Lie(&Fixture::width, 300)), cutShort},
        {"more lights than the file holds", FixtureBytes(Lie(&Fixture::lightCount, 3)), cutShort},
        {"light name longer than the file", FixtureBytes(Lie(&Fixture::lightNameLength, 0x7FFFFFFF)), cutShort},
        {"more box types than the file holds", FixtureBytes(Lie(&Fixture::boxTypeCount, 9)), cutShort},
        {"more floor types than the file holds", FixtureBytes(Lie(&Fixture::floorTypeCount, 3)), cutShort},
        {"cut in its first level", Bytes(whole.begin(), whole.begin() + long(whole.size() / 2)), cutShort},
        {"does not open", {}, "does not open"},
    };
    m_folder.MakeFolder("Data/Collections");
    const std::string path = FullPath("Data/Collections/bad.col");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the row before left. symlink fails if the name is taken, and the link must
        // not stay in place for a row that writes a file.
        std::remove(path.c_str());
        // The folder lists the link by name, but opening it fails, so the scan meets a collection
        // it cannot open.
        if (c.bytes.empty())
            ASSERT_EQ(symlink("nothing-here.col", path.c_str()), 0);
        else
            m_folder.Write("Data/Collections/bad.col", c.bytes);
        EXPECT_EQ(LoadCollection(m_game->fileSystem, path.c_str()), nullptr);
        // A new log for each row, so that exactly one line is expected.
        kv::test::CFakeSystem system;
        ScanCollections(m_game->fileSystem, m_game->board, &system);
        EXPECT_EQ(m_game->board.collectionList.GetCount(), 0u);
        EXPECT_EQ(system.log, std::vector<std::string>{"The collection \"" + path +
                                                       "\" is left out of the level select: it " + c.why + "."});
    }
}

TEST_F(CollectionFiles, EveryTruncationOfAValidFileIsRefused)
{
    Fixture fixture;
    fixture.lightName = "lamp";
    const Bytes whole = FixtureBytes(fixture);
    // Starts at 0, the empty file, and stops one byte short of the whole. The light's name adds
    // cuts inside a text that the reader skips.
    for (size_t length = 0; length < whole.size(); ++length) {
        m_folder.Write("cut.col", Bytes(whole.begin(), whole.begin() + long(length)));
        EXPECT_EQ(LoadCollection(m_game->fileSystem, FullPath("cut.col").c_str()), nullptr) << "cut at " << length;
    }
    // The uncut file must load, which shows that the refusals above come from the cut and not from
    // the fixture.
    m_folder.Write("cut.col", whole);
    Collection* collection = LoadCollection(m_game->fileSystem, FullPath("cut.col").c_str());
    EXPECT_NE(collection, nullptr);
    FreeCollection(collection);
}

TEST_F(CollectionFiles, MissingFileGivesNullAndFreeingNullDoesNothing)
{
    EXPECT_EQ(LoadCollection(m_game->fileSystem, FullPath("none.col").c_str()), nullptr);
    // Other tests rely on this when they free the result of a load that may have failed.
    FreeCollection(nullptr);
}

TEST_F(CollectionFiles, ScanListsCollectionFilesInNameOrderWithTheirProgress)
{
    // No folder at all, then an empty one.
    ScanCollections(m_game->fileSystem, m_game->board);
    EXPECT_EQ(m_game->board.collectionList.GetCount(), 0u);
    m_folder.MakeFolder("Data/Collections");
    ScanCollections(m_game->fileSystem, m_game->board);
    EXPECT_EQ(m_game->board.collectionList.GetCount(), 0u);

    // A folder with the right ending must not be listed, and neither must notes.txt, whose content
    // is a valid collection. A.COL shows that the ending may be in capitals.
    m_folder.MakeFolder("Data/Collections/x.col");
    // Written in the order b, A, c, so the order expected below cannot come from the order of
    // creation.
    m_folder.Write("Data/Collections/b.col", WithTitle("Bravo"));
    m_folder.Write("Data/Collections/A.COL", WithTitle("Alpha"));
    m_folder.Write("Data/Collections/c.col", WithTitle("Charlie"));
    m_folder.Write("Data/Collections/notes.txt", WithTitle("Text"));
    m_folder.Write("Data/Collections/b.coi", CByteBuilder().Word(3).Get());
    // Two bytes are too few for a count, so this collection is listed with 0 unlocked levels.
    m_folder.Write("Data/Collections/c.coi", {9, 0});
    ScanCollections(m_game->fileSystem, m_game->board);
    EXPECT_EQ(ListedTitles(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    const uint32_t unlocked[] = {0, 3, 0}; // none, 3, shorter than 4 bytes
    // The counts follow the sorted list: A has no progress file, b has 3 stored and c has the
    // short file. The 3 is taken as stored, although the collection has one level.
    for (uint32_t i = 0; i < 3; ++i) {
        const CollectionEntry* entry = m_game->board.collectionList.At(i);
        EXPECT_EQ(entry->unlockedCount, unlocked[i]);
        EXPECT_EQ(entry->path[0], '/');
    }
    EXPECT_EQ(std::string(m_game->board.collectionList.At(1)->path),
              FullPath("Data/Collections/b.col"));

    // A second scan replaces the list.
    ScanCollections(m_game->fileSystem, m_game->board);
    EXPECT_EQ(m_game->board.collectionList.GetCount(), 3u);
}

// A collection not played yet has no progress file: that is no fault, and
// its scan logs nothing. Other opens of a missing file still say so.
TEST_F(CollectionFiles, ScanOfACollectionNotPlayedYetLogsNothing)
{
    m_folder.Write("Data/Collections/p.col", FixtureBytes());
    // Listens to the session's own log, where the file system reports, since the scan must be
    // silent there too.
    kv::test::SLogLines log(m_session->System());
    ScanCollections(m_game->fileSystem, m_game->board, m_session->System());
    ASSERT_EQ(m_game->board.collectionList.GetCount(), 1u);
    EXPECT_EQ(m_game->board.collectionList.At(0)->unlockedCount, 0u);
    EXPECT_EQ(log.lines, std::vector<std::string>{});

    // The counterpart: the same log does receive a line for a missing collection, so the empty log
    // above was not empty for want of listening.
    const std::string missing = FullPath("Data/Collections/q.col");
    EXPECT_EQ(LoadCollection(m_game->fileSystem, missing.c_str()), nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string>{"The file '" + missing + "' could not be found."});
}

// The progress file cannot be opened for writing (a folder stands in its
// place) or takes no byte (a full disk, in the fake file system): the level
// stays freed for this run, one line names the file and why, and a second
// save of the same level has nothing to write.
TEST_F(CollectionFiles, ProgressThatCannotBeWrittenIsKeptForTheRunWithOneLine)
{
    // The two rows fail at different steps, the first on opening and the second on writing, and
    // each has its own reason in the log.
    const struct {
        const char* name;
        const char* why;
        bool fullDisk;
    } cases[] = {
        {"a folder in its place", "cannot be written", false},
        {"a full disk", "could not be written whole", true},
    };
    m_folder.Write("Data/Collections/p.col", FixtureBytes());
    const std::string progress = FullPath("Data/Collections/p.coi");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kv::test::CFakeFileSystem fullDisk;
        // Only the progress file's path is full. It exists in the fake alone, so nothing appears
        // on the real disk in that row.
        fullDisk.full = {progress};
        if (!c.fullDisk)
            std::filesystem::create_directory(progress);
        // Only the save goes through the chosen file system; the scan reads the real folder in
        // both rows.
        IFileSystem* files = c.fullDisk ? &fullDisk : m_game->fileSystem.Get();
        ScanCollections(m_game->fileSystem, m_game->board);
        ASSERT_EQ(m_game->board.collectionList.GetCount(), 1u);
        m_game->board.collectionIndex = 0;
        // An index of 1 means one level is finished, so the count becomes 1. The log counts levels
        // from 1 and therefore speaks of level 2.
        m_game->board.levelIndex = 1;
        kv::test::CFakeSystem system;
        EXPECT_FALSE(SaveProgress(files, m_game->board, &system));
        // The list is raised even though the save failed, which keeps the level open for this run.
        EXPECT_EQ(m_game->board.collectionList.At(0)->unlockedCount, 1u);
        EXPECT_EQ(system.log, std::vector<std::string>{"The progress could not be saved: \"" + progress + "\" " +
                                                       c.why + "; level 2 stays open until the game ends."});
        // The list already holds 1, so there is nothing new to save: the call succeeds, and the
        // log stays at one line.
        EXPECT_TRUE(SaveProgress(files, m_game->board, &system));
        EXPECT_EQ(system.log.size(), 1u);
        // Removes the folder, so that the next row and the save after the loop find the name free.
        std::filesystem::remove_all(progress);
    }
    // A higher level is saved normally after the failures: 2 is above the 1 kept in the list, and
    // the file now gets the count.
    m_game->board.levelIndex = 2;
    kv::test::CFakeSystem system;
    EXPECT_TRUE(SaveProgress(m_game->fileSystem, m_game->board, &system));
    EXPECT_EQ(system.log, std::vector<std::string>{});
    EXPECT_EQ(m_folder.Read("Data/Collections/p.coi"), CByteBuilder().Word(2).Get());
}

// The progress file is written anew beside the old one and takes its name
// only once whole: a name that is a link (to a file of the player's, or to
// nothing) is not written through, and a full disk leaves the old count.
// Each save fails with its line and leaves every file as it was.
TEST_F(CollectionFiles, ProgressIsNeverWrittenThroughALinkNorLostOnAFullDisk)
{
    namespace fs = std::filesystem;
    const Bytes old = CByteBuilder().Word(1).Get();
    const struct {
        const char* name;
        const char* link; // what the progress file's name links to, or null for the old file itself
        // The stored count takes 4 bytes, so a limit of 2 stops the write partway, as a full disk
        // would.
        rlim_t sizeLimit; // 0: none
        const char* why;
    } cases[] = {
        {"a link to another file", "other.bin", 0, "cannot be written"},
        {"a link to nothing", "nothing.bin", 0, "cannot be written"},
        {"a full disk", nullptr, 2, "cannot be written"},
    };
    m_folder.Write("Data/Collections/p.col", FixtureBytes());
    const std::string progress = FullPath("Data/Collections/p.coi");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each row. The second word is there so that a write through the link
        // would show even if it replaced the content with a lone count.
        m_folder.Write("other.bin", CByteBuilder().Word(1).Word(0x11223344).Get());
        fs::remove(FullPath("nothing.bin"));
        // Removes the link itself, not the file it points to.
        fs::remove(progress);
        if (c.link)
            fs::create_symlink(FullPath(c.link), progress);
        else
            m_folder.Write("Data/Collections/p.coi", old);
        ScanCollections(m_game->fileSystem, m_game->board);
        ASSERT_EQ(m_game->board.collectionList.GetCount(), 1u);
        m_game->board.collectionIndex = 0;
        // Above the old count of 1, so the save has something to write and cannot succeed by doing
        // nothing.
        m_game->board.levelIndex = 2;
        kv::test::CFakeSystem system;
        bool saved = true;
        {
            // The limit applies to the whole process, so it is held for the save alone. The block
            // ends it before the next row writes its own files.
            kv::test::CFileSizeLimit limit(c.sizeLimit);
            ASSERT_TRUE(limit.Set());
            saved = SaveProgress(m_game->fileSystem, m_game->board, &system);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(system.log, std::vector<std::string>{"The progress could not be saved: \"" + progress + "\" " +
                                                       c.why + "; level 3 stays open until the game ends."});
        EXPECT_EQ(m_folder.Read("other.bin"), CByteBuilder().Word(1).Word(0x11223344).Get());
        EXPECT_FALSE(fs::exists(FullPath("nothing.bin")));
        if (c.link) {
            // The link must still be a link: replacing it with a regular file would also lose what
            // the player put there.
            EXPECT_TRUE(fs::is_symlink(progress));
        } else {
            EXPECT_EQ(m_folder.Read("Data/Collections/p.coi"), old);
        }
        // Lists the folder to see that the file written beside the old one is gone after a failed
        // save.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FullPath("Data/Collections")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"p.coi", "p.col"})) << "nothing left beside them";
    }
}

TEST_F(CollectionFiles, ProgressOnlyEverGoesUp)
{
    // All three rows start from a stored 3. Index 4 raises it, 3 equals it and 2 is below it; in
    // the last two both the list and the file keep 3.
    struct Case {
        uint32_t stored;
        uint32_t levelIndex;
        uint32_t unlocked;
        Bytes file;
    } cases[] = {
        {3, 4, 4, CByteBuilder().Word(4).Get()},
        {3, 3, 3, CByteBuilder().Word(3).Get()},
        {3, 2, 3, CByteBuilder().Word(3).Get()},
    };
    m_folder.MakeFolder("Data/Collections");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelIndex);
        // Both files are written before the scan, because the save compares with the count that
        // the scan put into the list.
        m_folder.Write("Data/Collections/p.col", FixtureBytes());
        m_folder.Write("Data/Collections/p.coi", CByteBuilder().Word(c.stored).Get());
        ScanCollections(m_game->fileSystem, m_game->board);
        ASSERT_EQ(m_game->board.collectionList.GetCount(), 1u);
        m_game->board.collectionIndex = 0;
        m_game->board.levelIndex = c.levelIndex;
        SaveProgress(m_game->fileSystem, m_game->board);
        EXPECT_EQ(m_game->board.collectionList.At(0)->unlockedCount, c.unlocked);
        EXPECT_EQ(m_folder.Read("Data/Collections/p.coi"), c.file);
    }
}

TEST_F(CollectionFiles, FirstProgressCreatesTheFileAndKeepsLongerContent)
{
    m_folder.MakeFolder("Data/Collections");
    m_folder.Write("Data/Collections/p.col", FixtureBytes());
    ScanCollections(m_game->fileSystem, m_game->board);
    // collectionIndex is not set here; the save goes to the first and only entry.
    m_game->board.levelIndex = 1;
    SaveProgress(m_game->fileSystem, m_game->board);
    EXPECT_EQ(m_folder.Read("Data/Collections/p.coi"), CByteBuilder().Word(1).Get());

    // Written over the start, without truncation.
    m_folder.Write("Data/Collections/p.coi", CByteBuilder().Word(1).Word(0xABCD).Get());
    m_game->board.levelIndex = 2;
    SaveProgress(m_game->fileSystem, m_game->board);
    // Only the first 4 bytes change from 1 to 2, and the word behind them stays. No new scan is
    // needed, as the list still holds 1 from the save before.
    EXPECT_EQ(m_folder.Read("Data/Collections/p.coi"), CByteBuilder().Word(2).Word(0xABCD).Get());
}

TEST_F(CollectionFiles, DamagedCollectionsAreRefusedOrLoadWhole)
{
    Fixture fixture;
    fixture.lightName = "lamp";
    // The sweep hands each damaged copy to the function, which reports whether it loaded. The
    // result is freed straight away, since TearDown counts the blocks over the whole sweep.
    const kv::test::SSweepReport report =
        kv::test::RunMutationSweep(FixtureBytes(fixture), {}, [&](const std::vector<uint8_t>& bytes) {
            m_folder.Write("sweep.col", bytes);
            Collection* collection = LoadCollection(m_game->fileSystem, FullPath("sweep.col").c_str());
            FreeCollection(collection);
            return collection != nullptr;
        });
    // front() is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}

TEST_F(CollectionFiles, DamagedProgressFilesNeverFreeMoreThanTheCollectionHolds)
{
    m_folder.MakeFolder("Data/Collections");
    m_folder.Write("Data/Collections/p.col", FixtureBytes());
    // Here the collection stays valid and only its progress file is damaged. The function reports
    // whether the scan still lists the one collection, so a bad count is not a reason to leave it
    // out.
    const kv::test::SSweepReport report = kv::test::RunMutationSweep(
        CByteBuilder().Word(2).Word(0xABCD).Get(), {}, [&](const std::vector<uint8_t>& bytes) {
            m_folder.Write("Data/Collections/p.coi", bytes);
            ScanCollections(m_game->fileSystem, m_game->board);
            const bool listed = m_game->board.collectionList.GetCount() == 1;
            // Empties the list after each copy, so the next scan starts without entries from the
            // one before.
            FreeCollectionList(m_game->board);
            return listed;
        });
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}
