/*
 * Checks the engine's data objects (vertex streams, index buffers, stream declarations, shader
 * constants and images) for contents, version counts, ids and references, with a recording kernel
 * where one is needed. The fixture compares the live blocks of the static memory before and after
 * a test, so an object left unreleased fails it. Small builders supply declarations and numbered
 * vertices, whose values show which vertices were copied and in what order. Id counters and the
 * current resource owner are shared between tests, so ids are compared relative to each other and
 * a test that changes the owner sets the game's again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "engine/image/image.h"
#include "engine/geometry/index_buffer.h"
#include "engine/base/resource_id.h"
#include "engine/geometry/stream_declaration.h"
#include "engine/base/testing/recording_drawcore.h"
#include "engine/geometry/vertex_shader_constants.h"
#include "engine/geometry/vertex_stream.h"
#include "kv/IDrawcore.h"
#include "kv/Types.h"

using kv::CIndexBuffer;
using kv::CStreamDeclaration;
using kv::CVertexBuffer;
using kv::CVertexShaderConstants;

namespace {

class VertexDataTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(kv::core::StaticMemory().GetLiveBlocks(), m_liveBlocks); }

private:
    // Read while the fixture is constructed. The test framework makes a new fixture for each test,
    // so the baseline excludes whatever earlier tests left allocated.
    int32_t m_liveBlocks = kv::core::StaticMemory().GetLiveBlocks();
};

// One stream of float3 position, float3 normal and float2 texture: 32 bytes.
CStreamDeclaration* MeshLayout()
{
    // The caller receives the only reference and must release it, even after handing the
    // declaration to a stream.
    auto* declaration = new CStreamDeclaration;
    const SStreamComponent components[] = {
        {COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_FLOAT3, USAGE_NORMAL}, {COMPONENT_FLOAT2, USAGE_TEX1}};
    declaration->AddComponents(0, 3, components);
    return declaration;
}

// A buffer of 4-byte vertices numbered from first on.
CVertexBuffer* NumberedVertices(uint32_t count, uint32_t first = 0)
{
    auto* declaration = new CStreamDeclaration;
    // One float1 makes a stride of 4 bytes, the size of the uint32_t values stored as vertices.
    const SStreamComponent position = {COMPONENT_FLOAT1, USAGE_POSITION};
    declaration->AddComponents(0, 1, &position);
    auto* buffer = new CVertexBuffer;
    buffer->SetStreamDecl(declaration);
    // The buffer took a reference of its own in SetStreamDecl, so dropping this one leaves the
    // declaration alive for as long as the buffer needs it.
    declaration->Release();
    std::vector<uint32_t> vertices(count);
    for (uint32_t i = 0; i < count; ++i)
        vertices[i] = first + i;
    // A count of 0 also goes through SetData, so the returned buffer has had its version raised
    // once in that case too.
    buffer->SetData(count, vertices.data());
    return buffer;
}

// Reads the stream back as numbers. It relies on 4-byte vertices as made by NumberedVertices; with
// a larger stride it would return only the front part of the data.
std::vector<uint32_t> Vertices(kv::CVertexStream& stream)
{
    std::vector<uint32_t> out(stream.GetVertexCount());
    // An empty stream is skipped, because memcpy must not be given a null pointer even for zero
    // bytes.
    if (!out.empty())
        memcpy(out.data(), stream.GetVertices(), out.size() * 4);
    return out;
}

// Asks the object for every code: 0 and its own give the object with a
// reference added, the rest null. Releases the object to its end.
template <class Interface>
void ExpectAnswers(Interface* object, const char (&own)[5])
{
    const uint32_t codes[] = {0,
                              kv::FourCC("IVST"),
                              kv::FourCC("IIDX"),
                              kv::FourCC("I3SD"),
                              kv::FourCC("IVSH"),
                              kv::FourCC("IIMG"),
                              kv::FourCC("IRKL")};
    // Starts at 1 for the reference the object was created with. Code 0 and the object's own code
    // each add one, which makes 3, so the first Release must return 2.
    int32_t references = 1;
    for (uint32_t code : codes) {
        const bool answers = code == 0 || code == kv::FourCC(own);
        EXPECT_EQ(object->QueryInterface(code), answers ? object : nullptr) << own << " asked " << code;
        references += answers ? 1 : 0;
    }
    EXPECT_EQ(object->Release(), references - 1) << own;
    while (object->Release() > 0) {
    }
}

} // namespace

TEST_F(VertexDataTest, IdsCountOnePerObjectWithTheKindInTheLowByte)
{
    kv::SetResourceOwner(kv::RESOURCE_OWNER_GAME);
    CVertexBuffer* stream = NumberedVertices(0); // takes two ids: declaration, stream
    CIndexBuffer* indices = new CIndexBuffer;
    kv::CImage* image = kv::CImage::Create(FORMAT_A8, 1, 1, 1);
    CStreamDeclaration* declaration = new CStreamDeclaration;

    // Dividing by 256 removes the kind byte and leaves the counter. The later objects are expected
    // at the next three counter values, so the creation order above matters: with a counter of 5
    // the stream's id is 5 * 256 + 81 = 1361 and the index buffer's 6 * 256 + 49 = 1585.
    const uint64_t counter = stream->GetId() / 256;
    EXPECT_EQ(stream->GetId(), counter * 256 + 81);
    EXPECT_EQ(indices->GetId(), (counter + 1) * 256 + 49);
    EXPECT_EQ(image->GetId(), (counter + 2) * 256 + 17);
    EXPECT_EQ(declaration->GetId(), (counter + 3) * 256 + 129);

    stream->Release();
    indices->Release();
    image->Release();
    declaration->Release();
}

// The owner sits in the counter's upper bits, from RESOURCE_OWNER_SHIFT on, above the kind byte.
// Two modules that each count for themselves can therefore not give the same id to different
// images.
TEST_F(VertexDataTest, EachDeliverableCountsFromItsOwnBase)
{
    struct Case {
        uint32_t owner;
    };
    const Case owners[] = {{kv::RESOURCE_OWNER_GAME}, {kv::RESOURCE_OWNER_GUI}, {kv::RESOURCE_OWNER_RENDER}};
    std::vector<uint64_t> ids;
    for (const Case& c : owners) {
        kv::SetResourceOwner(c.owner);
        kv::CImage* image = kv::CImage::Create(FORMAT_A8, 1, 1, 1);
        EXPECT_EQ(image->GetId() % 256, 17u);
        EXPECT_EQ((image->GetId() / 256) >> kv::RESOURCE_OWNER_SHIFT, c.owner);
        ids.push_back(image->GetId());
        image->Release();
    }
    EXPECT_NE(ids[0], ids[1]) << "the first image of the game and of the GUI module";
    // The owner is global state, so the game's value is put back for the tests that follow.
    kv::SetResourceOwner(kv::RESOURCE_OWNER_GAME);
}

TEST_F(VertexDataTest, AnOwnerSetAgainGoesOnCountingWhereItWas)
{
    // A module makes its system object again while the kernel still keys
    // copies of the first one's images by their ids.
    kv::SetResourceOwner(kv::RESOURCE_OWNER_GUI);
    kv::CImage* first = kv::CImage::Create(FORMAT_A8, 1, 1, 1);
    const uint64_t firstId = first->GetId();
    // Released before the second image exists, so the check also covers ids whose object is
    // already gone: they must not be given out again.
    first->Release();
    kv::SetResourceOwner(kv::RESOURCE_OWNER_GUI);
    kv::CImage* second = kv::CImage::Create(FORMAT_A8, 1, 1, 1);
    // Only "greater" is required. If setting the owner restarted its counter, the second id would
    // equal or fall below an earlier one.
    EXPECT_GT(second->GetId(), firstId);
    EXPECT_EQ((second->GetId() / 256) >> kv::RESOURCE_OWNER_SHIFT, kv::RESOURCE_OWNER_GUI);
    second->Release();
    kv::SetResourceOwner(kv::RESOURCE_OWNER_GAME);
}

TEST_F(VertexDataTest, StrideIsTheSizeOfStreamZerosComponents)
{
    struct Case {
        std::vector<SStreamComponent> components;
        uint32_t stride;
    };
    // The stride is the plain sum of the component sizes, with no padding: 16 + 2 + 4 gives 22.
    // The unknown type 99 adds nothing, so its row keeps the 4 bytes of the float1, and a stream
    // without components has stride 0.
    const Case cases[] = {
        {{{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_FLOAT3, USAGE_NORMAL}, {COMPONENT_FLOAT2, USAGE_TEX1}}, 32},
        {{{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_COLOR, USAGE_DIFFUSE}, {COMPONENT_FLOAT2, USAGE_TEX1}}, 24},
        {{{COMPONENT_FLOAT4, USAGE_POSITION}, {COMPONENT_USHORT, USAGE_BLEND}, {COMPONENT_ULONG, USAGE_SPECULAR}}, 22},
        {{{COMPONENT_FLOAT1, USAGE_POSITION}, {99, USAGE_TEX2}}, 4},
        {{}, 0},
    };
    for (const Case& c : cases) {
        CStreamDeclaration* declaration = new CStreamDeclaration;
        declaration->AddComponents(0, uint32_t(c.components.size()), c.components.data());
        // A float4 would add 16 bytes to each expected stride if stream 1 were counted by mistake.
        const SStreamComponent other = {COMPONENT_FLOAT4, USAGE_TEX3};
        declaration->AddComponents(1, 1, &other); // stream 1 does not count
        auto* stream = new CVertexBuffer;
        stream->SetStreamDecl(declaration);
        EXPECT_EQ(stream->GetStride(), c.stride);
        stream->Release();
        declaration->Release();
    }
}

TEST_F(VertexDataTest, SetDataWithoutSourceLeavesAnEmptyStream)
{
    CStreamDeclaration* declaration = MeshLayout();
    auto* stream = new CVertexBuffer;
    stream->SetStreamDecl(declaration);
    // Five vertices of the 32-byte mesh layout, 160 bytes in all.
    const std::vector<uint8_t> vertices(5 * 32, 7);
    EXPECT_EQ(stream->SetData(5, vertices.data()), 1u);
    EXPECT_EQ(stream->GetByteSize(), 160u);

    // The count of 5 is ignored when there is no source. The return value is the new version and
    // rises for calls that empty the stream too, so a holder of an older copy can tell that the
    // data changed.
    EXPECT_EQ(stream->SetData(5, nullptr), 2u);
    EXPECT_EQ(stream->GetVertexCount(), 0u);
    EXPECT_EQ(stream->GetByteSize(), 0u);
    std::vector<uint8_t> out(160, 0);
    // GetData returns the number of bytes copied; asking an empty stream for five vertices is
    // allowed and yields 0.
    EXPECT_EQ(stream->GetData(out.data(), 0, 5), 0u);

    EXPECT_EQ(stream->SetData(0, vertices.data()), 3u);
    EXPECT_EQ(stream->GetByteSize(), 0u);
    stream->Release();
    declaration->Release();
}

TEST_F(VertexDataTest, GetDataCopiesTheRangeThatLiesInsideTheStream)
{
    CVertexBuffer* stream = NumberedVertices(6, 100);
    struct Case {
        uint32_t first, count;
        std::vector<uint32_t> copied;
    };
    // The stream holds vertices 100 to 105. Asking for 5 from index 4 is cut to the 2 that remain,
    // giving 104 and 105 and a result of 8 bytes. A start at 6 or 9 copies nothing; with unsigned
    // numbers, 6 - 9 would wrap to a huge count if the start were not checked first.
    const Case cases[] = {
        {0, 6, {100, 101, 102, 103, 104, 105}},
        {2, 3, {102, 103, 104}},
        {4, 5, {104, 105}},
        {6, 1, {}},
        {9, 2, {}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> out(8, 0);
        const uint32_t bytes = stream->GetData(out.data(), c.first, c.count);
        EXPECT_EQ(bytes, c.copied.size() * 4) << c.first << "+" << c.count;
        // The output has room for more than the stream holds, so it is cut to the reported size
        // before comparing.
        out.resize(bytes / 4);
        EXPECT_EQ(out, c.copied) << c.first << "+" << c.count;
    }
    stream->Release();
}

TEST_F(VertexDataTest, AppendDataKeepsTheOldVerticesInFront)
{
    struct Case {
        uint32_t existing, appended;
    };
    // Besides the plain case, the rows append to an empty stream and append nothing. The version
    // must rise by exactly one in each.
    const Case cases[] = {{5, 3}, {0, 4}, {3, 0}};
    for (const Case& c : cases) {
        CVertexBuffer* stream = NumberedVertices(c.existing, 0);
        const uint32_t version = stream->GetVersion();
        // The new vertices continue the numbering of the old ones, so the expected result is
        // simply 0, 1, 2 and so on; a lost or swapped part breaks the sequence.
        std::vector<uint32_t> more(c.appended);
        for (uint32_t i = 0; i < c.appended; ++i)
            more[i] = c.existing + i;
        stream->AppendData(c.appended, more.data());
        std::vector<uint32_t> expected(c.existing + c.appended);
        for (uint32_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        EXPECT_EQ(Vertices(*stream), expected) << c.existing << "+" << c.appended;
        EXPECT_EQ(stream->GetVersion(), version + 1);
        stream->Release();
    }
}

TEST_F(VertexDataTest, ManySmallAppendsGrowTheBlockRarely)
{
    // A level build appends a face at a time; the block must not be made
    // anew for each, or the build costs the square of its size.
    CVertexBuffer* stream = NumberedVertices(0, 0);
    kv::core::CMemory& memory = kv::core::StaticMemory();
    // Only the difference from this count matters, because the static memory also served earlier
    // tests.
    const uint32_t allocationsBefore = memory.GetAllocationCount();
    std::vector<uint32_t> expected;
    for (uint32_t face = 0; face < 4000; ++face) {
        uint32_t six[6];
        for (uint32_t i = 0; i < 6; ++i)
            six[i] = face * 6 + i;
        stream->AppendData(6, six);
        expected.insert(expected.end(), six, six + 6);
    }
    EXPECT_EQ(Vertices(*stream), expected);
    // 4000 faces of 6 vertices make 24000 vertices of 4 bytes. The size must report the vertices
    // in use, not the larger block that may have been reserved for growth.
    EXPECT_EQ(stream->GetByteSize(), 24000u * 4u);
    // The limit leaves room for growth by a factor: doubling a 24-byte block passes 96000 bytes
    // after 12 steps. A new block for each append would need about 4000.
    EXPECT_LT(memory.GetAllocationCount() - allocationsBefore, 40u);
    // Data set anew starts from a block of its own size, and appends go on.
    const uint32_t one = 7;
    stream->SetData(1, &one);
    stream->AppendData(1, &one);
    EXPECT_EQ(Vertices(*stream), (std::vector<uint32_t>{7, 7}));
    // Emptying the stream must also reset where the next append goes, or the old vertex would
    // still stand in front of the new one.
    stream->SetData(0, nullptr);
    stream->AppendData(1, &one);
    EXPECT_EQ(Vertices(*stream), (std::vector<uint32_t>{7}));
    stream->Release();
}

TEST_F(VertexDataTest, AddComponentsRefusesANinthComponentAndStreamsPastFifteen)
{
    CStreamDeclaration* declaration = new CStreamDeclaration;
    // Adding zero components is valid and makes the stream exist. Naming stream 3 first also
    // creates 0 to 2 as empty streams, hence a count of 4.
    EXPECT_EQ(declaration->AddComponents(3, 0, nullptr), 1);
    EXPECT_EQ(declaration->GetStreamCount(), 4u);

    const SStreamComponent component = {COMPONENT_FLOAT2, USAGE_TEX1};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(declaration->AddComponents(1, 1, &component), 1);
    // Its type and usage differ from the eight before, so the check on the list below would show
    // it if it had been stored.
    const SStreamComponent ninth = {COMPONENT_FLOAT4, USAGE_BLEND};
    EXPECT_EQ(declaration->AddComponents(1, 1, &ninth), 0);
    // Indices end at 15. The refused call must not extend the stream count either, which the next
    // check confirms.
    EXPECT_EQ(declaration->AddComponents(16, 1, &component), 0);
    EXPECT_EQ(declaration->GetStreamCount(), 4u);

    kv::CArrayOf<SStreamComponent> list;
    declaration->GetStream(&list.Untyped(), 1);
    EXPECT_EQ(list.GetCount(), 8u);
    EXPECT_EQ(list.GetCapacity(), 8u);
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.At(i).usage, uint32_t(USAGE_TEX1));
    // The same list is used again on purpose: an empty stream, and then one that does not exist,
    // must clear the eight components left from the previous call.
    declaration->GetStream(&list.Untyped(), 3);
    EXPECT_EQ(list.GetCount(), 0u);
    declaration->GetStream(&list.Untyped(), 40);
    EXPECT_EQ(list.GetCount(), 0u);
    declaration->Release();
}

TEST(StreamKeywords, KeywordsMatchExactlyWithLetterCase)
{
    struct Case {
        const char* word;
        bool isType;
        bool found;
        uint32_t value;
    };
    // The words must match as a whole and in lower case. "float" without its digit, "tex9" past
    // the last texture usage, and "color", which is tried here as a usage, are all unknown. A null
    // word counts as not found.
    const Case cases[] = {
        {"float4", true, true, COMPONENT_FLOAT4}, {"ulong", true, true, COMPONENT_ULONG},
        {"Float3", true, false, 0},               {"float", true, false, 0},
        {"pos", false, true, USAGE_POSITION},     {"tex8", false, true, USAGE_TEX8},
        {"blend", false, true, USAGE_BLEND},      {"Pos", false, false, 0},
        {"tex9", false, false, 0},                {"color", false, false, 0},
        {nullptr, false, false, 0},
    };
    for (const Case& c : cases) {
        // A marker that a failed lookup must leave as it is, so callers can preset a default.
        uint32_t value = 12345;
        const bool found = c.isType ? kv::LookUpComponentType(c.word, value) : kv::LookUpComponentUsage(c.word, value);
        EXPECT_EQ(found, c.found) << (c.word ? c.word : "null");
        EXPECT_EQ(value, c.found ? c.value : 12345u) << (c.word ? c.word : "null");
    }
}

TEST_F(VertexDataTest, DeclarationsAreEqualWhenEveryStreamMatchesInOrder)
{
    using Layout = std::vector<std::vector<SStreamComponent>>;
    const Layout mesh = {{{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_FLOAT3, USAGE_NORMAL}, {COMPONENT_FLOAT2, USAGE_TEX1}}};
    struct Case {
        const char* what;
        Layout other;
        int32_t equal;
    };
    const Case cases[] = {
        {"the same layout", mesh, 1},
        {"components in another order",
         {{{COMPONENT_FLOAT3, USAGE_NORMAL}, {COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_FLOAT2, USAGE_TEX1}}}, 0},
        {"another type", {{{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_FLOAT3, USAGE_NORMAL}, {COMPONENT_FLOAT1, USAGE_TEX1}}}, 0},
        {"one component fewer", {{{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_FLOAT3, USAGE_NORMAL}}}, 0},
        {"an empty second stream", {mesh[0], {}}, 0},
    };
    // An empty inner list still calls AddComponents with a count of 0, which is what makes the
    // empty second stream exist.
    const auto build = [](const Layout& layout) {
        auto* declaration = new CStreamDeclaration;
        for (uint32_t stream = 0; stream < layout.size(); ++stream)
            declaration->AddComponents(stream, uint32_t(layout[stream].size()), layout[stream].data());
        return declaration;
    };
    CStreamDeclaration* first = build(mesh);
    for (const Case& c : cases) {
        CStreamDeclaration* second = build(c.other);
        EXPECT_EQ(first->Equals(second), c.equal) << c.what;
        // Asked in both directions, because a comparison that walked only its own components would
        // miss an extra component or stream on the other side.
        EXPECT_EQ(second->Equals(first), c.equal) << c.what;
        second->Release();
    }
    EXPECT_EQ(first->Equals(nullptr), 0);
    first->Release();
}

TEST_F(VertexDataTest, IndexBufferCopiesItsIndicesAndCountsVersions)
{
    CIndexBuffer* indices = new CIndexBuffer;
    const uint16_t six[] = {0, 1, 2, 2, 1, 3};
    indices->SetData(6, six);
    // Six indices of 2 bytes each.
    EXPECT_EQ(indices->GetByteSize(), 12u);
    EXPECT_EQ(indices->GetVersion(), 1u);
    uint16_t out[8] = {};
    EXPECT_EQ(indices->GetData(out), 12u);
    EXPECT_EQ(memcmp(out, six, sizeof(six)), 0);

    indices->SetData(0, six);
    EXPECT_EQ(indices->GetByteSize(), 0u);
    EXPECT_EQ(indices->GetVersion(), 2u);
    // The marker values show that GetData writes nothing when the buffer is empty, besides
    // returning 0.
    uint16_t untouched[2] = {0xABCD, 0xABCD};
    EXPECT_EQ(indices->GetData(untouched), 0u);
    EXPECT_EQ(untouched[0], 0xABCD);

    // A count without a source leaves the buffer empty, as in the vertex stream, and the version
    // still rises.
    indices->SetData(4, nullptr);
    EXPECT_EQ(indices->GetIndexCount(), 0u);
    EXPECT_EQ(indices->GetVersion(), 3u);
    indices->Release();
}

TEST_F(VertexDataTest, ShaderConstantsHoldAZeroedRegisterPerKernelRegister)
{
    kv::testing::CRecordingDrawcore kernel;
    // Set before the constants are created, because the constructor asks for the capability once
    // and sizes its registers from the answer.
    kernel.SetCapability(CAPABILITY_VERTEX_SHADER_CONSTANTS, 96);
    CStreamDeclaration* declaration = MeshLayout();
    auto* constants = new CVertexShaderConstants(&kernel, declaration);
    EXPECT_EQ(declaration->Release(), 1) << "the constants hold a reference";
    // Since the constants do not keep the kernel alive, the kernel must outlive them; here it is a
    // local declared first.
    EXPECT_EQ(kernel.GetReferenceCount(), 1) << "but none on the kernel";
    EXPECT_EQ(kernel.Texts({"GetCapability"}), (std::vector<std::string>{"GetCapability(9)"}));
    ASSERT_EQ(constants->GetRegisterCount(), 96u);
    // 96 registers of four floats are 96 * 16 = 1536 bytes. The size is read from the header that
    // the memory keeps for the block, so an oversized allocation would fail as well.
    EXPECT_EQ(kv::core::CMemory::HeaderOf(const_cast<float*>(constants->GetRegisters()))->requestedSize, 1536u);

    const auto* bytes = reinterpret_cast<const uint8_t*>(constants->GetRegisters());
    EXPECT_TRUE(std::all_of(bytes, bytes + 1536, [](uint8_t b) { return b == 0; }));
    const std::vector<uint8_t> source(32, 0x5A);
    // The start and the count are in registers, not bytes: two registers from number 4 cover bytes
    // 64 to 95, and the neighbours must stay zero.
    constants->SetConstants(4, source.data(), 2);
    for (uint32_t i = 0; i < 1536; ++i)
        EXPECT_EQ(bytes[i], i >= 64 && i < 96 ? 0x5A : 0) << i;

    constants->SetConstants(95, source.data(), 2); // past the last register
    // Register 95 exists and only the second one would lie outside, yet the whole call is refused
    // rather than cut short, so the last register stays zero.
    EXPECT_EQ(bytes[95 * 16], 0);
    EXPECT_EQ(constants->GetShaderKind(), 0u);
    EXPECT_EQ(constants->GetShaderText(), nullptr);
    constants->Release();
}

TEST_F(VertexDataTest, DataObjectsAnswerZeroAndTheirOwnCodeWithAReference)
{
    kv::testing::CRecordingDrawcore kernel;
    // The casts select the interface whose address QueryInterface is expected to return.
    // ExpectAnswers uses up the object, so nothing is released here.
    ExpectAnswers(static_cast<IVertexStream*>(new CVertexBuffer), "IVST");
    ExpectAnswers(static_cast<IIndexBuffer*>(new CIndexBuffer), "IIDX");
    ExpectAnswers(static_cast<IStreamDeclaration*>(new CStreamDeclaration), "I3SD");
    ExpectAnswers(static_cast<IVertexShaderConstants*>(new CVertexShaderConstants(&kernel, nullptr)), "IVSH");
    ExpectAnswers(static_cast<IImage*>(kv::CImage::Create(FORMAT_A8, 1, 1, 1)), "IIMG");
    // The kernel comes last, because ExpectAnswers releases it to its end and the shader constants
    // above were built on it.
    ExpectAnswers(static_cast<IDrawcore*>(&kernel), "IRKL");
}
