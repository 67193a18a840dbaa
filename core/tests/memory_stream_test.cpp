#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/memory_stream.h"
#include "core/stream.h"
#include "core/testing/mutation_sweep.h"
#include "kv/IStream.h"
#include "kv/Types.h"

using kv::core::CMemoryStream;

namespace {

class MemoryStreamTest : public ::testing::Test {
protected:
    void SetUp() override { liveBlocks = memory.GetLiveBlocks(); }
    void TearDown() override { EXPECT_EQ(memory.GetLiveBlocks(), liveBlocks); }

    IStream* Make(uint32_t size, int32_t growStep, const char* name = "mem")
    {
        IStream* stream = memory.CreateMemoryStream(size, growStep, name);
        EXPECT_NE(stream, nullptr);
        return stream;
    }
    static uint32_t Capacity(IStream* stream) { return static_cast<CMemoryStream*>(stream)->GetCapacity(); }

    kv::core::CMemory& memory = kv::core::StaticMemory();
    int32_t liveBlocks = 0;
};

} // namespace

TEST_F(MemoryStreamTest, NamesAreNeverNull)
{
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        IStream* stream = Make(0, -1, name);
        EXPECT_STREQ(stream->GetName(), "");
        EXPECT_STREQ(stream->GetPath(), "");
        stream->Release();
    }
    IStream* named = Make(0, -1, "table.bin");
    EXPECT_STREQ(named->GetName(), "table.bin");
    EXPECT_EQ(named->QueryInterface(0), named);
    EXPECT_EQ(named->QueryInterface(kv::FourCC("ISTR")), nullptr);
    EXPECT_EQ(named->Release(), 0);
}

TEST_F(MemoryStreamTest, GrowthFollowsTheGrowStep)
{
    struct Case {
        uint32_t initialSize;
        int32_t growStep;
        int32_t writeCount;
        int32_t written;
        uint32_t capacity;
        int32_t size;
    };
    const Case cases[] = {
        {0, 16, 5, 5, 16, 5},   {0, 16, 17, 17, 32, 17}, {0, -1, 7, 7, 7, 7},
        {8, 0, 12, 8, 8, 8},    {8, 0, 3, 3, 8, 8},      {0, 0, 4, 0, 0, 0},
        {4, 10, 11, 11, 20, 11},
    };
    const std::vector<uint8_t> bytes(64, 0x5a);
    for (const Case& c : cases) {
        IStream* stream = Make(c.initialSize, c.growStep);
        EXPECT_EQ(stream->GetSize(), int32_t(c.initialSize));
        EXPECT_EQ(stream->Write(bytes.data(), c.writeCount), c.written) << c.growStep << " " << c.writeCount;
        EXPECT_EQ(Capacity(stream), c.capacity) << c.growStep << " " << c.writeCount;
        EXPECT_EQ(stream->GetSize(), c.size) << c.growStep << " " << c.writeCount;
        EXPECT_EQ(stream->Seek(0, STREAM_SEEK_CURRENT), c.written);
        stream->Release();
    }

    IStream* stream = Make(0, 16);
    stream->Write(bytes.data(), 5);
    stream->Write(bytes.data(), 3);
    EXPECT_EQ(Capacity(stream), 16u);
    EXPECT_EQ(stream->GetSize(), 8);
    stream->Release();
}

TEST_F(MemoryStreamTest, WritesInPiecesMoveTheBlockALogarithmicNumberOfTimes)
{
    // Each grown block copies the bytes written so far: growing by a fixed
    // step makes writing n bytes cost n^2 / step bytes copied.
    struct Case {
        int32_t growStep;
        int32_t pieceSize;
        uint32_t blocks; // blocks taken for 1 MiB
        uint32_t capacity;
    };
    const Case cases[] = {
        {4096, 64, 9, 1u << 20},          // 4 KiB, 8 KiB, ... 1 MiB
        {4096, 1 << 20, 1, 1u << 20},     // one write takes the size needed
        {-1, 64, 15, 1u << 20},           // 64 bytes, 128, ... 1 MiB
        {1, 64, 15, 1u << 20},
        {1000, 64, 12, 2048000},          // 1000, 2000, ... 2,048,000
        {65536, 100000, 4, 1u << 20},     // 131,072 for the first piece, then doubled
    };
    constexpr int32_t TOTAL = 1 << 20;
    std::vector<uint8_t> piece(TOTAL);
    for (const Case& c : cases) {
        IStream* stream = Make(0, c.growStep);
        const uint32_t allocations = memory.GetAllocationCount();
        int32_t written = 0;
        for (uint8_t mark = 0; written < TOTAL; ++mark) {
            const int32_t count = std::min(c.pieceSize, TOTAL - written);
            piece[0] = mark;
            ASSERT_EQ(stream->Write(piece.data(), count), count) << c.growStep << " " << written;
            written += count;
        }
        EXPECT_EQ(memory.GetAllocationCount() - allocations, c.blocks) << c.growStep << " " << c.pieceSize;
        EXPECT_EQ(Capacity(stream), c.capacity) << c.growStep << " " << c.pieceSize;
        EXPECT_EQ(stream->GetSize(), TOTAL);
        // Every piece kept its place through the moves.
        const auto* content = static_cast<const uint8_t*>(stream->GetContent());
        uint8_t mark = 0;
        for (int32_t at = 0; at < TOTAL; at += c.pieceSize, ++mark)
            ASSERT_EQ(content[at], mark) << c.growStep << " " << at;
        stream->Release();
    }
}

namespace {

// A memory manager that hands out one block, never touched, and refuses
// every later one, recording each size asked: a stream's growth near 2 GiB
// is seen without the memory.
class CSizeRecordingMemory final : public IMemory {
public:
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    void* Alloc(uint32_t size) override
    {
        asked.push_back(size);
        return asked.size() == 1 ? &m_first : nullptr;
    }
    void* AllocDebug(uint32_t size, const char*, int32_t) override { return Alloc(size); }
    void* Realloc(void*, uint32_t) override { return nullptr; }
    void FreeRef(void** reference) override { *reference = nullptr; }
    void Free(void*) override {}
    IStream* CreateMemoryStream(uint32_t, int32_t, const char*) override { return nullptr; }
    void* ReallocDebug(void*, uint32_t, const char*, int32_t) override { return nullptr; }
    uint32_t GetUsedMemory() override { return 0; }

    std::vector<uint32_t> asked;

private:
    // Stands for the first block: the stream only sizes itself over it.
    uint8_t m_first = 0;
};

} // namespace

// Sizes and positions travel as 32-bit signed values: a block whose doubled
// capacity would pass INT32_MAX takes the largest whole number of steps up to
// it instead.
TEST_F(MemoryStreamTest, DoublingPastTheLargestSizeAsksForTheLargestBlock)
{
    struct Case {
        uint32_t capacity; // the first block
        int32_t growStep;
        uint32_t asked;    // the grown block, or 0 for none asked
    };
    const Case cases[] = {
        {0x40000000u, -1, 0x7fffffffu},   // doubled: 2^31, one past the largest
        {0x50000000u, 1, 0x7fffffffu},
        {0x50000000u, 4096, 0x7ffff000u}, // the largest whole number of steps
        {0x60000000u, 1000, 2147483000u},
        {0x3fffffffu, -1, 0x7ffffffeu},   // doubled: still a size
        {0x7ffffffeu, -1, 0x7fffffffu},   // one byte more is the largest
        {0x7ffff000u, 4096, 0},           // a step more is past it: nothing is asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " step " << c.growStep);
        CSizeRecordingMemory allocator;
        IStream* stream = new CMemoryStream(&allocator, c.capacity, c.growStep, "large");
        ASSERT_EQ(Capacity(stream), c.capacity);
        // One byte past the end: the block must grow.
        const int32_t position = stream->Seek(1, STREAM_SEEK_END);
        ASSERT_EQ(allocator.asked.size(), c.asked ? 2u : 1u);
        if (c.asked) {
            EXPECT_EQ(allocator.asked[1], c.asked);
        }
        // The grown block was refused: the stream stays in the block it has.
        EXPECT_EQ(position, int32_t(c.capacity));
        EXPECT_EQ(Capacity(stream), c.capacity);
        stream->Release();
    }
}

TEST_F(MemoryStreamTest, SeekRefusesPositionsBeforeTheStart)
{
    IStream* stream = Make(0, -1);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    stream->Write(bytes, 2);
    struct Case {
        int32_t offset;
        int32_t origin;
        int32_t result;
    };
    // Each case starts at position 2 of a 2-byte stream.
    const Case cases[] = {{-1, STREAM_SEEK_BEGIN, -1}, {-4, STREAM_SEEK_CURRENT, -1}, {-1, STREAM_SEEK_CURRENT, 1},
                          {-2, STREAM_SEEK_END, 0},    {0, 3, -1},                    {1, STREAM_SEEK_BEGIN, 1}};
    for (const Case& c : cases) {
        stream->Seek(2, STREAM_SEEK_BEGIN);
        EXPECT_EQ(stream->Seek(c.offset, c.origin), c.result) << c.offset << " " << c.origin;
        if (c.result == -1) {
            EXPECT_EQ(stream->Seek(0, STREAM_SEEK_CURRENT), 2);
        }
    }
    // A seek past the capacity grows the stream to the position.
    EXPECT_EQ(stream->Seek(10, STREAM_SEEK_BEGIN), 10);
    EXPECT_EQ(stream->GetSize(), 10);
    stream->Release();

    IStream* fixed = Make(4, 0);
    EXPECT_EQ(fixed->Seek(9, STREAM_SEEK_BEGIN), 4);
    EXPECT_EQ(fixed->GetSize(), 4);
    fixed->Release();
}

TEST_F(MemoryStreamTest, ReadsStopAtTheSize)
{
    IStream* stream = Make(0, -1);
    stream->Write("abcdef", 6);
    char out[8] = {};
    EXPECT_EQ(stream->Read(out, 4), 0) << "position is at the end";
    stream->Seek(4, STREAM_SEEK_BEGIN);
    EXPECT_EQ(stream->Read(out, 8), 2);
    EXPECT_STREQ(out, "ef");
    EXPECT_EQ(stream->Read(out, 0), -1);
    EXPECT_EQ(stream->Read(nullptr, 1), -1);
    EXPECT_EQ(stream->Write(nullptr, 1), -1);
    EXPECT_EQ(stream->Write(out, 0), 0);
    EXPECT_EQ(stream->SetSize(3), 3);
    EXPECT_EQ(stream->Seek(0, STREAM_SEEK_CURRENT), 6) << "SetSize leaves the position";
    stream->Release();
}

TEST_F(MemoryStreamTest, CopyToPastTheSizeCopiesNothing)
{
    IStream* source = Make(0, -1);
    IStream* target = Make(0, -1);
    source->Write("0123456789", 10);
    source->Seek(4, STREAM_SEEK_BEGIN);
    EXPECT_EQ(source->CopyTo(target, 3), 3);
    EXPECT_EQ(source->Seek(0, STREAM_SEEK_CURRENT), 7);
    EXPECT_EQ(source->CopyTo(target, 100), 3);
    EXPECT_EQ(std::string(static_cast<const char*>(target->GetContent()), 6), "456789");

    // Within the capacity, a seek may leave the position past the size.
    source->SetSize(2);
    source->Seek(8, STREAM_SEEK_BEGIN);
    EXPECT_EQ(source->CopyTo(target, 100), 0);
    EXPECT_EQ(target->GetSize(), 6);
    EXPECT_EQ(source->CopyTo(target, 0), -1);
    EXPECT_EQ(source->CopyTo(nullptr, 1), -1);
    source->Release();
    target->Release();
}

TEST_F(MemoryStreamTest, CloneThatGrowsKeepsItsSourceValid)
{
    IStream* source = Make(4, 4, "shared");
    source->Write("abcd", 4);
    IStream* clone = source->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "shared");
    EXPECT_EQ(clone->Seek(0, STREAM_SEEK_CURRENT), 4) << "starts at the source's position";

    // The clone's growth moves the buffer; the source must see the new one.
    EXPECT_EQ(clone->Write("efghijkl", 8), 8);
    EXPECT_EQ(source->GetSize(), 12);
    EXPECT_EQ(source->GetContent(), clone->GetContent());
    char out[13] = {};
    source->Seek(0, STREAM_SEEK_BEGIN);
    EXPECT_EQ(source->Read(out, 12), 12);
    EXPECT_STREQ(out, "abcdefghijkl");

    // And the other way round, through a clone of the clone.
    IStream* second = clone->Clone();
    source->Seek(0, STREAM_SEEK_END);
    source->Write("mnopqrstuvwx", 12);
    EXPECT_EQ(second->GetSize(), 24);
    EXPECT_EQ(second->GetContent(), source->GetContent());
    EXPECT_EQ(memcmp(second->GetContent(), "abcdefghijklmnopqrstuvwx", 24), 0);

    EXPECT_EQ(source->Release(), 1) << "the clone holds its source";
    EXPECT_EQ(clone->Release(), 1);
    EXPECT_EQ(second->Release(), 0);
}

TEST_F(MemoryStreamTest, StringsRoundTrip)
{
    IStream* stream = Make(0, 32);
    const char* texts[] = {"", "a", "abc", "a longer text with spaces"};
    for (const char* text : texts)
        EXPECT_EQ(stream->WriteString(text), int32_t(strlen(text)));
    EXPECT_EQ(stream->WriteWString(u"wide"), 4);
    EXPECT_EQ(stream->WriteInt(-7), 4);
    EXPECT_EQ(stream->WriteFloat(1.5f), 4);
    EXPECT_EQ(stream->WriteDouble(-2.25), 8);
    EXPECT_EQ(stream->WriteShort(-3), 2);
    EXPECT_EQ(stream->WriteByte(200), 1);

    stream->Seek(0, STREAM_SEEK_BEGIN);
    for (const char* text : texts) {
        char* read = reinterpret_cast<char*>(1);
        EXPECT_EQ(stream->ReadString(&read), int32_t(strlen(text)));
        if (*text) {
            ASSERT_NE(read, nullptr);
            EXPECT_STREQ(read, text);
        } else {
            // A memory stream refuses a read of 0 bytes: no text at all.
            EXPECT_EQ(read, nullptr);
        }
        memory.Free(read);
    }
    char16_t* wide = nullptr;
    EXPECT_EQ(stream->ReadWString(&wide), 4);
    EXPECT_EQ(std::u16string(wide), u"wide");
    memory.Free(wide);
    int32_t i = 0;
    float f = 0;
    double d = 0;
    int16_t s = 0;
    uint8_t b = 0;
    EXPECT_EQ(stream->ReadInt(&i), 4);
    EXPECT_EQ(stream->ReadFloat(&f), 4);
    EXPECT_EQ(stream->ReadDouble(&d), 8);
    EXPECT_EQ(stream->ReadShort(&s), 2);
    EXPECT_EQ(stream->ReadByte(&b), 1);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.25);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(b, 200);
    EXPECT_EQ(stream->ReadInt(&i), 0);
    stream->Release();
}

TEST_F(MemoryStreamTest, HostileStringLengthsAreRefusedWithoutAllocating)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool wide;
    };
    const auto prefix = [](int32_t length, std::vector<uint8_t> tail) {
        std::vector<uint8_t> bytes(4);
        memcpy(bytes.data(), &length, 4);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const Case cases[] = {
        {"two bytes only", {3, 0}, false},
        {"length beyond the rest", prefix(5, {'a', 'b', 'c'}), false},
        {"huge length", prefix(0x7fffffff, {'a'}), false},
        {"negative length", prefix(-1, {'a', 'b'}), false},
        {"wide length counts characters", prefix(2, {'a', 0, 'b'}), true},
        {"wide length that overflows bytes", prefix(0x40000000, {'a', 0}), true},
    };
    for (const Case& c : cases) {
        IStream* stream = Make(0, -1);
        stream->Write(c.bytes.data(), int32_t(c.bytes.size()));
        stream->Seek(0, STREAM_SEEK_BEGIN);
        const int32_t blocks = memory.GetLiveBlocks();
        const uint32_t allocations = memory.GetAllocationCount();
        void* out = reinterpret_cast<void*>(1);
        const int32_t result = c.wide ? stream->ReadWString(reinterpret_cast<char16_t**>(&out))
                                      : stream->ReadString(reinterpret_cast<char**>(&out));
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(memory.GetLiveBlocks(), blocks) << c.what;
        EXPECT_EQ(memory.GetAllocationCount(), allocations) << c.what;
        stream->Release();
    }

    IStream* stream = Make(0, -1);
    stream->Write("\3\0\0\0abc", 7);
    stream->Seek(0, STREAM_SEEK_BEGIN);
    char* text = nullptr;
    EXPECT_EQ(stream->ReadString(&text), 3);
    EXPECT_STREQ(text, "abc");
    memory.Free(text);
    EXPECT_EQ(stream->ReadString(nullptr), 0);
    stream->Release();
}

namespace {

// A stream that claims more than it delivers, as a network stream or a file
// cut while it is read may.
class CShortStream final : public kv::core::CStream {
public:
    CShortStream() : CStream("short") {}
    int32_t GetSize() override { return 100; }
    int32_t Seek(int32_t, int32_t) override { return m_position; }
    int32_t Write(const void*, int32_t) override { return -1; }
    int32_t Read(void* destination, int32_t count) override
    {
        if (!destination)
            return -1;
        const int32_t length = 8;
        const int32_t n = m_position == 0 ? 4 : std::min(count, 2);
        memcpy(destination, m_position == 0 ? static_cast<const void*>(&length) : "ab", size_t(n));
        m_position += n;
        return n;
    }
    int32_t CopyTo(IStream*, int32_t) override { return -1; }
    const void* GetContent() override { return nullptr; }
    IStream* Clone() override { return nullptr; }

private:
    int32_t m_position = 0;
};

} // namespace

namespace {

// A download whose end is not known ahead: it states a length and then
// delivers at most perRead bytes a read (a few by default: a lying length).
class CDownloadStream final : public kv::core::CStream {
public:
    explicit CDownloadStream(int32_t length, int32_t perRead = 16)
        : CStream("download"), m_length(length), m_perRead(perRead)
    {
    }
    int32_t GetSize() override { return 0; }
    int32_t Seek(int32_t, int32_t) override { return m_position; }
    int32_t Write(const void*, int32_t) override { return -1; }
    int32_t Read(void* destination, int32_t count) override
    {
        if (!destination || count <= 0)
            return -1;
        const int32_t n = m_position == 0 ? 4 : std::min(count, m_perRead);
        if (m_position == 0)
            memcpy(destination, &m_length, 4);
        else
            memset(destination, 'a', size_t(n));
        m_position += n;
        return n;
    }
    int32_t CopyTo(IStream*, int32_t) override { return -1; }
    const void* GetContent() override { return nullptr; }
    IStream* Clone() override { return nullptr; }

protected:
    int64_t BytesLeft() override { return -1; }

private:
    int32_t m_length;
    int32_t m_perRead;
    int32_t m_position = 0;
};

} // namespace

TEST_F(MemoryStreamTest, CountedStringOfUnknownEndGrowsGeometrically)
{
    // Every grown block copies the text read so far, so the number of
    // blocks (each an allocation of the memory manager, whose Realloc always
    // moves) is what the read costs: doubling keeps it to the logarithm of
    // the length, where steps of one piece would take length / 64 KiB.
    struct Case {
        const char* what;
        int32_t length; // characters
        bool wide;
        uint32_t blocks;
    };
    const Case cases[] = {
        {"within the first piece", 1000, false, 1},
        {"exactly the first piece", 65536, false, 1},
        {"one byte past the first piece", 65537, false, 2},
        {"64 pieces", 64 * 65536, false, 7},
        {"64 pieces and a byte", 64 * 65536 + 1, false, 8},
        {"wide text of 32 pieces", 32 * 32768, true, 6},
    };
    for (const Case& c : cases) {
        auto* stream = new CDownloadStream(c.length, INT32_MAX);
        const uint32_t allocations = memory.GetAllocationCount();
        void* out = nullptr;
        const int32_t result = c.wide ? stream->ReadWString(reinterpret_cast<char16_t**>(&out))
                                      : stream->ReadString(reinterpret_cast<char**>(&out));
        EXPECT_EQ(memory.GetAllocationCount() - allocations, c.blocks) << c.what;
        ASSERT_EQ(result, c.length) << c.what;
        ASSERT_NE(out, nullptr) << c.what;
        const auto* bytes = static_cast<const uint8_t*>(out);
        const size_t size = size_t(c.length) * (c.wide ? 2 : 1);
        EXPECT_EQ(bytes[0], 'a') << c.what;
        EXPECT_EQ(bytes[size - 1], 'a') << c.what;
        EXPECT_EQ(bytes[size], 0) << c.what;
        memory.Free(out);
        EXPECT_EQ(stream->Release(), 0);
    }
}

TEST_F(MemoryStreamTest, CountedLengthsNoBlockCanHoldFailBeforeAnyAllocation)
{
    // Where the end is unknown the text grows piece by piece; a length whose
    // bytes and terminator pass what a block can be sized to would wrap the
    // size of the grown block.
    struct Case {
        const char* what;
        int32_t length;
        bool wide;
    };
    const Case cases[] = {
        {"wide text of the largest length", INT32_MAX, true},
        {"wide text whose bytes reach the sign bit", 0x40000000, true},
        {"narrow text of the largest length", INT32_MAX, false},
    };
    for (const Case& c : cases) {
        auto* stream = new CDownloadStream(c.length);
        const uint32_t allocations = memory.GetAllocationCount();
        void* out = reinterpret_cast<void*>(1);
        const int32_t result = c.wide ? stream->ReadWString(reinterpret_cast<char16_t**>(&out))
                                      : stream->ReadString(reinterpret_cast<char**>(&out));
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(memory.GetAllocationCount(), allocations) << c.what;
        EXPECT_EQ(stream->Release(), 0);
    }
    // A length a block can hold is taken in pieces and fails on the short read.
    auto* stream = new CDownloadStream(0x3FFFFFFE);
    const int32_t blocks = memory.GetLiveBlocks();
    char16_t* wide = nullptr;
    EXPECT_EQ(stream->ReadWString(&wide), 0);
    EXPECT_EQ(wide, nullptr);
    EXPECT_EQ(memory.GetLiveBlocks(), blocks);
    EXPECT_EQ(stream->Release(), 0);
}

TEST_F(MemoryStreamTest, ShortReadGivesNoHalfFilledString)
{
    auto* stream = new CShortStream();
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(stream->ReadString(&text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(stream->Release(), 0);
}

TEST_F(MemoryStreamTest, DamagedCountedStringsNeverReadPastTheStream)
{
    IStream* writer = Make(0, -1);
    writer->WriteString("a first text");
    writer->WriteWString(u"wide");
    writer->WriteString("");
    writer->WriteString("last");
    const auto* content = static_cast<const uint8_t*>(writer->GetContent());
    const std::vector<uint8_t> valid(content, content + writer->GetSize());
    writer->Release();

    const kv::test::SSweepReport report = kv::test::RunMutationSweep(valid, {}, [&](const std::vector<uint8_t>& bytes) {
        IStream* stream = Make(0, -1);
        if (!bytes.empty())
            stream->Write(bytes.data(), int32_t(bytes.size()));
        stream->Seek(0, STREAM_SEEK_BEGIN);
        char* text = nullptr;
        char16_t* wide = nullptr;
        bool whole = stream->ReadString(&text) == 12;
        memory.Free(text);
        whole = stream->ReadWString(&wide) == 4 && whole;
        memory.Free(wide);
        for (int i = 0; i < 2; ++i) {
            text = nullptr;
            stream->ReadString(&text);
            memory.Free(text);
        }
        stream->Release();
        return whole;
    });
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_EQ(report.inputs, valid.size() + kv::test::SMutationSweep{}.flips);
}
