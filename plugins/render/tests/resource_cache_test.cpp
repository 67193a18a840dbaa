// The kernel's device copies on the recording device: uploads by version,
// the hash table, texture sizes, the dynamic rings, bindings and draws,
// declarations and vertex shaders.

#include <algorithm>
#include <functional>

#include "engine/geometry/stream_declaration.h"
#include "plugins/render/tests/engine_fakes.h"
#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {
namespace {

using namespace gfx9;

// Searching backwards from position 0 can match only at the start of the string, so rfind works
// here as a starts-with test.
size_t CountStarting(const Calls& calls, const std::string& prefix)
{
    return size_t(std::count_if(calls.begin(), calls.end(),
                                [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}

// The pointer refers into the caller's vector, so callers keep the log in a named variable while
// they use it. Null means that no call matched.
const std::string* FindStarting(const Calls& calls, const std::string& prefix)
{
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0)
            return &call;
    return nullptr;
}

using ResourceCache = KernelFixture;

TEST(ResourceHashTest, BucketsUseOnlyTheLowWord)
{
    EXPECT_EQ(ResourceHash(0x151), 0x141u);
    // Bits 20 to 31 take no part, nor does the high word.
    EXPECT_EQ(ResourceHash(0x151 | 0xABC00000ull), 0x141u);
    // The shift binds tighter than the or, so this sets bits 32 to 34 and leaves the low word at
    // 0x151.
    EXPECT_EQ(ResourceHash(0x151 | 0x7ull << 32), 0x141u);
    // Zero, a low word of all ones and a mixed pattern must all land below the bucket count.
    for (uint64_t id : {0ull, 0xFFFFFFFFull, 0x12345678ull})
        EXPECT_LT(ResourceHash(id), RESOURCE_BUCKETS);
}

TEST_F(ResourceCache, IdsSharingABucketAreToldApartByTheWholeId)
{
    Drawcore& kernel = KernelWithDevice();
    // The three ids differ only above bit 19, so they hash to the same bucket. Their sizes differ,
    // so the size check below shows whether a lookup returned a neighbour's entry.
    FakeStream a(0x151, 240), b(0x151 | 0xABC00000ull, 480), c(0x151 | 0x1ull << 32, 720);
    for (FakeStream* stream : {&a, &b, &c})
        kernel.SetDynamicVertices(stream); // not cached: only the static binds below make entries
    IVertexStream* streams[] = {&a, &b, &c};
    kernel.SetStreams(3, streams);
    for (FakeStream* stream : {&a, &b, &c}) {
        CResourceEntry* entry = kernel.LookupResource(stream->id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetId(), stream->id);
        EXPECT_EQ(entry->GetMemorySize(), stream->GetByteSize());
    }
    // An id that was never bound gives null; a lookup makes no entry of its own.
    EXPECT_EQ(kernel.LookupResource(0x251), nullptr);
}

TEST_F(ResourceCache, AStreamUploadsOnceAndAgainOnlyAfterItsVersionChanged)
{
    Drawcore& kernel = KernelWithDevice();
    FakeStream stream(0x181, 480);
    IVertexStream* streams[] = {&stream};
    kernel.SetStreams(1, streams);
    Calls first = TakeCalls();
    // The arguments are length, usage, vertex format and pool: 8 is write-only and pool 1 is
    // managed. The dynamic ring further down uses 520, which is write-only plus dynamic (8 + 512),
    // and the default pool 0.
    EXPECT_EQ(CountStarting(first, "CreateVertexBuffer(480, 8, 0, 1)"), 1u);
    EXPECT_EQ(CountStarting(first, "Lock("), 1u);
    EXPECT_EQ(CountStarting(first, "SetStreamSource(0, "), 1u);
    kernel.SetStreams(1, streams);
    // With the version unchanged neither an upload nor a bind is sent, so the whole log stays
    // empty.
    EXPECT_EQ(TakeCalls(), Calls{});
    // The new version forces one more lock to refill the buffer. The buffer object is the same
    // one, so the binding on the device still holds and is not repeated.
    stream.version = 2;
    kernel.SetStreams(1, streams);
    Calls again = TakeCalls();
    EXPECT_EQ(CountStarting(again, "CreateVertexBuffer"), 0u) << "same size: the buffer is reused";
    EXPECT_EQ(CountStarting(again, "Lock("), 1u);
    EXPECT_EQ(CountStarting(again, "SetStreamSource"), 0u);
}

TEST_F(ResourceCache, AStreamThatGrewIsBoundAgainToItsNewBuffer)
{
    Drawcore& kernel = KernelWithDevice();
    FakeStream stream(0x181, 480);
    IVertexStream* streams[] = {&stream};
    kernel.SetStreams(1, streams);
    TakeCalls();
    // Size and version change together: the version makes the kernel look at the stream again, and
    // the size then makes the old 480-byte buffer too small.
    stream.bytes.resize(960);
    stream.version = 2;
    kernel.SetStreams(1, streams);
    Calls calls = TakeCalls();
    ASSERT_EQ(CountStarting(calls, "CreateVertexBuffer(960"), 1u);
    // Comparing entries would skip this: the entry is the same, its buffer is not.
    EXPECT_EQ(CountStarting(calls, "SetStreamSource(0, vertices#"), 1u);
}

TEST_F(ResourceCache, StreamsWithoutStrideOrBytesGetNoBinding)
{
    Drawcore& kernel = KernelWithDevice();
    // One stream has no bytes, one has 96 bytes but a stride of 0, and the last is valid.
    FakeStream empty(0x181, 0), strideless(0x281, 96, 0), good(0x381, 96);
    IVertexStream* streams[] = {&empty, &strideless, &good};
    kernel.SetStreams(3, streams);
    Calls calls = TakeCalls();
    EXPECT_EQ(CountStarting(calls, "CreateVertexBuffer"), 1u);
    EXPECT_EQ(CountStarting(calls, "SetStreamSource(0"), 0u);
    EXPECT_EQ(CountStarting(calls, "SetStreamSource(1"), 0u);
    // The valid stream keeps its place in the array. It is bound at 2 and does not move down to
    // fill the slots that were skipped.
    EXPECT_EQ(CountStarting(calls, "SetStreamSource(2"), 1u);
    // The result counts whole strides from the start of the ring, which has no meaning for a
    // stride of 0. The call answers 0 and locks nothing.
    EXPECT_EQ(kernel.SetDynamicVertices(&strideless), 0u);
    EXPECT_EQ(CountStarting(TakeCalls(), "Lock("), 0u);
}

TEST_F(ResourceCache, FewerStreamsUnbindTheRestAndTheSameOnesSendNothing)
{
    Drawcore& kernel = KernelWithDevice();
    FakeStream a(0x181, 96), b(0x281, 96);
    IVertexStream* both[] = {&a, &b};
    kernel.SetStreams(2, both);
    TakeCalls();
    // Stream 0 is the same as before and stays silent, so the log holds only the unbinding of slot
    // 1. The call with a count of 0 then clears the remaining slot.
    kernel.SetStreams(1, both);
    EXPECT_EQ(TakeCalls(), (Calls{"SetStreamSource(1, null, 0, 0)"}));
    kernel.SetStreams(0, both);
    EXPECT_EQ(TakeCalls(), (Calls{"SetStreamSource(0, null, 0, 0)"}));
}

TEST_F(ResourceCache, VertexRingAppendsOnStrideBoundariesAndWrapsWithADiscard)
{
    Drawcore& kernel = KernelWithDevice();
    FakeStream piece(0, 1000, 24);
    // Each append starts at the next multiple of the stride. The first piece ends at byte 1000, so
    // the second starts at 1008, which is vertex 42; that one ends at 2008, so the third starts at
    // 2016, which is vertex 84.
    for (uint32_t expected : {0u, 42u, 84u})
        EXPECT_EQ(kernel.SetDynamicVertices(&piece), expected);
    Calls calls = TakeCalls();
    EXPECT_EQ(CountStarting(calls, "CreateVertexBuffer(65536, 520, 0, 0)"), 1u);
    std::vector<std::string> locks;
    // Drops the buffer's name and keeps offset, size and flags. The flag 4096 is no-overwrite, a
    // promise to leave alone the data that earlier draws may still be reading.
    for (const std::string& call : calls)
        if (call.rfind("Lock(", 0) == 0)
            locks.push_back(call.substr(call.find(',') + 2));
    EXPECT_EQ(locks, (std::vector<std::string>{"0, 1000, 4096)", "1008, 1000, 4096)", "2016, 1000, 4096)"}));
    // Fill to the end: the next one no longer fits and restarts at 0 with a discard.
    FakeStream big(0, 62016, 24);
    // The third piece ended at 3016, so this one starts at 3024 and ends at 65040. That leaves 496
    // of the 65536 bytes, too few for another 1000.
    kernel.SetDynamicVertices(&big);
    TakeCalls();
    EXPECT_EQ(kernel.SetDynamicVertices(&piece), 0u);
    Calls after = TakeCalls();
    const std::string* lock = FindStarting(after, "Lock(");
    ASSERT_NE(lock, nullptr);
    // The flag 8192 is discard: the driver may hand out fresh storage, so writing from offset 0
    // again does not disturb draws still waiting on the old contents.
    EXPECT_NE(lock->find(", 0, 1000, 8192)"), std::string::npos) << *lock;
}

TEST_F(ResourceCache, AnAppendLargerThanTheRingRegrowsItToExactlyThatSize)
{
    Drawcore& kernel = KernelWithDevice();
    // 100008 bytes are 4167 whole vertices of 24 bytes and do not fit the usual 65536. The ring is
    // made at exactly this size, which leaves it full after the one append.
    FakeStream huge(0, 100008, 24);
    EXPECT_EQ(kernel.SetDynamicVertices(&huge), 0u);
    Calls calls = TakeCalls();
    EXPECT_EQ(CountStarting(calls, "CreateVertexBuffer(100008, 520, 0, 0)"), 1u);
    EXPECT_EQ(CountStarting(calls, "SetStreamSource(0, vertices#"), 1u);
    FakeStream piece(0, 48, 24);
    // Even 48 bytes find no room behind the large append, so the ring wraps to 0 with a discard.
    EXPECT_EQ(kernel.SetDynamicVertices(&piece), 0u);
    Calls after = TakeCalls();
    const std::string* lock = FindStarting(after, "Lock(");
    ASSERT_NE(lock, nullptr);
    EXPECT_NE(lock->find(", 0, 48, 8192)"), std::string::npos) << *lock;
}

TEST_F(ResourceCache, IndexRingReturnsTheFirstIndexOfEachAppend)
{
    Drawcore& kernel = KernelWithDevice();
    FakeIndices six(0, 6), three(0, 3);
    EXPECT_EQ(kernel.SetDynamicIndices(&six), 0u);
    // The answer is counted in indices, not bytes: six 16-bit indices fill 12 bytes, and the next
    // append begins at index 6.
    EXPECT_EQ(kernel.SetDynamicIndices(&three), 6u);
    Calls calls = TakeCalls();
    // Format 101 is the 16-bit index format.
    EXPECT_EQ(CountStarting(calls, "CreateIndexBuffer(16384, 520, 101, 0)"), 1u);
    EXPECT_EQ(CountStarting(calls, "SetIndices(indices#"), 2u) << "the ring is bound on every append";
}

TEST_F(ResourceCache, DrawsAreIndexedOnlyWhileIndicesAreBound)
{
    // The kernel's primitive types are one below the Direct3D ones: 0 becomes 1 (point list), 3
    // becomes 4 (triangle list) and 5 becomes 6 (triangle fan). An unknown type such as 9 is drawn
    // as a triangle list.
    struct SCase {
        bool indices;
        uint32_t type;
        std::string expected;
    } const cases[] = {
        {true, 3, "DrawIndexedPrimitive(4, 5, 10, 20, 12, 7)"},
        {false, 3, "DrawPrimitive(4, 12, 7)"},
        {false, 0, "DrawPrimitive(1, 12, 7)"},
        {false, 5, "DrawPrimitive(6, 12, 7)"},
        {false, 9, "DrawPrimitive(4, 12, 7)"},
    };
    for (const SCase& c : cases) {
        KernelHarness harness;
        Drawcore& kernel = harness.KernelWithDevice();
        FakeIndices indices(0x131, 12);
        kernel.SetIndices(&indices);
        // Binding first and then passing null shows that null really returns the kernel to
        // unindexed draws.
        if (!c.indices)
            kernel.SetIndices(nullptr);
        harness.TakeCalls();
        // For an indexed draw 5 is the base vertex, 12 the first index and 7 the primitive count,
        // while the vertex range 10 to 30 is passed on as first vertex 10 and count 20. Without
        // indices 12 is the first vertex, and the base and range are not used.
        kernel.Draw(c.type, 5, 12, 7, 10, 30);
        EXPECT_EQ(harness.TakeCalls(), Calls{c.expected});
    }
}

TEST_F(ResourceCache, AnEmptyIndexBufferGetsTwoBytesAndIndicesUploadOncePerVersion)
{
    Drawcore& kernel = KernelWithDevice();
    FakeIndices none(0x131, 0);
    kernel.SetIndices(&none);
    Calls calls = TakeCalls();
    // Two bytes are room for one 16-bit index, so the device is never asked for a buffer of length
    // 0.
    EXPECT_EQ(CountStarting(calls, "CreateIndexBuffer(2, 8, 101, 1)"), 1u);
    // The empty upload counts as done for this version, so a second bind sends nothing.
    kernel.SetIndices(&none);
    EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(ResourceCache, TexturesAreRoundedUpAsTheDeviceRequires)
{
    // A 4 x 4 image is raised to the smallest side of 8. With an aspect limit of 8, a width of 256
    // needs a height of at least 256 / 8 = 32, so 16 becomes 32. On a square-only device the
    // shorter side grows to match the longer, and 64 x 32 becomes 64 x 64.
    struct SCase {
        uint32_t width, height, aspect, squareOnly;
        uint32_t textureWidth, textureHeight;
    } const cases[] = {
        {4, 4, 4096, 0, 8, 8}, {256, 16, 8, 0, 256, 32}, {64, 64, 1, 1, 64, 64}, {64, 32, 1, 1, 64, 64},
    };
    for (const SCase& c : cases) {
        KernelHarness harness;
        // The limits must be in the script before KernelWithDevice, because Init takes them over.
        harness.recorder->script.caps.maxTextureAspectRatio = c.aspect;
        if (c.squareOnly)
            harness.recorder->script.caps.textureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
        Drawcore& kernel = harness.KernelWithDevice();
        FakeImage image(0x111, c.width, c.height, FORMAT_A8R8G8B8,
                        {std::vector<uint8_t>(size_t(c.width) * c.height * 4, 0x11)});
        kernel.SetTexture(0, &image);
        // After the size come one level, usage 0, format 21 for A8R8G8B8 and the managed pool.
        std::string expected = "CreateTexture(" + std::to_string(c.textureWidth) + ", " +
                               std::to_string(c.textureHeight) + ", 1, 0, 21, 1)";
        EXPECT_EQ(CountStarting(harness.TakeCalls(), expected), 1u) << c.width << "x" << c.height;
    }
}

TEST_F(ResourceCache, ATextureUploadsOnceAndAgainIntoTheSameTextureAfterAChange)
{
    Drawcore& kernel = KernelWithDevice();
    // Two levels of four bytes per pixel: 8 x 8 takes 256 bytes and 4 x 4 takes 64. Each level is
    // locked once, hence the two LockRect calls for every upload.
    FakeImage image(0x111, 8, 8, FORMAT_X8R8G8B8, {std::vector<uint8_t>(256, 1), std::vector<uint8_t>(64, 2)});
    kernel.SetTexture(1, &image);
    Calls first = TakeCalls();
    EXPECT_EQ(CountStarting(first, "CreateTexture(8, 8, 2, 0, 22, 1)"), 1u);
    EXPECT_EQ(CountStarting(first, "LockRect("), 2u);
    EXPECT_EQ(CountStarting(first, "SetTexture(1, texture#"), 1u);
    kernel.SetTexture(1, &image);
    EXPECT_EQ(TakeCalls(), Calls{});
    image.version = 5;
    kernel.SetTexture(1, &image);
    Calls again = TakeCalls();
    EXPECT_EQ(CountStarting(again, "CreateTexture"), 0u);
    EXPECT_EQ(CountStarting(again, "LockRect("), 2u);
    // Unbinding is sent once. The second null finds the slot already empty and sends nothing.
    kernel.SetTexture(1, nullptr);
    EXPECT_EQ(TakeCalls(), Calls{"SetTexture(1, null)"});
    kernel.SetTexture(1, nullptr);
    EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(ResourceCache, FormatsWithoutADeviceTextureBindNothingAndDoNotFail)
{
    struct SCase {
        const char* name;
        ImageFormat format;
        bool refuseDxt3;
    } const cases[] = {
        {"DXT3 on a device without it", FORMAT_DXT3, true},
        {"P8 without a palette", FORMAT_P8, false},
        {"unknown", ImageFormat(42), false},
    };
    for (const SCase& c : cases) {
        KernelHarness harness;
        if (c.refuseDxt3)
            harness.recorder->script.unsupportedFormats.push_back(D3DFMT_DXT3);
        Drawcore& kernel = harness.KernelWithDevice();
        // 64 bytes are a full 8 x 8 level both for DXT3, with four blocks of 16 bytes, and for P8,
        // with one byte per pixel. The refusal therefore comes from the format and not from short
        // data.
        FakeImage image(0x111, 8, 8, c.format, {std::vector<uint8_t>(64, 0)});
        kernel.SetTexture(0, &image);
        Calls calls = harness.TakeCalls();
        EXPECT_EQ(CountStarting(calls, "CreateTexture"), 0u) << c.name;
        // The slot was empty before, so binding nothing to it causes no call either.
        EXPECT_EQ(CountStarting(calls, "SetTexture"), 0u) << c.name;
    }
}

TEST_F(ResourceCache, SmallDxtLevelsAndNonSquareChainsUploadWithoutReadingPastTheirLevels)
{
    // 16 x 4 DXT1: levels 16x4, 8x2, 4x1, 2x1, 1x1 each hold whole blocks; an
    // uncompressed 8 x 2 chain has levels of 8x2, 4x1, 2x0 and 1x0 (no bytes).
    Drawcore& kernel = KernelWithDevice();
    // DXT1 takes 8 bytes for each 4 x 4 block, and a level smaller than a block still takes a
    // whole one. 16 x 4 is four blocks or 32 bytes, 8 x 2 is two blocks or 16, and the last three
    // levels are one block each.
    FakeImage dxt(0x111, 16, 4, FORMAT_DXT1,
                  {std::vector<uint8_t>(32, 1), std::vector<uint8_t>(16, 2), std::vector<uint8_t>(8, 3),
                   std::vector<uint8_t>(8, 4), std::vector<uint8_t>(8, 5)});
    kernel.SetTexture(0, &dxt);
    FakeImage chain(0x211, 8, 2, FORMAT_A8R8G8B8,
                    {std::vector<uint8_t>(64, 1), std::vector<uint8_t>(16, 2), {}, {}});
    kernel.SetTexture(1, &chain);
    Calls calls = TakeCalls();
    // Five levels of the first image and four of the second make 9, so the levels without bytes
    // are locked and unlocked like the rest.
    EXPECT_EQ(CountStarting(calls, "UnlockRect("), 9u);
}

TEST_F(ResourceCache, AModeChangeDropsEveryCopyAndTheNextBindSendsAgain)
{
    Drawcore& kernel = KernelWithDevice();
    FakeStream stream(0x181, 96);
    FakeImage image(0x111, 8, 8, FORMAT_A8R8G8B8, {std::vector<uint8_t>(256, 0)});
    IVertexStream* streams[] = {&stream};
    kernel.SetStreams(1, streams);
    kernel.SetTexture(0, &image);
    // The append creates the dynamic ring, so two vertex buffers exist when the mode changes: the
    // static copy and the ring.
    kernel.SetDynamicVertices(&stream);
    // The mode is the one already set, yet setting it again still drops every copy.
    EXPECT_EQ(kernel.SetDisplayMode(640, 480, 32, 0, 0, 7), 1);
    Calls dropped = TakeCalls();
    EXPECT_EQ(CountStarting(dropped, "Release(vertices#"), 2u);
    EXPECT_EQ(CountStarting(dropped, "Release(texture#"), 1u);
    EXPECT_EQ(kernel.LookupResource(0x181), nullptr);
    // The same stream must be sent again: the remembered binding has to go with the buffers, or
    // this call would be taken for a repeat and skipped.
    kernel.SetStreams(1, streams);
    EXPECT_EQ(CountStarting(TakeCalls(), "SetStreamSource(0, vertices#"), 1u);
}

// Each pair in streams is a stream number with its components in order; elements is the text
// expected for the finished declaration.
struct SDeclarationCase {
    const char* name;
    std::vector<std::pair<uint32_t, std::vector<SStreamComponent>>> streams;
    std::string elements;
};

TEST_F(ResourceCache, DeclarationsBecomeDeviceElementsAtTheEngineOffsets)
{
    // Elements print as {stream, offset, type, method, usage, index}.
    const SDeclarationCase cases[] = {
        {"position, normal, texture",
         {{0, {{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_FLOAT3, USAGE_NORMAL}, {COMPONENT_FLOAT2, USAGE_TEX1}}}},
         "{0,0,2,0,0,0} {0,12,2,0,3,0} {0,24,1,0,5,0} {255,0,17,0,0,0}"},
        {"two streams",
         {{0, {{COMPONENT_FLOAT3, USAGE_POSITION}}}, {1, {{COMPONENT_FLOAT2, USAGE_TEX1}}}},
         "{0,0,2,0,0,0} {1,0,1,0,5,0} {255,0,17,0,0,0}"},
        {"diffuse and specular",
         {{0, {{COMPONENT_COLOR, USAGE_DIFFUSE}, {COMPONENT_COLOR, USAGE_SPECULAR}}}},
         "{0,0,4,0,10,0} {0,4,4,0,10,1} {255,0,17,0,0,0}"},
        {"ushort and ulong advance by 2 and 4 with types of those sizes",
         {{0, {{COMPONENT_USHORT, USAGE_TEX2}, {COMPONENT_ULONG, USAGE_BLEND}, {COMPONENT_FLOAT1, USAGE_TEX8}}}},
         "{0,0,64,0,5,1} {0,2,65,0,1,0} {0,6,0,0,5,7} {255,0,17,0,0,0}"},
    };
    for (const SDeclarationCase& c : cases) {
        KernelHarness harness;
        Drawcore& kernel = harness.KernelWithDevice();
        auto* declaration = new CStreamDeclaration;
        for (const auto& [stream, components] : c.streams)
            declaration->AddComponents(stream, uint32_t(components.size()), components.data());
        kernel.SetStreamDeclaration(declaration);
        EXPECT_EQ(CountStarting(harness.TakeCalls(), "CreateVertexDeclaration("), 1u) << c.name;
        DXStreamDeclarator* declarator = kernel.FindDeclarator(declaration);
        const CArrayOf<VertexElement>& elements = declarator->GetElements();
        std::string built;
        // The end marker is part of the kernel's array, so the loop prints it too.
        for (uint32_t i = 0; i < elements.GetCount(); ++i) {
            const auto& e = elements.At(i);
            built += (i ? " {" : "{") + std::to_string(e.stream) + "," + std::to_string(e.offset) + "," +
                     std::to_string(e.type) + "," + std::to_string(e.method) + "," + std::to_string(e.usage) + "," +
                     std::to_string(e.usageIndex) + "}";
        }
        EXPECT_EQ(built, c.elements) << c.name;
        // Gives back only the test's own reference; the declarator holds another on its source.
        declaration->Release();
    }
}

TEST_F(ResourceCache, TwoEqualDeclarationsShareOneDeclaratorWhichKeepsItsSourceAlive)
{
    Drawcore& kernel = KernelWithDevice();
    // Both declarations are filled from this one array, so they are equal in content but are
    // separate objects.
    const SStreamComponent components[] = {{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_COLOR, USAGE_DIFFUSE}};
    auto* first = new CStreamDeclaration;
    auto* second = new CStreamDeclaration;
    first->AddComponents(0, 2, components);
    second->AddComponents(0, 2, components);
    kernel.SetStreamDeclaration(first);
    first->Release(); // the declarator's reference keeps it for the comparison
    TakeCalls();
    kernel.SetStreamDeclaration(second);
    Calls calls = TakeCalls();
    EXPECT_EQ(CountStarting(calls, "CreateVertexDeclaration"), 0u);
    // The shared declarator is still sent to the device for the second object, although nothing
    // new is created.
    EXPECT_EQ(CountStarting(calls, "SetVertexDeclaration(declaration#"), 1u);
    second->Release();
}

TEST_F(ResourceCache, VertexShadersAreFoundByTextAndSelectNoDeviceShader)
{
    Drawcore& kernel = KernelWithDevice();
    // The last two are separate objects with the same text, so finding a shader by address would
    // make a second resource.
    FakeShaderConstants none(0, nullptr), text(1, "vs_1_1\nmov oPos, v0\n"), sameText(1, "vs_1_1\nmov oPos, v0\n");
    kernel.SetVertexShader(nullptr);
    kernel.SetVertexShader(&none);
    EXPECT_EQ(kernel.Resources().shaders, nullptr);
    kernel.SetVertexShader(&text);
    CVertexShaderResource* made = kernel.Resources().shaders;
    ASSERT_NE(made, nullptr);
    kernel.SetVertexShader(&sameText);
    EXPECT_EQ(kernel.Resources().shaders, made);
    // No second entry in the list means that the equal text was matched and not added again.
    EXPECT_EQ(made->Next(), nullptr);
    EXPECT_EQ(made->GetDeviceShader(), nullptr) << "the layer's assembler answers not available";
    Calls calls = TakeCalls();
    EXPECT_EQ(CountStarting(calls, "CreateVertexShader"), 0u);
    // One for each of the four SetVertexShader calls above, including the two that carry no
    // shader.
    EXPECT_EQ(CountStarting(calls, "SetVertexShader(null)"), 4u);
}

TEST(ResourceCacheDeathTest, DeviceFailuresOfCopiesEndTheProgramWithTheirMessage)
{
    struct SCase {
        const char* name;
        const char* failingCall;
        std::function<void(Drawcore&)> act;
        std::string message;
    };
    // 16 bytes are far too few for 8192 x 16 pixels, but the size check ends the process before
    // any of them are needed.
    FakeImage wide(0x111, 8192, 16, FORMAT_A8R8G8B8, {std::vector<uint8_t>(16, 0)});
    FakeStream stream(0x181, 96);
    FakeIndices indices(0x131, 6);
    // An empty failingCall means that the kernel itself rejects the input and no device failure is
    // scripted. The messages are regular expressions, which is why brackets and full stops are
    // escaped.
    const SCase cases[] = {
        {"image too wide", "", [&](Drawcore& d) { d.SetTexture(0, &wide); }, "Used texture to big \\(8192x16 - 1\\)\\."},
        {"vertex buffer", "CreateVertexBuffer",
         [&](Drawcore& d) {
             IVertexStream* streams[] = {&stream};
             d.SetStreams(1, streams);
         },
         "CreateVertexBuffer failed \\(D3DERR_OUTOFVIDEOMEMORY\\)\\."},
        {"ring lock", "Lock", [&](Drawcore& d) { d.SetDynamicIndices(&indices); },
         "Lock failed \\(D3DERR_OUTOFVIDEOMEMORY\\)\\."},
        {"declaration", "CreateVertexDeclaration",
         [&](Drawcore& d) {
             auto* declaration = new CStreamDeclaration;
             const SStreamComponent position{COMPONENT_FLOAT3, USAGE_POSITION};
             declaration->AddComponents(0, 1, &position);
             d.SetStreamDeclaration(declaration);
         },
         "DXStreamDeclarator failed \\(D3DERR_OUTOFVIDEOMEMORY\\)\\."},
    };
    // In this style the child process runs the test again from its start instead of continuing
    // from a fork, so the objects above are built anew there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SCase& c : cases) {
        // The harness is made inside the statement, so only the child has a kernel. If the action
        // returns, exit(0) gives the wrong code and the case fails instead of passing unnoticed.
        EXPECT_EXIT(
            {
                KernelHarness fixture;
                Drawcore& kernel = fixture.KernelWithDevice();
                if (*c.failingCall)
                    fixture.recorder->script.failures[c.failingCall] = D3DERR_OUTOFVIDEOMEMORY;
                c.act(kernel);
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.name;
    }
}

} // namespace
} // namespace kv::render::testing
