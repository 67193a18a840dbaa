/*
 * Makes calls on a drawcore that records them and checks what the record says: the text of each
 * call, its raw values, and the data and versions of the buffers bound at that moment. Other tests
 * check the answers to queries, which a test can set beforehand, and the matrices kept for each
 * transform kind. The fixture supplies one vertex stream whose declaration holds a single
 * position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dynamic_array.h"
#include "engine/image/image.h"
#include "engine/geometry/index_buffer.h"
#include "engine/geometry/stream_declaration.h"
#include "engine/base/testing/recording_drawcore.h"
#include "engine/geometry/vertex_stream.h"

using kv::testing::CRecordingDrawcore;

namespace {

// Must match the single FLOAT3 component the fixture declares, since its arrays are handed to
// SetData and recorded bytes are read back as this type.
struct SPoint {
    float x, y, z;
};

class RecordingDrawcoreTest : public ::testing::Test {
protected:
    RecordingDrawcoreTest()
    {
        const SStreamComponent position = {COMPONENT_FLOAT3, USAGE_POSITION};
        m_declaration->AddComponents(0, 1, &position);
        // SetData is later given only a vertex count and a pointer, so the stream needs its
        // declaration before any data.
        m_stream->SetStreamDecl(m_declaration);
    }
    ~RecordingDrawcoreTest() override
    {
        // Gives back the references the member initialisers created. The kernel is a member too
        // and is destroyed only after this body has run.
        m_stream->Release();
        m_declaration->Release();
    }

    CRecordingDrawcore m_kernel;
    kv::CStreamDeclaration* m_declaration = new kv::CStreamDeclaration;
    kv::CVertexBuffer* m_stream = new kv::CVertexBuffer;
};

} // namespace

TEST_F(RecordingDrawcoreTest, LogReadsLikeTheCalls)
{
    kv::CImage* image = kv::CImage::Create(FORMAT_A8, 1, 1, 1);
    m_kernel.BeginFrame();
    m_kernel.SetCullMode(3);
    m_kernel.SetFog(3, 0.5f, 100, 0x00FF8000);
    m_kernel.SetTexture(0, image);
    m_kernel.SetTexture(1, nullptr);
    m_kernel.Draw(9, 0, 12, 2, 0, 5);
    m_kernel.EndFrame();
    m_kernel.Clear(7, 0xFF000000, 1.0f, 0);
    // The id is known only at run time, so the expected text is built from it. The log writes a
    // texture as # and its id and a null as "null", colours as eight hexadecimal digits, and 1.0f
    // as plain 1.
    const std::string texture = "SetTexture(0, #" + std::to_string(image->GetId()) + ")";
    EXPECT_EQ(m_kernel.Texts(), (std::vector<std::string>{"BeginFrame()", "SetCullMode(3)",
                                                          "SetFog(3, 0.5, 100, 0x00FF8000)", texture,
                                                          "SetTexture(1, null)", "Draw(9, 0, 12, 2, 0, 5)",
                                                          "EndFrame()", "Clear(7, 0xFF000000, 1, 0)"}));
    // Given names, Texts keeps only those calls, still in the order they were made.
    EXPECT_EQ(m_kernel.Texts({"SetTexture"}), (std::vector<std::string>{texture, "SetTexture(1, null)"}));
    EXPECT_EQ(m_kernel.Find("Draw").at(0)->values, (std::vector<uint64_t>{9, 0, 12, 2, 0, 5}));
    EXPECT_EQ(m_kernel.GetBoundTexture(0), image);
    image->Release();
}

TEST_F(RecordingDrawcoreTest, BoundStreamsAreCopiedWhenTheyAreBound)
{
    const SPoint first[] = {{1, 2, 3}, {4, 5, 6}};
    m_stream->SetData(2, first);
    IVertexStream* streams[] = {m_stream, nullptr};
    m_kernel.SetStreams(2, streams);
    const SPoint second[] = {{7, 8, 9}};
    // Replaces the data after the bind, which moves the stream from version 1 to version 2. The
    // bind must go on showing the two old points, and the dynamic calls below the single new one.
    m_stream->SetData(1, second);
    const uint32_t start0 = m_kernel.SetDynamicVertices(m_stream);
    const uint32_t start1 = m_kernel.SetDynamicVertices(m_stream);

    const auto bound = m_kernel.Find("SetStreams");
    ASSERT_EQ(bound.size(), 1u);
    // The values are the stream count and then one id per slot. The null slot is recorded as id 0,
    // version 0 and no data.
    EXPECT_EQ(bound[0]->values, (std::vector<uint64_t>{2, m_stream->GetId(), 0}));
    EXPECT_EQ(bound[0]->versions, (std::vector<uint32_t>{1, 0}));
    const auto copied = bound[0]->DataAs<SPoint>(0);
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[1].z, 6.0f);
    EXPECT_TRUE(bound[0]->data[1].empty());

    EXPECT_EQ(start0, 0u);
    // The return value is the first vertex of the appended data. Each call adds one vertex, so the
    // second starts at 1; the three indices below make the second index call start at 3 in the
    // same way.
    EXPECT_EQ(start1, 1u);
    const auto dynamic = m_kernel.Find("SetDynamicVertices");
    EXPECT_EQ(dynamic[0]->versions, (std::vector<uint32_t>{2}));
    EXPECT_EQ(dynamic[0]->DataAs<SPoint>(0).at(0).x, 7.0f);

    auto* indices = new kv::CIndexBuffer;
    const uint16_t triangle[] = {0, 1, 2};
    indices->SetData(3, triangle);
    m_kernel.SetIndices(indices);
    EXPECT_EQ(m_kernel.SetDynamicIndices(indices), 0u);
    EXPECT_EQ(m_kernel.SetDynamicIndices(indices), 3u);
    EXPECT_EQ(m_kernel.Find("SetIndices").at(0)->DataAs<uint16_t>(0), (std::vector<uint16_t>{0, 1, 2}));
    indices->Release();

    m_kernel.SetStreamDeclaration(m_declaration);
    const auto layout = m_kernel.Find("SetStreamDeclaration").at(0)->DataAs<SStreamComponent>(0);
    ASSERT_EQ(layout.size(), 1u);
    EXPECT_EQ(layout[0].usage, uint32_t(USAGE_POSITION));
}

TEST_F(RecordingDrawcoreTest, QueriesAnswerWhatTheTestSet)
{
    m_kernel.SetCapability(CAPABILITY_VERTEX_SHADER_CONSTANTS, 256);
    m_kernel.SetTextureFormatAccepted(FORMAT_R8G8B8, false);
    m_kernel.SetFormatSupported(FORMAT_DXT3, false);
    struct Case {
        const char* what;
        uint32_t answer, expected;
    };
    // The answers are taken while this table is built, so the settings above have to come first.
    // Capability 12 lies past the table and answers 0 instead of failing.
    const Case cases[] = {
        {"cached stages", m_kernel.GetCapability(CAPABILITY_CACHED_TEXTURE_STAGES), 8},
        {"past the table", m_kernel.GetCapability(12), 0},
        {"set by the test", m_kernel.GetCapability(CAPABILITY_VERTEX_SHADER_CONSTANTS), 256},
        {"refused texture format", uint32_t(m_kernel.CheckTextureFormat(FORMAT_R8G8B8)), 0},
        {"accepted texture format", uint32_t(m_kernel.CheckTextureFormat(FORMAT_X8R8G8B8)), 1},
        {"unprobed DXT", uint32_t(m_kernel.IsFormatSupported(FORMAT_DXT3)), 0},
        {"other formats", uint32_t(m_kernel.IsFormatSupported(FORMAT_DXT1)), 1},
        {"reserved C", uint32_t(m_kernel.ReservedC(5, 6)), 0},
        {"reserved A", uint32_t(m_kernel.ReservedA(5)), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.what;

    kv::CArrayOf<SDisplayMode> modes;
    EXPECT_EQ(m_kernel.GetDisplayModes(&modes.Untyped()), 1);
    EXPECT_EQ(modes.GetCount(), 3u);
    EXPECT_EQ(modes.At(1).width, 800u);
    // With no modes to give, the call returns 0 and leaves the caller's array alone: it still
    // holds the three entries from before.
    m_kernel.SetDisplayModeList({});
    EXPECT_EQ(m_kernel.GetDisplayModes(&modes.Untyped()), 0);
    EXPECT_EQ(modes.GetCount(), 3u);
}

TEST_F(RecordingDrawcoreTest, TransformsAreKeptPerKindUpToTheLastTextureStage)
{
    kv::CMatrix4 projection;
    projection.SetPerspective(45, 1, 1, 100);
    m_kernel.SetTransform(TRANSFORM_PROJECTION, &projection);
    kv::CMatrix4 other(false);
    m_kernel.SetTransform(11, &other);
    // Setting kind 11 has not disturbed the projection, and the world matrix, which was never set,
    // still has 1 in its first element.
    EXPECT_EQ(m_kernel.GetTransform(TRANSFORM_PROJECTION).m[11], 1.0f);
    EXPECT_EQ(m_kernel.GetTransform(TRANSFORM_WORLD).m[0], 1.0f);
    // The text names only the kind; the matrix itself is kept in the recorded call.
    EXPECT_EQ(m_kernel.Texts({"SetTransform"}), (std::vector<std::string>{"SetTransform(2)", "SetTransform(11)"}));
    EXPECT_EQ(m_kernel.Find("SetTransform").at(0)->matrix.m[14], projection.m[14]);
}
