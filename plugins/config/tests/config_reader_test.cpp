#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/scratch_folder.h"
#include "kv/IConfigNode.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/Ref.h"
#include "core/testing/config_module_fixture.h"
#include "plugins/config/config_node.h"
#include "plugins/config/document_printer.h"

namespace kv::test {
namespace {

// One line per visible node, indented by depth: "E name a=1 b=2" for
// elements (attributes in order), "P name text" for instructions.
void Outline(IConfigNode* parent, int depth, std::string& out)
{
    for (CRef<IConfigNode> node(parent->FirstChild(nullptr)); node; node.Reset(node->NextSibling(nullptr))) {
        out.append(size_t(depth) * 2, ' ');
        if (node->GetType() == CONFIG_NODE_INSTRUCTION) {
            out += std::string("P ") + node->GetName() + " " + node->GetText() + "\n";
        } else {
            out += std::string("E ") + node->GetName();
            if (*node->GetText())
                out += std::string(" '") + node->GetText() + "'";
            out += "\n";
            Outline(node.Get(), depth + 1, out);
        }
    }
}

class ConfigReaderTest : public ConfigModuleTest {
protected:
    std::string Save(IConfigNode* document)
    {
        const CRef<IStream> stream(NewStream(""));
        EXPECT_EQ(document->Save(stream.Get()), 1);
        return Content(stream.Get());
    }

    static std::string OutlineOf(IConfigNode* document)
    {
        std::string out;
        Outline(document, 0, out);
        return out;
    }
};

struct SParseCase {
    const char* name;
    const char* text;
    const char* outline; // null: the text must not give a document
};

const SParseCase kParseCases[] = {
    {"declaration and comment before the root", "<?xml version=\"1.0\"?>\n<!-- settings -->\n<config><a/></config>",
     "E config\n  E a\n"},
    {"instruction alone", "<?lua print('hi') ?>", "P lua print('hi') \n"},
    {"instructions at top level and inside elements",
     "<?lua top()?>\n<gui>\n  <?lua inner()?>\n  <static Text=\"x\"/>\n</gui>", "P lua top()\nE gui\n  P lua inner()\n  E static\n"},
    {"text and comments between elements are not nodes", "<a>\n  hello\n  <!--x--><b/>tail<c/></a>", "E a '\n  hello\n  '\n  E b\n  E c\n"},
    {"several top-level elements", "<a/><b/>", "E a\nE b\n"},
    {"byte order mark", "\xEF\xBB\xBF<a/>", "E a\n"},
    {"empty", "", nullptr},
    {"blanks only", " \n\t ", nullptr},
    {"comment only", "<!-- nothing -->", nullptr},
    {"declaration only", "<?xml version=\"1.0\"?>", nullptr},
    {"text only", "just words", nullptr},
    {"unclosed element", "<config><screen></config>", nullptr},
    {"truncated", "<config><screen width=\"8", nullptr},
    {"unquoted attribute", "<a b=1/>", nullptr},
    {"unterminated instruction", "<?lua print(1)", nullptr},
    {"second root cut short", "<a/><b>", nullptr},
};

TEST_F(ConfigReaderTest, ParseShowsElementsAndInstructionsOnlyAndRejectsBrokenText)
{
    for (const SParseCase& test : kParseCases) {
        SCOPED_TRACE(test.name);
        const CRef<IConfigNode> document(ParseText(test.text));
        if (!test.outline) {
            EXPECT_EQ(document.Get(), nullptr);
            continue;
        }
        ASSERT_NE(document.Get(), nullptr);
        EXPECT_EQ(document->GetType(), CONFIG_NODE_DOCUMENT);
        EXPECT_EQ(OutlineOf(document.Get()), test.outline);
    }
}

TEST_F(ConfigReaderTest, NamedWalkFindsElementsOfThatNameWithRegardToCase)
{
    const CRef<IConfigNode> document(ParseText("<r><?item x?><item n=\"1\"/><Item n=\"2\"/><other/><item n=\"3\"/></r>"));
    ASSERT_NE(document.Get(), nullptr);
    const CRef<IConfigNode> root(document->FirstChild("r"));
    ASSERT_NE(root.Get(), nullptr);
    EXPECT_EQ(document->FirstChild("R"), nullptr);

    std::string found;
    for (CRef<IConfigNode> item(root->FirstChild("item")); item; item.Reset(item->NextSibling("item")))
        found += std::to_string(item->GetInt("n", -1));
    EXPECT_EQ(found, "13");

    const CRef<IConfigNode> last(root->LastChild("item"));
    ASSERT_NE(last.Get(), nullptr);
    const CRef<IConfigNode> previous(last->PreviousSibling("item"));
    ASSERT_NE(previous.Get(), nullptr);
    EXPECT_EQ(previous->GetInt("n", -1), 1);
    const CRef<IConfigNode> parent(previous->GetParent());
    ASSERT_NE(parent.Get(), nullptr);
    EXPECT_STREQ(parent->GetName(), "r");
}

// A document built through the setters holds every kind of value and every
// character that the text form must protect.
TEST_F(ConfigReaderTest, SavedDocumentReadsBackToTheSameTreeAndValues)
{
    static const float kFloats[] = {0.1f,     -0.0f, 1.0f / 3.0f, FLT_MIN,   FLT_MAX,  -FLT_MAX,
                                    1e-45f,   16777217.0f, 123456.789f, 2.5e-30f, std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity()};
    static const int32_t kInts[] = {0, 1, -1, INT32_MAX, INT32_MIN, 800};
    static const char* const kTexts[] = {
        "",
        "plain",
        "<tag attr=\"q\" other='s'> & &amp; ]]>",
        "tab\there\nnew line\r\ncarriage\rend",
        "\x01\x1F control",
        "bytes \xE9\xE8\x80\x9F\xFF above 127",
        "  leading and trailing blanks  ",
    };
    static const float kVector[4] = {1.5f, -0.25f, 3e10f, -0.0f};

    const CRef<IConfigNode> document(m_config->CreateDocument());
    ASSERT_NE(document.Get(), nullptr);
    const CRef<IConfigNode> top(document->AddChild("lua", CONFIG_NODE_INSTRUCTION));
    ASSERT_NE(top.Get(), nullptr);
    EXPECT_EQ(top->SetText("print(\"a<b & c\")"), 1);
    const CRef<IConfigNode> root(document->AddChild("values", 0));
    ASSERT_NE(root.Get(), nullptr);
    for (size_t i = 0; i < std::size(kFloats); ++i)
        EXPECT_EQ(root->SetFloat(("f" + std::to_string(i)).c_str(), kFloats[i]), 1);
    for (size_t i = 0; i < std::size(kInts); ++i)
        EXPECT_EQ(root->SetInt(("i" + std::to_string(i)).c_str(), kInts[i]), 1);
    const CRef<IConfigNode> texts(root->AddChild("texts", CONFIG_NODE_ELEMENT));
    for (size_t i = 0; i < std::size(kTexts); ++i)
        EXPECT_EQ(texts->SetString(("t" + std::to_string(i)).c_str(), kTexts[i]), 1);
    const CRef<IConfigNode> inner(texts->AddChild("lua", CONFIG_NODE_INSTRUCTION));
    inner->SetText("inner()");
    const CRef<IConfigNode> misc(root->AddChild("misc", 0));
    misc->SetBool("yes", 1);
    misc->SetBool("no", 0);
    misc->SetColor("color", 0x80FF0010u);
    misc->SetVector3("v3", kVector);
    misc->SetVector4("v4", kVector);
    misc->SetIntPair("pair", -3, 0x7FFFFFFF);
    misc->SetText("character data \xE9 <&>");
    // Replacing keeps one attribute in its place.
    misc->SetInt("replaced", 1);
    misc->SetInt("replaced", 2);

    const std::string saved = Save(document.Get());

    const CRef<IConfigNode> reread(ParseText(saved));
    ASSERT_NE(reread.Get(), nullptr) << saved;
    EXPECT_EQ(Save(reread.Get()), saved);
    EXPECT_EQ(OutlineOf(reread.Get()), "P lua print(\"a<b & c\")\nE values\n  E texts\n    P lua inner()\n"
                                 "  E misc 'character data \xE9 <&>'\n");

    const CRef<IConfigNode> values(reread->FirstChild("values"));
    ASSERT_NE(values.Get(), nullptr);
    for (size_t i = 0; i < std::size(kFloats); ++i) {
        const float read = values->GetFloat(("f" + std::to_string(i)).c_str(), 42.0f);
        EXPECT_EQ(memcmp(&read, &kFloats[i], sizeof read), 0) << i << ": " << read;
    }
    for (size_t i = 0; i < std::size(kInts); ++i)
        EXPECT_EQ(values->GetInt(("i" + std::to_string(i)).c_str(), 42), kInts[i]);
    const CRef<IConfigNode> readTexts(values->FirstChild("texts"));
    ASSERT_NE(readTexts.Get(), nullptr);
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        char buffer[256];
        readTexts->GetString(("t" + std::to_string(i)).c_str(), buffer, sizeof buffer, "missing");
        EXPECT_EQ(std::string(buffer), kTexts[i]) << i;
    }
    const CRef<IConfigNode> readMisc(values->FirstChild("misc"));
    ASSERT_NE(readMisc.Get(), nullptr);
    EXPECT_EQ(readMisc->GetBool("yes", 0), 1);
    EXPECT_EQ(readMisc->GetBool("no", 1), 0);
    EXPECT_EQ(readMisc->GetColor("color", 0), 0x80FF0010u);
    float v3[3] = {}, v4[4] = {};
    EXPECT_EQ(readMisc->GetVector3("v3", v3), 1);
    EXPECT_EQ(readMisc->GetVector4("v4", v4), 1);
    EXPECT_EQ(memcmp(v3, kVector, sizeof v3), 0);
    EXPECT_EQ(memcmp(v4, kVector, sizeof v4), 0);
    int32_t first = 0, second = 0;
    EXPECT_EQ(readMisc->GetIntPair("pair", &first, &second), 1);
    EXPECT_EQ(first, -3);
    EXPECT_EQ(second, 0x7FFFFFFF);
    EXPECT_EQ(readMisc->GetInt("replaced", 0), 2);
}

TEST_F(ConfigReaderTest, GettersKeepTheDefaultForMissingOrUnreadableAttributes)
{
    const CRef<IConfigNode> document(ParseText("<a junk=\"12abc\" word=\"yes\" dots=\"1.5.2\" empty=\"\"/>"));
    ASSERT_NE(document.Get(), nullptr);
    const CRef<IConfigNode> a(document->FirstChild("a"));
    ASSERT_NE(a.Get(), nullptr);
    static const char* const kNames[] = {"missing", "junk", "word", "dots", "empty", "Junk", nullptr};
    for (const char* name : kNames) {
        SCOPED_TRACE(name ? name : "null name");
        const bool isTextAttribute = name && islower(name[0]) && strcmp(name, "missing") != 0;
        EXPECT_EQ(a->GetInt(name, -7), -7);
        EXPECT_EQ(a->GetFloat(name, 2.5f), 2.5f);
        EXPECT_EQ(a->GetBool(name, 1), 1);
        EXPECT_EQ(a->GetBool(name, 0), 0);
        EXPECT_EQ(a->GetColor(name, 0x12345678u), 0x12345678u);
        float vector[4] = {9, 9, 9, 9};
        EXPECT_EQ(a->GetVector3(name, vector), 0);
        EXPECT_EQ(a->GetVector4(name, vector), 0);
        EXPECT_EQ(vector[0], 9);
        int32_t first = 5, second = 6;
        EXPECT_EQ(a->GetIntPair(name, &first, &second), 0);
        EXPECT_EQ(first, 5);
        EXPECT_EQ(second, 6);
        char buffer[16];
        a->GetString(name, buffer, sizeof buffer, "fallback");
        if (!isTextAttribute) {
            EXPECT_STREQ(buffer, "fallback");
            a->GetString(name, buffer, sizeof buffer, nullptr);
            EXPECT_STREQ(buffer, "");
            EXPECT_EQ(a->GetString(name, nullptr, 0, "fallback"), nullptr);
        }
    }
}

TEST_F(ConfigReaderTest, StringGetterCutsToTheBufferAndCopiesThroughTheMemoryManager)
{
    const CRef<IConfigNode> document(ParseText("<a text=\"abcdef\"/>"));
    ASSERT_NE(document.Get(), nullptr);
    const CRef<IConfigNode> a(document->FirstChild("a"));
    ASSERT_NE(a.Get(), nullptr);
    char buffer[8];
    memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(a->GetString("text", buffer, 4, nullptr), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'z');
    a->GetString("text", buffer, 1, nullptr);
    EXPECT_STREQ(buffer, "");
    a->GetString("missing", buffer, 3, "long default");
    EXPECT_STREQ(buffer, "lo");

    const uint32_t before = m_memory->GetUsedMemory();
    char* copy = a->GetString("text", nullptr, 0, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abcdef");
    EXPECT_GT(m_memory->GetUsedMemory(), before);
    m_memory->Free(copy);
    EXPECT_EQ(m_memory->GetUsedMemory(), before);
}

TEST_F(ConfigReaderTest, NodesKeepTheirDocumentAliveAfterTheDocumentIsReleased)
{
    CRef<IConfigNode> document(ParseText("<config><screen><width value=\"800\"/></screen></config>"));
    ASSERT_NE(document.Get(), nullptr);
    CRef<IConfigNode> config(document->FirstChild("config"));
    document.Reset();
    ASSERT_NE(config.Get(), nullptr);
    EXPECT_EQ(m_canBeUnloaded(), 0);
    CRef<IConfigNode> screen(config->FirstChild("screen"));
    config.Reset();
    ASSERT_NE(screen.Get(), nullptr);
    CRef<IConfigNode> width(screen->FirstChild("width"));
    ASSERT_NE(width.Get(), nullptr);
    EXPECT_EQ(width->GetInt("value", 0), 800);
    width.Reset();
    screen.Reset();
    m_config->Release();
    m_config = nullptr;
    EXPECT_EQ(m_canBeUnloaded(), 1);
}

TEST_F(ConfigReaderTest, SettersRefuseNodesWithoutAttributesAndInstructionsTakeNoChildren)
{
    const CRef<IConfigNode> document(ParseText("<?lua x?><a/>"));
    ASSERT_NE(document.Get(), nullptr);
    const CRef<IConfigNode> instruction(document->FirstChild(nullptr));
    ASSERT_NE(instruction.Get(), nullptr);
    EXPECT_EQ(instruction->GetType(), CONFIG_NODE_INSTRUCTION);
    EXPECT_EQ(instruction->SetInt("n", 1), 0);
    EXPECT_EQ(instruction->AddChild("child", 0), nullptr);
    EXPECT_EQ(document->SetInt("n", 1), 0);
    const CRef<IConfigNode> a(document->FirstChild("a"));
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_EQ(a->SetString("text", "kept"), 1);
    EXPECT_EQ(a->SetString("text", nullptr), 0);
    char buffer[8];
    EXPECT_STREQ(a->GetString("text", buffer, sizeof buffer, nullptr), "kept");
    static const char* const kBadNames[] = {nullptr, "", "a b", "1a", "-a", "a\"b", "a>", "a/b", "a=b", "a&b"};
    for (const char* name : kBadNames) {
        SCOPED_TRACE(name ? name : "null");
        EXPECT_EQ(a->SetString(name, "x"), 0);
        EXPECT_EQ(a->SetInt(name, 1), 0);
        EXPECT_EQ(a->AddChild(name, CONFIG_NODE_ELEMENT), nullptr);
        EXPECT_EQ(a->AddChild(name, CONFIG_NODE_INSTRUCTION), nullptr);
    }
    EXPECT_EQ(document->AddChild("XmL", CONFIG_NODE_INSTRUCTION), nullptr);
    EXPECT_EQ(instruction->SetText("a ?> b"), 0);
    EXPECT_STREQ(instruction->GetText(), "x");
    EXPECT_EQ(Save(document.Get()), "<?lua x?>\n<a text=\"kept\" />\n");
}

TEST_F(ConfigReaderTest, SaveKeepsTheCommentsAndDeclarationThatCallersDoNotSee)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                             "<!-- top \xE9 -->\n"
                             "<config>\n"
                             "\t<!-- inner -->\n"
                             "\t<a value=\"1\" />\n"
                             "</config>\n";
    const CRef<IConfigNode> document(ParseText(text));
    ASSERT_NE(document.Get(), nullptr);
    EXPECT_EQ(OutlineOf(document.Get()), "E config\n  E a\n");
    EXPECT_EQ(Save(document.Get()), text);
}

// Elements nested the given number of levels, each with escaped attributes
// and, in turn, text, a comment, character data, an instruction and an empty
// child, so that every kind of node stands deeper than the indentation goes.
std::string NestedDocument(unsigned levels)
{
    std::string text = "<?xml version=\"1.0\"?>\n<!-- top -->\n";
    for (unsigned i = 0; i < levels; ++i) {
        text += "<e" + std::to_string(i) + " a=\"&lt;&amp;&quot;\" b='x'>";
        const char* const inner[] = {"text &amp; more", "<!-- c -->", "<![CDATA[raw < ]]>", "<?pi x?>", "<empty q=\"1\"/>"};
        text += inner[i % std::size(inner)];
    }
    for (unsigned i = levels; i-- > 0;)
        text += (i % 2 ? "tail" : "") + std::string("</e") + std::to_string(i) + ">";
    return text;
}

// pugixml's own indented text with every line's leading tabs held to the limit.
std::string ClampedPugixmlText(const std::string& text)
{
    pugi::xml_document tree;
    EXPECT_TRUE(tree.load_string(text.c_str(), kv::config::PARSE_OPTIONS));
    std::ostringstream printed;
    tree.print(printed, "\t", kv::config::FORMAT_OPTIONS, pugi::encoding_utf8);
    std::istringstream lines(printed.str());
    std::string clamped;
    for (std::string line; std::getline(lines, line);) {
        const size_t tabs = std::min(line.find_first_not_of('\t'), size_t(kv::config::MAX_INDENT_LEVELS));
        clamped += std::string(tabs, '\t') + line.substr(line.find_first_not_of('\t')) + "\n";
    }
    return clamped;
}

TEST_F(ConfigReaderTest, SaveIndentsNoDeeperThanTheLimitAndKeepsTheRestOfTheLayout)
{
    const unsigned limit = kv::config::MAX_INDENT_LEVELS;
    for (const unsigned levels : {limit, limit + 1, limit + 6}) {
        const std::string text = NestedDocument(levels);
        const CRef<IConfigNode> document(ParseText(text));
        ASSERT_NE(document.Get(), nullptr) << levels;
        const std::string saved = Save(document.Get());
        EXPECT_EQ(saved, ClampedPugixmlText(text)) << levels;
        const CRef<IConfigNode> reread(ParseText(saved));
        ASSERT_NE(reread.Get(), nullptr) << levels;
        EXPECT_EQ(OutlineOf(reread.Get()), OutlineOf(document.Get())) << levels;
        EXPECT_EQ(Save(reread.Get()), saved) << levels;
    }
}

TEST_F(ConfigReaderTest, DeeplyNestedDocumentSavesInProportionToItsSize)
{
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "<a>";
    for (int i = 0; i < 10000; ++i)
        text += "</a>";
    const CRef<IConfigNode> document(ParseText(text));
    ASSERT_NE(document.Get(), nullptr);
    // A stream that grows in large steps, so that a runaway text costs the
    // test its size and not the square of it.
    const CRef<IStream> stream(m_memory->CreateMemoryStream(0, 1 << 24, "deep"));
    ASSERT_NE(stream.Get(), nullptr);
    EXPECT_EQ(document->Save(stream.Get()), 1);
    // Each element takes two lines of at most the limit's tabs.
    const size_t bound = 10000 * 2 * (kv::config::MAX_INDENT_LEVELS + 6);
    EXPECT_LE(size_t(stream->GetSize()), bound);
}

TEST_F(ConfigReaderTest, SaveReportsAStreamThatRefusesTheWrite)
{
    const CScratchFolder folder("kv_config_read_only");
    folder.WriteText("old.txt", "old");
    const std::string path = folder.At("old.txt");
    const CRef<IFileSystem> fileSystem(static_cast<IFileSystem*>(m_system->GetInterface(FourCC("FSYS"), 1)));
    ASSERT_NE(fileSystem.Get(), nullptr);
    // A stream opened for reading refuses every write.
    const CRef<IStream> readOnly(fileSystem->OpenFile(path.c_str(), OPEN_READ, 0, CACHE_BYPASS));
    ASSERT_NE(readOnly.Get(), nullptr);
    const CRef<IConfigNode> document(ParseText("<config><screen/></config>"));
    ASSERT_NE(document.Get(), nullptr);
    EXPECT_EQ(document->Save(readOnly.Get()), 0);
    EXPECT_EQ(document->Save(nullptr), 0);
}

TEST_F(ConfigReaderTest, ModuleHandsOutTheReaderOnlyForItsOwnDescriptor)
{
    const SPlugInDescriptor* own = m_descriptors[0];
    EXPECT_EQ(own->id, FourCC("ICFG"));
    EXPECT_EQ(own->kind, uint32_t(PLUGIN_KIND_INTERFACE));
    EXPECT_EQ(own->apiVersion, 1u);
    EXPECT_EQ(own->version, 3);
    EXPECT_EQ(m_descriptors[1], nullptr);

    SPlugInDescriptor copy = *own;
    auto* reader = static_cast<IConfig*>(m_createPlugIn(m_system, &copy));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->QueryInterface(FourCC("ICFG")), reader);
    EXPECT_EQ(reader->QueryInterface(FourCC("IMEM")), nullptr);
    EXPECT_EQ(reader->Release(), 1);
    EXPECT_EQ(reader->Release(), 0);
    copy.version = 2;
    EXPECT_EQ(m_createPlugIn(m_system, &copy), nullptr);
}

} // namespace
} // namespace kv::test
