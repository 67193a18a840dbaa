/*
 * Parses streamdecl elements from text and checks which streams and components reach the
 * CStreamDeclaration. Build turns a text into a config document and passes its first element to
 * ParseStreamDecl; the caller gets the new declaration and must release it. Layout then writes the
 * declaration as a string of numbers, so a table row can state the whole outcome in one literal.
 * The last test puts parsed declarations to use, for a vertex stream's stride and for comparison
 * by content.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/dynamic_array.h"
#include "engine/geometry/stream_declaration.h"
#include "engine/geometry/stream_declaration_parser.h"
#include "engine/geometry/vertex_stream.h"
#include "kv/IConfigNode.h"
#include "core/testing/config_module_fixture.h"

namespace kv::test {
namespace {

// "type/usage type/usage | ..." per stream, streams separated by " | ".
std::string Layout(CStreamDeclaration* declaration)
{
    // Each component brings its own leading space, so a non-empty first stream starts with one and
    // an empty stream prints nothing: an empty stream followed by float3 position gives " | 1/1".
    std::string out;
    CArrayOf<SStreamComponent> components;
    for (uint32_t stream = 0; stream < declaration->GetStreamCount(); ++stream) {
        if (stream > 0)
            out += " |";
        // GetStream replaces what the array held, so one array serves all the streams.
        declaration->GetStream(&components.Untyped(), stream);
        for (uint32_t i = 0; i < components.GetCount(); ++i) {
            const SStreamComponent& component = components.At(i);
            out += " " + std::to_string(component.type) + "/" + std::to_string(component.usage);
        }
    }
    return out;
}

std::string Component(const char* comp, const char* type)
{
    return std::string("<component comp=\"") + comp + "\" type=\"" + type + "\"/>";
}

// The layout is a bare pointer, so a string built at run time must outlive the table that refers
// to it, as sixteenStreams does below.
struct SDeclarationCase {
    const char* name;
    std::string text;
    int32_t result;
    const char* layout;
};

class StreamDeclarationParserTest : public ConfigModuleTest {
protected:
    // Parses the text's first element into a new declaration.
    CStreamDeclaration* Build(const std::string& text, int32_t* result)
    {
        IConfigNode* document = ParseText(text);
        // EXPECT with an explicit return is used because a fatal assertion cannot leave a function
        // that returns a value. In that case the result stays as the caller set it.
        EXPECT_NE(document, nullptr) << text;
        if (!document)
            return nullptr;
        IConfigNode* element = document->FirstChild(nullptr);
        auto* declaration = new CStreamDeclaration();
        *result = ParseStreamDecl(declaration, element);
        // The declaration holds its own copy of the layout, so both nodes can go before it is
        // read.
        element->Release();
        document->Release();
        return declaration;
    }
};

TEST_F(StreamDeclarationParserTest, ElementsBecomeStreamsOfKnownComponents)
{
    // Eight components are tex1 and the ninth is spec, so the output would show if the ninth had
    // been kept in place of another.
    std::string nine;
    for (int i = 0; i < 9; ++i)
        nine += Component(i == 8 ? "spec" : "tex1", "float2");
    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += "<stream>" + Component("pos", "float1") + "</stream>";
    // The expected text for streams 0 to 15: one entry without a separator, then fifteen with one.
    // 3/1 is float1 as position.
    std::string sixteenStreams = " 3/1";
    for (int i = 1; i < 16; ++i)
        sixteenStreams += " | 3/1";

    // Unknown words and nodes are skipped without failing the parse: the keyword row has a fault
    // in each component and still returns 1 with nothing added. Only an element with another name
    // than streamdecl gives 0. In the expected layouts 1/1 is float3 position, 1/2 float3 normal
    // and 2/16 float2 tex1.
    const SDeclarationCase cases[] = {
        {"one stream", "<streamdecl><stream>" + Component("pos", "float3") + Component("normal", "float3") +
                           Component("tex1", "float2") + "</stream></streamdecl>",
         1, " 1/1 1/2 2/16"},
        {"keywords compare with case",
         "<streamdecl><stream>" + Component("Pos", "float3") + Component("pos", "Float3") + Component("tex9", "float2") +
             Component("normal", "float5") + Component("", "") + "<component type=\"float3\"/></stream></streamdecl>",
         1, ""},
        {"ninth component dropped", "<streamdecl><stream>" + nine + "</stream></streamdecl>", 1,
         " 2/16 2/16 2/16 2/16 2/16 2/16 2/16 2/16"},
        {"empty stream keeps its index",
         "<streamdecl><stream/><stream>" + Component("pos", "float3") + "</stream></streamdecl>", 1, " | 1/1"},
        {"streams past 15 dropped", "<streamdecl>" + seventeen + "</streamdecl>", 1, sixteenStreams.c_str()},
        {"other nodes ignored",
         "<streamdecl><?lua x?><other>" + Component("pos", "float3") + "</other><stream><Component comp=\"pos\" "
             "type=\"float3\"/>" + Component("normal", "float3") + "</stream></streamdecl>",
         1, " 1/2"},
        {"other element name", "<StreamDecl><stream>" + Component("pos", "float3") + "</stream></StreamDecl>", 0, ""},
    };
    for (const SDeclarationCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Starts at a value that no row expects, so a parser that never reported a result would be
        // noticed.
        int32_t result = -1;
        CStreamDeclaration* declaration = Build(test.text, &result);
        ASSERT_NE(declaration, nullptr);
        EXPECT_EQ(result, test.result);
        EXPECT_EQ(Layout(declaration), test.layout);
        declaration->Release();
    }
}

TEST_F(StreamDeclarationParserTest, ParsedLayoutSetsTheStrideAndComparesByContent)
{
    const std::string text = "<streamdecl><stream>" + Component("pos", "float3") + Component("normal", "float3") +
                             Component("tex1", "float2") + "</stream></streamdecl>";
    const std::string reordered = "<streamdecl><stream>" + Component("normal", "float3") + Component("pos", "float3") +
                                  Component("tex1", "float2") + "</stream></streamdecl>";
    int32_t result = 0;
    CStreamDeclaration* first = Build(text, &result);
    CStreamDeclaration* second = Build(text, &result);
    CStreamDeclaration* other = Build(reordered, &result);
    ASSERT_TRUE(first && second && other);
    EXPECT_EQ(first->Equals(second), 1);
    // Both hold the same three components and have the same stride; the order alone makes them
    // unequal.
    EXPECT_EQ(first->Equals(other), 0);

    auto* vertices = new CTypedVertexStream();
    vertices->SetStreamDecl(first);
    // The stride comes from the parsed types: 12 + 12 + 8 bytes.
    EXPECT_EQ(vertices->GetStride(), 32u);
    vertices->Release();
    for (CStreamDeclaration* declaration : {first, second, other})
        declaration->Release();
}

} // namespace
} // namespace kv::test
