// The mesh resource read from ".msh" files the tests write, and drawn on the
// recording kernel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "core/testing/mutation_sweep.h"
#include "core/testing/scratch_folder.h"
#include "engine/image/testing/loader_fixture.h"
#include "engine/geometry/index_buffer.h"
#include "engine/scene/mesh.h"
#include "engine/scene/testing/mesh_fixtures.h"
#include "engine/base/testing/recording_drawcore.h"
#include "engine/tests/fake_shader.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"

namespace kv::testing {
namespace {

// Read gives up its stream reference before a test looks at the mesh, so the accessors have to
// work without the test keeping the stream open. The helpers are static, which lets the
// captureless callback of the mutation sweep call Read.
class MeshTest : public CLoaderFixture {
protected:
    // A new mesh without services and the result of reading the bytes into it.
    static std::pair<CMesh*, int32_t> Read(const std::vector<uint8_t>& bytes)
    {
        // The mesh comes back whatever the result, because the tests also look at what a failed
        // load leaves. The caller owns the reference from new and ends with Release.
        IStream* stream = NewByteStream(bytes);
        auto* mesh = new CMesh(nullptr);
        const int32_t result = mesh->Load(stream);
        stream->Release();
        return {mesh, result};
    }

    // Spells an object the way the recording kernel's log does: id 7 becomes "#7", so expected
    // calls can be built as plain text.
    static std::string Id(uint64_t id) { return "#" + std::to_string(id); }
};

TEST_F(MeshTest, ReadsEveryFieldAndCountsOnlyStreamZeroInTheStride)
{
    SMeshFile file = TriangleMesh(2);
    // "Other.png" repeats the variable "tex0", and the first entry for a variable wins. Of the
    // three materials two remain: "Wood.png" for "tex0" and "Bump.png" for "tex1".
    file.materials = {{"Bitmaps/Wood.png", "tex0"}, {"Bitmaps/Other.png", "tex0"}, {"Bitmaps/Bump.png", "tex1"}};
    // A three-float normal takes 12 bytes. The stride stays at the 20 bytes of stream 0 and does
    // not become 32, although the declaration counts both streams.
    file.streams.push_back({{COMPONENT_FLOAT3, USAGE_NORMAL}});
    auto [mesh, result] = Read(WriteMesh(file));
    ASSERT_EQ(result, MESH_LOADED);

    EXPECT_STREQ(mesh->GetName(), "Crate");
    EXPECT_EQ(mesh->GetPrimitiveCount(), 2u);
    EXPECT_EQ(mesh->GetPrimitiveType(), 3u);
    COrientedBox box;
    mesh->GetBox(&box);
    float floats[15];
    // The box is compared as 15 raw floats, which works because the structure's first 60 bytes
    // follow the order of the box in the file.
    std::memcpy(floats, &box, sizeof(floats));
    for (uint32_t i = 0; i < 15; ++i)
        EXPECT_EQ(floats[i], file.box[i]) << "box float " << i;
    EXPECT_STREQ(mesh->GetShaderFile(), "Shader/Mesh.sha");
    EXPECT_EQ(mesh->GetStride(), 20u) << "the normal of stream 1 is not in the stride";
    EXPECT_EQ(mesh->GetStreamDeclaration()->GetStreamCount(), 2u);
    EXPECT_EQ(mesh->GetVertexCount(), 3u);
    EXPECT_EQ(std::memcmp(mesh->GetVertices(), file.vertices.data(), file.vertices.size()), 0);
    auto* indices = static_cast<CIndexBuffer*>(mesh->GetIndexBuffer());
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(indices->GetIndices(), indices->GetIndices() + indices->GetIndexCount()),
              file.indices);

    ASSERT_EQ(mesh->GetFileCount(), 2u) << "a second material of the same variable is dropped";
    EXPECT_STREQ(mesh->GetFile(0)->textureFile, "Bitmaps/Wood.png");
    EXPECT_STREQ(mesh->GetFile(1)->variable, "tex1");
    // Loading alone, with no services, does not count as resolving the mesh.
    EXPECT_FALSE(mesh->IsResolved());
    mesh->Release();
}

// A foreign version has a result of its own, apart from MESH_DAMAGED, and leaves the mesh empty.
// Render then returns 1 even with a null shader, since there is nothing to draw; a loaded mesh
// with a shader file but no services returns 0.
TEST_F(MeshTest, WrongVersionLeavesAnEmptyMeshThatDrawsNothing)
{
    SMeshFile file = TriangleMesh(2);
    file.version = 2;
    auto [mesh, result] = Read(WriteMesh(file));
    EXPECT_EQ(result, MESH_WRONG_VERSION);
    EXPECT_EQ(mesh->GetName(), nullptr);
    CRecordingDrawcore kernel;
    EXPECT_EQ(mesh->Render(&kernel, nullptr), 1);
    EXPECT_TRUE(kernel.Calls().empty());
    mesh->Release();
}

// Pins the border between the two ways of drawing: 499 triangles, or 1497 indices, still go
// through the dynamic buffers, while 500 triangles, or 1500 indices, are bound directly. Both
// meshes have three vertices, so the vertex count does not make the difference.
TEST_F(MeshTest, SmallMeshesUseTheDynamicBuffersAndLargeOnesBindStatically)
{
    struct SCase {
        uint32_t triangles;
        bool dynamic;
    };
    for (const SCase& test : {SCase{499, true}, SCase{500, false}}) {
        SCOPED_TRACE(test.triangles);
        auto [mesh, result] = Read(WriteMesh(TriangleMesh(test.triangles)));
        ASSERT_EQ(result, MESH_LOADED);
        CRecordingDrawcore kernel;
        CFakeShader shader(2);
        // The second draw shows the offsets the dynamic buffers hand back.
        ASSERT_EQ(mesh->Render(&kernel, &shader), 1);
        // Clearing both logs leaves the second draw alone for the comparison. On a fresh kernel,
        // offsets of zero could not be told from offsets that are ignored.
        kernel.ClearLog();
        shader.log.clear();
        ASSERT_EQ(mesh->Render(&kernel, &shader), 1);

        const std::string declaration = "SetStreamDeclaration(" + Id(mesh->GetStreamDeclaration()->GetId()) + ")";
        const std::string vertices = Id(mesh->GetId());
        const std::string indices = Id(mesh->GetIndexBuffer()->GetId());
        const std::string count = std::to_string(test.triangles);
        std::vector<std::string> expected;
        if (test.dynamic) {
            // The first draw put three vertices and 3 * 499 = 1497 indices into the dynamic
            // buffers, so the second starts at vertex 3 and index 1497: "Draw(3, 3, 1497, 499, 0,
            // 3)".
            const std::string draw = "Draw(3, 3, " + std::to_string(test.triangles * 3) + ", " + count + ", 0, 3)";
            expected = {declaration, "SetDynamicVertices(" + vertices + ")", "SetDynamicIndices(" + indices + ")",
                        draw, draw};
        } else {
            // Directly bound buffers hold this mesh's data from their start, so both offsets are 0
            // on the second draw as well.
            const std::string draw = "Draw(3, 0, 0, " + count + ", 0, 3)";
            expected = {declaration, "SetStreams(1, " + vertices + ")", "SetIndices(" + indices + ")", draw, draw};
        }
        // The buffers are set once and the draw is repeated for each of the shader's two passes,
        // which is why its text is expected twice.
        EXPECT_EQ(kernel.Texts(), expected);
        EXPECT_EQ(shader.log, (std::vector<std::string>{"ApplyPass(0)", "ApplyPass(1)", "EndPass"}));
        mesh->Release();
    }
}

TEST_F(MeshTest, SmallMeshWithoutIndicesDrawsUnindexed)
{
    SMeshFile file = TriangleMesh(1);
    file.hasIndices = false;
    file.indices.clear();
    auto [mesh, result] = Read(WriteMesh(file));
    ASSERT_EQ(result, MESH_LOADED);
    CRecordingDrawcore kernel;
    CFakeShader shader(1);
    EXPECT_EQ(mesh->Render(&kernel, &shader), 1);
    // The index binding is set to null explicitly, so a buffer left by an earlier draw is not in
    // force. The filter leaves the vertex and declaration calls out of the comparison.
    EXPECT_EQ(kernel.Texts({"SetDynamicIndices", "SetIndices", "Draw"}),
              (std::vector<std::string>{"SetIndices(null)", "Draw(3, 0, 0, 1, 0, 3)"}));
    mesh->Release();
}

// A null shader argument makes the mesh depend on the shader file it names, and loading that takes
// services. With neither, Render returns 0 before its first kernel call, so no kernel state is
// left half set.
TEST_F(MeshTest, WithoutAnyShaderNothingIsDrawn)
{
    auto [mesh, result] = Read(WriteMesh(TriangleMesh(1)));
    ASSERT_EQ(result, MESH_LOADED);
    CRecordingDrawcore kernel;
    EXPECT_EQ(mesh->Render(&kernel, nullptr), 0) << "a shader file but no services to load it";
    EXPECT_TRUE(kernel.Calls().empty());
    mesh->Release();
}

TEST_F(MeshTest, EveryCutOfAValidFileIsRefusedWithNothingLeftBehind)
{
    SMeshFile file = TriangleMesh(2);
    file.materials = {{"Bitmaps/Wood.png", "tex0"}};
    // A stream with zero components sits between two filled ones, so the cuts also fall around an
    // empty component list.
    file.streams.push_back({});
    file.streams.push_back({{COMPONENT_FLOAT3, USAGE_NORMAL}});
    const std::vector<uint8_t> bytes = WriteMesh(file);
    // The loop covers every proper prefix, from no bytes to all but the last. A refused file must
    // also leave the primitive count at 0, whichever field the data ended in.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        auto [mesh, result] = Read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        EXPECT_EQ(result, MESH_DAMAGED) << "cut at " << cut;
        EXPECT_EQ(mesh->GetPrimitiveCount(), 0u) << "cut at " << cut;
        mesh->Release();
        // Counted after the mesh is released, so a block still live here is one the failed load
        // allocated and lost.
        EXPECT_EQ(LiveBlocksSinceMark(), 0) << "cut at " << cut;
    }
    // The uncut bytes must load, or the refusals above would say nothing about the cuts.
    auto [mesh, result] = Read(bytes);
    EXPECT_EQ(result, MESH_LOADED);
    mesh->Release();
}

TEST_F(MeshTest, CountsReachingPastTheFileAreRefused)
{
    // Each case overwrites one 32-bit count of a valid file.
    SMeshFile file = TriangleMesh(1);
    file.materials = {{"A.png", "tex0"}};
    const std::vector<uint8_t> valid = WriteMesh(file);
    const size_t nameLength = 4;
    // The sum is what precedes the count: version, name length, "Crate", two words, the 60-byte
    // box and one more word, together 85. Three 16-bit indices then put the material count at 85 +
    // 4 + 6 = 95.
    const size_t indexCount = 4 + 4 + 5 + 4 + 4 + 60 + 4;
    const size_t materialCount = indexCount + 4 + 3 * 2;
    // "A.png", "tex0" and the 15-character shader file each follow a length word. That puts the
    // stream count at 95 + 40 = 135, the component count at 139 and the vertex count at 159.
    const size_t streamCount = materialCount + 4 + 4 + 5 + 4 + 4 + 4 + 15;
    const size_t componentCount = streamCount + 4;
    const size_t vertexCount = componentCount + 4 + 16;
    struct SCase {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Some of these counts break a size computed in 32 bits: 0x10000000 vertices of 20 bytes are
    // 0x140000000 bytes, which would be cut to 0x40000000, and 0x40000000 indices of 2 bytes are
    // 0x80000000, negative as a signed number.
    const SCase cases[] = {
        {"name length", nameLength, 0x7FFFFFF0u},
        {"index count", indexCount, 0x40000000u},
        {"material count", materialCount, 0x7FFFFFFFu},
        {"stream count", streamCount, 0xFFFFFFFFu},
        {"component count", componentCount, 0x20000000u},
        {"vertex count", vertexCount, 0x10000000u},
    };
    for (const SCase& test : cases) {
        std::vector<uint8_t> bytes = valid;
        // Writes the value low byte first, so 0x10000000 becomes 00 00 00 10. The checked at()
        // throws if an offset lies outside the file.
        for (uint32_t i = 0; i < 4; ++i)
            bytes.at(test.offset + i) = uint8_t(test.value >> (8 * i));
        auto [mesh, result] = Read(bytes);
        EXPECT_EQ(result, MESH_DAMAGED) << test.what;
        mesh->Release();
        EXPECT_EQ(LiveBlocksSinceMark(), 0) << test.what;
    }
    // The offsets above point at the counts of the valid file.
    uint32_t vertices = 0;
    // The vertex count has the last offset, summed from the count offsets before it, so a wrong
    // size in an earlier term would make this read something other than 3.
    std::memcpy(&vertices, valid.data() + vertexCount, 4);
    EXPECT_EQ(vertices, 3u);
}

TEST_F(MeshTest, EmptyStringsReadTheSameFromMemoryAndFromAFile)
{
    struct SCase {
        const char* what;
        std::function<void(SMeshFile&)> change;
        std::function<const char*(CMesh*)> read;
    };
    // An empty string must come back as "" and not as null, which EXPECT_STREQ tells apart. The
    // material getters give null when there is no material, so a dropped one fails the comparison
    // instead of being dereferenced.
    const SCase cases[] = {
        {"name", [](SMeshFile& f) { f.name.clear(); }, [](CMesh* m) { return m->GetName(); }},
        {"texture file", [](SMeshFile& f) { f.materials = {{"", "tex0"}}; },
         [](CMesh* m) { return m->GetFileCount() ? m->GetFile(0)->textureFile : nullptr; }},
        {"variable", [](SMeshFile& f) { f.materials = {{"A.png", ""}}; },
         [](CMesh* m) { return m->GetFileCount() ? m->GetFile(0)->variable : nullptr; }},
        {"shader file", [](SMeshFile& f) { f.shaderFile.clear(); }, [](CMesh* m) { return m->GetShaderFile(); }},
    };
    const kv::test::CScratchFolder folder("kv_mesh_strings");
    for (const SCase& c : cases) {
        SMeshFile file = TriangleMesh(1);
        c.change(file);
        const std::vector<uint8_t> bytes = WriteMesh(file);
        folder.Write("empty.msh", bytes);
        // Both streams hold the same bytes, so a difference in result points to the kind of
        // stream, for instance to how it answers a read of zero bytes.
        IStream* streams[] = {NewByteStream(bytes), core::OpenFileStream(folder.At("empty.msh").c_str(), "empty.msh",
                                                                         OPEN_READ, SHARE_DENY_NONE, nullptr)};
        for (IStream* stream : streams) {
            ASSERT_NE(stream, nullptr) << c.what;
            auto* mesh = new CMesh(nullptr);
            EXPECT_EQ(mesh->Load(stream), MESH_LOADED) << c.what << " from " << stream->GetName();
            EXPECT_STREQ(c.read(mesh), "") << c.what << " from " << stream->GetName();
            EXPECT_EQ(mesh->GetPrimitiveCount(), 1u) << c.what << " from " << stream->GetName();
            mesh->Release();
            stream->Release();
        }
    }
}

TEST_F(MeshTest, DrawsThatReachPastTheMeshesOwnDataAreRefused)
{
    // Three vertices; the base file draws two triangles over six indices.
    struct SCase {
        const char* what;
        std::function<void(SMeshFile&)> change;
        int32_t result;
    };
    // For n primitives a triangle list uses 3n elements, a strip or fan n + 2, a line strip n + 1
    // and a point list n. Four strip triangles therefore fit the six indices, while five fan
    // triangles need seven. The elements are indices if the mesh has them and vertices otherwise.
    const SCase cases[] = {
        {"the file as written", [](SMeshFile&) {}, MESH_LOADED},
        {"index past the vertex count", [](SMeshFile& f) { f.indices[4] = 3; }, MESH_DAMAGED},
        {"more triangles than indices", [](SMeshFile& f) { f.primitiveCount = 3; }, MESH_DAMAGED},
        {"index past the vertices beyond the drawn range is not read",
         [](SMeshFile& f) {
             // One triangle reads indices 0 to 2, so the 900 in slot 5 lies outside the drawn
             // range and does not condemn the file.
             f.primitiveCount = 1;
             f.indices[5] = 900;
         },
         MESH_LOADED},
        {"strip of four triangles over six indices", [](SMeshFile& f) { f.primitiveType = 4; f.primitiveCount = 4; },
         MESH_LOADED},
        {"fan of five triangles over six indices", [](SMeshFile& f) { f.primitiveType = 5; f.primitiveCount = 5; },
         MESH_DAMAGED},
        {"unindexed list needing six vertices",
         [](SMeshFile& f) {
             f.hasIndices = false;
             f.indices.clear();
         },
         MESH_DAMAGED},
        {"unindexed line strip over three vertices",
         [](SMeshFile& f) {
             // The two primitives of the base file become two line segments, which need 2 + 1 = 3
             // vertices, exactly as many as there are.
             f.hasIndices = false;
             f.indices.clear();
             f.primitiveType = 2;
         },
         MESH_LOADED},
        {"point list of three", [](SMeshFile& f) { f.primitiveType = 0; f.primitiveCount = 3; }, MESH_LOADED},
        {"primitive type the kernel has not", [](SMeshFile& f) { f.primitiveType = 6; }, MESH_DAMAGED},
        {"primitive type of all bits", [](SMeshFile& f) { f.primitiveType = 0xFFFFFFFFu; }, MESH_DAMAGED},
        {"no primitives draw nothing and need nothing",
         [](SMeshFile& f) {
             // With a count of 0 the type does not matter, so even 77 loads, whereas type 6 with
             // two primitives is refused.
             f.primitiveCount = 0;
             f.primitiveType = 77;
         },
         MESH_LOADED},
    };
    for (const SCase& c : cases) {
        SMeshFile file = TriangleMesh(2);
        c.change(file);
        auto [mesh, result] = Read(WriteMesh(file));
        EXPECT_EQ(result, c.result) << c.what;
        if (result != MESH_LOADED) {
            EXPECT_EQ(mesh->GetPrimitiveCount(), 0u) << c.what;
        }
        mesh->Release();
    }
}


TEST_F(MeshTest, DamagedMeshesAreRefusedOrDrawInsideTheirData)
{
    SMeshFile file = TriangleMesh(4);
    file.materials = {{"Bitmaps/Wood.png", "tex0"}};
    file.streams.push_back({{COMPONENT_FLOAT3, USAGE_NORMAL}});
    const kv::test::SSweepReport report =
        kv::test::RunMutationSweep(WriteMesh(file), {}, [](const std::vector<uint8_t>& bytes) {
            auto [mesh, result] = Read(bytes);
            const bool loaded = result == MESH_LOADED;
            if (!loaded) {
                EXPECT_EQ(mesh->GetPrimitiveCount(), 0u);
            } else if (auto* indices = static_cast<CIndexBuffer*>(mesh->GetIndexBuffer())) {
                // A mesh that loads names only vertices it holds.
                const uint32_t drawn = std::min(indices->GetIndexCount(), 3 * mesh->GetPrimitiveCount());
                // The smaller count keeps this loop inside the index array even if the loader had
                // accepted too many primitives. Three indices per primitive holds for type 3, so
                // the loop condition skips the other types.
                for (uint32_t i = 0; i < drawn && mesh->GetPrimitiveType() == 3; ++i)
                    EXPECT_LT(indices->GetIndices()[i], mesh->GetVertexCount());
            }
            mesh->Release();
            // A successful load is not a failure in itself: a changed byte in a vertex coordinate,
            // for example, can still leave a mesh that draws within its data.
            return loaded;
        });
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}

} // namespace
} // namespace kv::testing
