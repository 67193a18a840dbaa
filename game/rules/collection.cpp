#include "game/rules/collection.h"

#include <cstring>
#include <string>
#include <vector>

#include "game/rules/byte_order.h"
#include "game/state/game.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IShader.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/Ref.h"
#include "platform/files/files.h"

namespace kv::game {

namespace {

// What the scan's log line says of a file it leaves out.
constexpr const char* ENDS_EARLY = "ends before the data it announces (it is cut short or damaged)";
constexpr const char* NO_CELLS = "has a level without cells";
constexpr const char* NO_LEVEL = "holds no level";
constexpr const char* DOES_NOT_OPEN = "does not open";

constexpr uint32_t NO_LIGHT_AMBIENT = 0xFF888888;
constexpr uint32_t LIGHT_WORDS = sizeof(SLight) / 4;

IMemory* Memory()
{
    return kv::ModuleMemory();
}

// Reads the fields of a collection file. Every field is measured against
// what the stream still holds, so a lying count or length stops the reader
// instead of sending it past the end; after the first failure every read
// gives zero.
class CFieldReader {
public:
    explicit CFieldReader(IStream* stream) : m_stream(stream)
    {
        const int32_t size = stream->GetSize();
        const int32_t position = stream->Seek(0, STREAM_SEEK_CURRENT);
        m_ok = size >= 0 && position >= 0 && position <= size;
        m_remaining = m_ok ? uint32_t(size - position) : 0;
        if (!m_ok)
            m_refusal = ENDS_EARLY;
    }

    bool Ok() const { return m_ok; }
    // Why the reader failed first; null while it has not.
    const char* Refusal() const { return m_refusal; }

    bool Bytes(void* out, uint64_t count)
    {
        if (!Take(count))
            return false;
        if (count && m_stream->Read(out, int32_t(count)) != int32_t(count))
            Fail(ENDS_EARLY);
        return m_ok;
    }

    uint32_t Word()
    {
        uint8_t bytes[4] = {};
        return Bytes(bytes, 4) ? LoadLE32(bytes) : 0;
    }

    uint8_t Byte()
    {
        uint8_t value = 0;
        return Bytes(&value, 1) ? value : 0;
    }

    float Float() { return FloatFromBits(Word()); }

    void Floats(float* out, int count)
    {
        for (int i = 0; i < count; ++i)
            out[i] = Float();
    }

    // A length-prefixed text as a NUL-terminated IMemory block; null once
    // the reader has failed.
    char* Text()
    {
        const uint32_t length = Word();
        if (!Holds(length))
            return nullptr;
        auto* text = static_cast<char*>(Memory()->Alloc(length + 1));
        memset(text, 0, length + 1);
        if (!Bytes(text, length)) {
            Memory()->Free(text);
            return nullptr;
        }
        return text;
    }

    void Skip(uint32_t count)
    {
        if (Take(count) && count && m_stream->Seek(int32_t(count), STREAM_SEEK_CURRENT) < 0)
            Fail(ENDS_EARLY);
    }

    void Fail(const char* why)
    {
        if (m_ok)
            m_refusal = why;
        m_ok = false;
    }

    // True when the file still holds count bytes; a reader told of more
    // than that has failed.
    bool Holds(uint64_t count)
    {
        if (count > m_remaining)
            Fail(ENDS_EARLY);
        return m_ok;
    }

    bool Take(uint64_t count)
    {
        if (!Holds(count))
            return false;
        m_remaining -= uint32_t(count);
        return true;
    }

    // A signed record count; 0 or less means none. A count that the rest of
    // the file cannot hold at minimum bytes per record fails at once.
    uint32_t Count(uint32_t minimumRecordBytes)
    {
        const int32_t count = int32_t(Word());
        if (count <= 0)
            return 0;
        return Holds(uint64_t(count) * minimumRecordBytes) ? uint32_t(count) : 0;
    }

private:
    CBorrowed<IStream> m_stream; // the caller's, for the reader's life
    uint32_t m_remaining = 0;
    bool m_ok = false;
    const char* m_refusal = nullptr;
};

class CFieldWriter {
public:
    explicit CFieldWriter(IStream* stream) : m_stream(stream) {}

    bool Ok() const { return m_ok; }

    // A field longer than one stream write takes (the layers of a level whose
    // cells pass 31 bits) fails the file: written cut short, it would not read back.
    void Bytes(const void* data, uint64_t count)
    {
        if (count > uint64_t(INT32_MAX))
            m_ok = false;
        if (m_ok && count && m_stream->Write(data, int32_t(count)) != int32_t(count))
            m_ok = false;
    }

    void Word(uint32_t value)
    {
        uint8_t bytes[4];
        StoreLE32(bytes, value);
        Bytes(bytes, 4);
    }

    void Byte(uint8_t value) { Bytes(&value, 1); }

    void Floats(const float* values, int count)
    {
        for (int i = 0; i < count; ++i)
            Word(BitsFromFloat(values[i]));
    }

    void Text(const char* text)
    {
        const uint32_t length = text ? uint32_t(strlen(text)) : 0;
        Word(length);
        Bytes(text, length);
    }

private:
    CBorrowed<IStream> m_stream; // the caller's, for the writer's life
    bool m_ok = true;
};

// Smallest sizes of the records, used to refuse counts the file cannot hold.
constexpr uint32_t MIN_LEVEL_BYTES = 7 * 4;
constexpr uint32_t MIN_LIGHT_BYTES = 4 + sizeof(SLight);
constexpr uint32_t MIN_WALL_TYPE_BYTES = 1 + 4 + 8 * 4;
constexpr uint32_t MIN_FLOOR_TYPE_BYTES = 2 + 4 + 4 * 4;

void ReadLight(CFieldReader& reader, SLight* light)
{
    uint32_t words[LIGHT_WORDS] = {};
    for (uint32_t& word : words)
        word = reader.Word();
    memcpy(light, words, sizeof(SLight));
}

void ReadLevel(CFieldReader& reader, Level* level)
{
    level->name = reader.Text();
    level->spare = reader.Word();
    level->goalCount = reader.Word();
    level->shaderFile = reader.Text();
    level->width = reader.Word();
    level->height = reader.Word();
    // A size past 32 bits fails the reader as well, or a level without
    // layers would pass when the words after it happen to read as no records.
    const uint64_t cells = uint64_t(level->width) * level->height;
    if (!reader.Holds(cells > UINT32_MAX ? UINT64_MAX : cells * 2))
        return;
    // A level without cells has nowhere to stand, and one side alone could
    // still send the board's loops over billions of cells that do not exist.
    if (cells == 0) {
        reader.Fail(NO_CELLS);
        return;
    }
    level->tiles = static_cast<uint8_t*>(Memory()->Alloc(uint32_t(cells)));
    level->objects = static_cast<uint8_t*>(Memory()->Alloc(uint32_t(cells)));
    reader.Bytes(level->tiles, cells);
    reader.Bytes(level->objects, cells);
    const uint32_t lightCount = reader.Count(MIN_LIGHT_BYTES);
    for (uint32_t i = 0; i < lightCount && reader.Ok(); ++i) {
        // Names are not kept, whatever their length.
        reader.Skip(reader.Word());
        SLight* light = NewLight();
        level->lights.Add(light);
        ReadLight(reader, light);
    }
    level->ambient = AmbientColour(*level);
}

void ReadWallTypes(CFieldReader& reader, kv::CArrayOf<WallType*>& table)
{
    const uint32_t count = reader.Count(MIN_WALL_TYPE_BYTES);
    for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
        WallType* type = NewWallType();
        table.Add(type);
        type->character = reader.Byte();
        type->textureFile = reader.Text();
        reader.Floats(type->sideUv, 4);
        reader.Floats(type->topUv, 4);
    }
}

void ReadFloorTypes(CFieldReader& reader, kv::CArrayOf<FloorType*>& table)
{
    const uint32_t count = reader.Count(MIN_FLOOR_TYPE_BYTES);
    for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
        FloorType* type = NewFloorType();
        table.Add(type);
        type->character = reader.Byte();
        type->goal = reader.Byte();
        type->textureFile = reader.Text();
        reader.Floats(type->uv, 4);
    }
}

void WriteWallTypes(CFieldWriter& writer, const kv::CArrayOf<WallType*>& table)
{
    writer.Word(table.GetCount());
    for (uint32_t i = 0; i < table.GetCount(); ++i) {
        const WallType* type = table.At(i);
        writer.Byte(type->character);
        writer.Text(type->textureFile);
        writer.Floats(type->sideUv, 4);
        writer.Floats(type->topUv, 4);
    }
}

template <class Record>
void FreeRecords(kv::CArrayOf<Record*>& table)
{
    for (uint32_t i = 0; i < table.GetCount(); ++i) {
        Record* record = table.At(i);
        FreeText(record->textureFile);
        Memory()->Free(record);
    }
    table.Clear();
}

IStream* OpenForReading(IFileSystem* fileSystem, const char* path)
{
    return fileSystem->OpenFile(path, OPEN_READ, 0, CACHE_BYPASS);
}

std::string ProgressPath(const char* collectionPath)
{
    std::string path = collectionPath;
    if (!path.empty())
        path.back() = 'i';
    return path;
}

uint32_t ReadProgress(IFileSystem* fileSystem, const char* collectionPath)
{
    // A collection not played yet has no progress file, which is no fault:
    // asked first, its absence leaves no "could not be found" line in the
    // log of every first start.
    const std::string path = ProgressPath(collectionPath);
    if (!kv::files::Exists(path.c_str()))
        return 0;
    const CRef<IStream> stream(OpenForReading(fileSystem, path.c_str()));
    if (!stream)
        return 0;
    // A file shorter than the count reads as no progress.
    uint8_t bytes[4] = {};
    return stream->Read(bytes, 4) == 4 ? LoadLE32(bytes) : 0;
}

} // namespace

char* CopyText(const char* text)
{
    const size_t length = strlen(text);
    auto* copy = static_cast<char*>(Memory()->Alloc(uint32_t(length + 1)));
    memcpy(copy, text, length + 1);
    return copy;
}

void FreeText(char* text)
{
    if (text)
        Memory()->Free(text);
}

FloorType* NewFloorType()
{
    auto* type = static_cast<FloorType*>(Memory()->Alloc(sizeof(FloorType)));
    *type = {};
    return type;
}

WallType* NewWallType()
{
    auto* type = static_cast<WallType*>(Memory()->Alloc(sizeof(WallType)));
    *type = {};
    return type;
}

SLight* NewLight()
{
    auto* light = static_cast<SLight*>(Memory()->Alloc(sizeof(SLight)));
    *light = {};
    return light;
}

uint32_t AmbientColour(const Level& level)
{
    if (level.lights.GetCount() == 0)
        return NO_LIGHT_AMBIENT;
    const SLight* first = level.lights.At(0);
    // Truncated, not rounded, as the levels' ambient colours were made. The
    // light comes from a file, so a channel outside 0..1 (or NaN) is held to
    // the byte's range before the conversion instead of being undefined.
    const auto channel = [](float component) {
        const float scaled = component * 255.0f;
        if (!(scaled > 0.0f))
            return 0u;
        return scaled >= 255.0f ? 255u : uint32_t(scaled);
    };
    return 0xFF000000u | channel(first->ambient[0]) << 16 | channel(first->ambient[1]) << 8 |
           channel(first->ambient[2]);
}

void FreeLevel(Level* level)
{
    for (uint32_t i = 0; i < level->lights.GetCount(); ++i)
        Memory()->Free(level->lights.At(i));
    level->lights.Clear();
    FreeText(level->shaderFile);
    FreeText(level->name);
    if (level->tiles)
        Memory()->Free(level->tiles);
    if (level->objects)
        Memory()->Free(level->objects);
    delete level;
}

Collection* ReadCollection(IStream* stream, const char** refusal)
{
    CFieldReader reader(stream);
    auto* collection = new Collection;
    reader.Word(); // reserved
    collection->title = reader.Text();
    collection->secondText = reader.Text();
    collection->difficulty = reader.Word();
    const uint32_t levelCount = reader.Count(MIN_LEVEL_BYTES);
    // A collection without a level cannot be played; the level-select
    // screen treats it like a file that does not open.
    if (levelCount == 0)
        reader.Fail(NO_LEVEL);
    for (uint32_t i = 0; i < levelCount && reader.Ok(); ++i) {
        auto* level = new Level;
        collection->levels.Add(level);
        ReadLevel(reader, level);
    }
    ReadWallTypes(reader, collection->boxTypes);
    ReadWallTypes(reader, collection->wallTypes);
    ReadFloorTypes(reader, collection->floorTypes);
    if (!reader.Ok()) {
        if (refusal)
            *refusal = reader.Refusal();
        FreeCollection(collection);
        return nullptr;
    }
    return collection;
}

bool WriteCollection(IStream* stream, const Collection* collection)
{
    CFieldWriter writer(stream);
    writer.Word(0);
    writer.Text(collection->title);
    writer.Text(collection->secondText);
    writer.Word(collection->difficulty);
    writer.Word(collection->levels.GetCount());
    for (uint32_t i = 0; i < collection->levels.GetCount(); ++i) {
        const Level* level = collection->GetLevel(i);
        writer.Text(level->name);
        writer.Word(level->spare);
        writer.Word(level->goalCount);
        writer.Text(level->shaderFile);
        writer.Word(level->width);
        writer.Word(level->height);
        const uint64_t cells = uint64_t(level->width) * level->height;
        writer.Bytes(level->tiles, cells);
        writer.Bytes(level->objects, cells);
        writer.Word(level->lights.GetCount());
        for (uint32_t l = 0; l < level->lights.GetCount(); ++l) {
            uint32_t words[LIGHT_WORDS];
            memcpy(words, level->lights.At(l), sizeof(SLight));
            writer.Word(0); // lights are stored without names
            for (uint32_t word : words)
                writer.Word(word);
        }
    }
    WriteWallTypes(writer, collection->boxTypes);
    WriteWallTypes(writer, collection->wallTypes);
    writer.Word(collection->floorTypes.GetCount());
    for (uint32_t i = 0; i < collection->floorTypes.GetCount(); ++i) {
        const FloorType* type = collection->GetFloorType(i);
        writer.Byte(type->character);
        writer.Byte(type->goal);
        writer.Text(type->textureFile);
        writer.Floats(type->uv, 4);
    }
    return writer.Ok();
}

Collection* LoadCollection(IFileSystem* fileSystem, const char* path, const char** refusal)
{
    const CRef<IStream> stream(OpenForReading(fileSystem, path));
    if (!stream && refusal)
        *refusal = DOES_NOT_OPEN;
    return stream ? ReadCollection(stream.Get(), refusal) : nullptr;
}

void FreeCollection(Collection* collection)
{
    if (!collection)
        return;
    FreeText(collection->title);
    FreeText(collection->secondText);
    FreeRecords<FloorType>(collection->floorTypes);
    FreeRecords<WallType>(collection->wallTypes);
    FreeRecords<BoxType>(collection->boxTypes);
    for (uint32_t i = 0; i < collection->levels.GetCount(); ++i)
        FreeLevel(collection->GetLevel(i));
    collection->levels.Clear();
    delete collection;
}

void ScanCollections(IFileSystem* fileSystem, SBoardState& board, ISystem* system)
{
    FreeCollectionList(board);
    const std::string folder = COLLECTION_FOLDER;
    std::vector<kv::files::FolderEntry> entries;
    kv::files::ListFolder(folder.c_str(), "*.col", entries);
    for (const kv::files::FolderEntry& entry : entries) {
        if (entry.isFolder)
            continue;
        std::string path = kv::files::FullPath((folder + entry.name).c_str());
        fileSystem->NormalizePath(path.data());
        // The whole file is read so that a file the level-select screen
        // could not load is not offered.
        const char* refusal = nullptr;
        Collection* collection = LoadCollection(fileSystem, path.c_str(), &refusal);
        if (!collection) {
            // Without this line a level maker's file that is missing from
            // the level select gives no hint why.
            if (system)
                system->Log("The collection \"%s\" is left out of the level select: it %s.", path.c_str(),
                            refusal);
            continue;
        }
        auto* listed = static_cast<CollectionEntry*>(Memory()->Alloc(sizeof(CollectionEntry)));
        listed->path = CopyText(path.c_str());
        listed->title = collection->title;
        collection->title = nullptr;
        FreeCollection(collection);
        listed->unlockedCount = ReadProgress(fileSystem, listed->path);
        board.collectionList.Add(listed);
    }
}

void FreeCollectionList(SBoardState& board)
{
    for (uint32_t i = 0; i < board.collectionList.GetCount(); ++i) {
        auto* entry = board.collectionList.At(i);
        FreeText(entry->path);
        FreeText(entry->title);
        Memory()->Free(entry);
    }
    board.collectionList.Clear();
}

bool SaveProgress(IFileSystem* fileSystem, SBoardState& board, ISystem* system)
{
    if (board.collectionIndex >= board.collectionList.GetCount())
        return true;
    auto* entry = board.collectionList.At(board.collectionIndex);
    if (entry->unlockedCount >= board.levelIndex)
        return true;
    entry->unlockedCount = board.levelIndex;
    const std::string path = ProgressPath(entry->path);
    const CRef<IStream> stream(fileSystem->OpenFile(path.c_str(), OPEN_WRITE | OPEN_CREATE, 0, CACHE_BYPASS));
    // Written over the start of the file, without truncating it.
    uint8_t bytes[4];
    StoreLE32(bytes, entry->unlockedCount);
    const char* failure = !stream                          ? "cannot be written"
                          : stream->Write(bytes, 4) != 4 ? "could not be written whole"
                                                         : nullptr;
    if (!failure)
        return true;
    // The count raised above frees the level for this run; the line says
    // that the next start will not know it.
    if (system)
        system->Log("The progress could not be saved: \"%s\" %s; level %u stays open until the game ends.",
                    path.c_str(), failure, unsigned(board.levelIndex + 1));
    return false;
}

} // namespace kv::game
