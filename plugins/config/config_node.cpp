/*
 * Gives callers reference-counted node objects, each a thin view of one place in a shared pugixml
 * tree. Typed getters fetch an attribute's text through Attribute and hand it to the value_text
 * readers, while the setters format into a local buffer and end in SetAttribute, which decides
 * what may enter the tree. Navigation steps to a neighbour, skips what callers should not see with
 * Forward or Backward, and wraps the result in a new node object. Save runs the tree through a
 * writer that remembers whether the stream took everything.
 */
#include "plugins/config/config_node.h"

#include <cstring>
#include <strings.h>

#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/PlugIn.h"
#include "kv/Ref.h"
#include "kv/Types.h"
#include "plugins/config/document_printer.h"
#include "plugins/config/value_text.h"

namespace kv::config {
namespace {

constexpr int32_t CONFIG_READER_VERSION = 3;

SPlugInDescriptor s_readerDescriptor = {
    FourCC("ICFG"),
    FourCC("ICFG"),
    PLUGIN_KIND_INTERFACE,
    PLUGIN_API_VERSION,
    "Tovrick 3D",
    "Configuration reader",
    "XML configuration documents",
    "pugixml",
    CONFIG_READER_VERSION,
};

SPlugInDescriptor* s_descriptors[] = {&s_readerDescriptor, nullptr};

// Comments, the declaration and plain text stay in the tree, but child and sibling walks pass over
// them.
bool IsVisible(pugi::xml_node node)
{
    return node.type() == pugi::node_element || node.type() == pugi::node_pi;
}

// With a name: elements of that name; with null: every visible node.
bool Matches(pugi::xml_node node, const char* name)
{
    if (!name)
        return IsVisible(node);
    // An instruction is not matched by its target, so callers reach instructions by walking with a
    // null name.
    return node.type() == pugi::node_element && strcmp(node.name(), name) == 0;
}

// The given node is tested first, so callers pass the neighbour or first child, not the node they
// stand on. Running out of siblings yields an empty node, which Wrap turns into null.
pugi::xml_node Forward(pugi::xml_node node, const char* name)
{
    while (node && !Matches(node, name))
        node = node.next_sibling();
    return node;
}

pugi::xml_node Backward(pugi::xml_node node, const char* name)
{
    while (node && !Matches(node, name))
        node = node.previous_sibling();
    return node;
}

// The parameter is unsigned so that bytes of 0x80 and above, as in non-ASCII names, compare as
// large values and not as negative ones.
bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

// Names that the text form can hold: a name with a blank, a quote or a
// bracket would save a document that no longer parses.
bool IsValidName(const char* name)
{
    // An empty name fails here, since its terminator is no name start; the loop below can
    // therefore begin at the second byte.
    if (!name || !IsNameStart(static_cast<unsigned char>(name[0])))
        return false;
    // Digits, '-' and '.' are accepted after the first byte only: "a1" passes, "1a" does not.
    for (const char* p = name + 1; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!IsNameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.')
            return false;
    }
    return true;
}

// "xml" in any case is reserved for the declaration.
bool IsValidInstructionTarget(const char* name)
{
    return IsValidName(name) && strcasecmp(name, "xml") != 0;
}

// The write callback of pugixml returns nothing, so a failure is kept in m_complete and asked for
// after printing.
class CStreamWriter final : public pugi::xml_writer {
public:
    explicit CStreamWriter(IStream* stream) : m_stream(stream) {}
    void write(const void* data, size_t size) override
    {
        const char* bytes = static_cast<const char*>(data);
        // IStream counts in int32_t, so large blocks go out in pieces of at most 0x40000000 bytes:
        // 0x90000000 bytes become two full pieces and one of 0x10000000. After the first failure
        // the rest is dropped, so no later text follows a gap.
        while (size > 0 && m_complete) {
            const int32_t piece = size > 0x40000000 ? 0x40000000 : int32_t(size);
            // A short write counts as failure and is not resumed.
            m_complete = m_stream->Write(bytes, piece) == piece;
            bytes += piece;
            size -= size_t(piece);
        }
    }
    bool Complete() const { return m_complete; }

private:
    CBorrowed<IStream> m_stream; // the caller's, for the writer's life
    bool m_complete = true;
};

} // namespace

CPlugInModule& Module()
{
    static CPlugInModule module(s_descriptors);
    return module;
}

// Nodes do not register with the module themselves; the document they hold does it for them.
CConfigDocument::CConfigDocument()
{
    Module().Acquire();
}

CConfigDocument::~CConfigDocument()
{
    Module().Drop();
}

// Each call makes a new object, so reaching the same element twice gives two pointers; comparing
// pointers does not tell whether two nodes are the same.
IConfigNode* CConfigNode::Wrap(CConfigDocument* document, pugi::xml_node node)
{
    if (!node)
        return nullptr;
    return new CConfigNode(document, node);
}

CConfigNode::CConfigNode(CConfigDocument* document, pugi::xml_node node)
    : m_document(CRef<CConfigDocument>::Share(document)), m_node(node)
{
}

CConfigNode::~CConfigNode() = default;

// The returned pointer carries its own reference, which the caller has to release.
void* CConfigNode::QueryInterface(uint32_t code)
{
    if (code != 0)
        return nullptr;
    AddRef();
    return static_cast<IConfigNode*>(this);
}

int32_t CConfigNode::GetType()
{
    switch (m_node.type()) {
    case pugi::node_element:
        return CONFIG_NODE_ELEMENT;
    case pugi::node_pi:
        return CONFIG_NODE_INSTRUCTION;
    // The tree's root lands here; callers get it from the reader or from GetParent on a top-level
    // node.
    default:
        return CONFIG_NODE_DOCUMENT;
    }
}

const char* CConfigNode::GetName()
{
    return m_node.name();
}

// An instruction carries its text as its own value. An element's text is its first text child
// only: <a>x<b/>y</a> gives "x". The pointer refers to the tree's storage.
const char* CConfigNode::GetText()
{
    if (m_node.type() == pugi::node_pi)
        return m_node.value();
    return m_node.child_value();
}

// Null means missing, while an attribute that is present but empty gives "". The typed getters
// pass this null straight to the value readers, which must report failure for it.
const char* CConfigNode::Attribute(const char* name) const
{
    if (!name)
        return nullptr;
    const pugi::xml_attribute attribute = m_node.attribute(name);
    return attribute ? attribute.value() : nullptr;
}

// With a null buffer the result is a copy from the module's memory that the caller owns, and
// defaultValue is not used: a missing attribute gives null. With a buffer, the value or the
// default is copied into it and cut to fit.
char* CConfigNode::GetString(const char* name, char* buffer, int32_t size, const char* defaultValue)
{
    const char* value = Attribute(name);
    if (!buffer) {
        if (!value)
            return nullptr;
        const size_t length = strlen(value);
        // Alloc takes a 32-bit size; a length of 0xFFFFFFFF plus the terminator would wrap to 0.
        if (length >= UINT32_MAX)
            return nullptr;
        char* copy = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(length + 1)));
        if (copy)
            memcpy(copy, value, length + 1);
        return copy;
    }
    // There is no room even for a terminator, so the buffer is left untouched.
    if (size <= 0)
        return buffer;
    const char* text = value ? value : defaultValue ? defaultValue : "";
    // One byte is reserved for the terminator: size 4 and "hello" give "hel".
    const size_t length = strnlen(text, size_t(size) - 1);
    memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

// Shares the integer reader and reinterprets the bits, so a value read as -1 becomes 0xFFFFFFFF.
uint32_t CConfigNode::GetColor(const char* name, uint32_t defaultValue)
{
    int32_t value = 0;
    return ReadInt(Attribute(name), &value) ? uint32_t(value) : defaultValue;
}

int32_t CConfigNode::GetInt(const char* name, int32_t defaultValue)
{
    int32_t value = 0;
    return ReadInt(Attribute(name), &value) ? value : defaultValue;
}

float CConfigNode::GetFloat(const char* name, float defaultValue)
{
    float value = 0;
    return ReadFloat(Attribute(name), &value) ? value : defaultValue;
}

uint8_t CConfigNode::GetBool(const char* name, uint8_t defaultValue)
{
    bool value = false;
    return ReadBool(Attribute(name), &value) ? uint8_t(value) : defaultValue;
}

int32_t CConfigNode::GetVector3(const char* name, float* vector)
{
    return vector && ReadFloats(Attribute(name), vector, 3) ? 1 : 0;
}

int32_t CConfigNode::GetVector4(const char* name, float* vector)
{
    return vector && ReadFloats(Attribute(name), vector, 4) ? 1 : 0;
}

int32_t CConfigNode::GetIntPair(const char* name, int32_t* first, int32_t* second)
{
    // Reading into a local pair leaves both of the caller's values as they were unless both
    // numbers were read.
    int32_t pair[2];
    if (!first || !second || !ReadInts(Attribute(name), pair, 2))
        return 0;
    *first = pair[0];
    *second = pair[1];
    return 1;
}

int32_t CConfigNode::HasAttribute(const char* name)
{
    return Attribute(name) ? 1 : 0;
}

// All setters end here. Only elements take attributes, so the document root and instructions give
// 0. An existing attribute keeps its place and gets the new value; a new one is appended last.
int32_t CConfigNode::SetAttribute(const char* name, const char* text)
{
    if (!IsValidName(name) || !text || m_node.type() != pugi::node_element)
        return 0;
    pugi::xml_attribute attribute = m_node.attribute(name);
    if (!attribute)
        attribute = m_node.append_attribute(name);
    return attribute && attribute.set_value(text) ? 1 : 0;
}

int32_t CConfigNode::SetString(const char* name, const char* text)
{
    return SetAttribute(name, text);
}

int32_t CConfigNode::SetColor(const char* name, uint32_t color)
{
    char text[VALUE_TEXT_SIZE];
    WriteHex(text, color);
    return SetAttribute(name, text);
}

int32_t CConfigNode::SetInt(const char* name, int32_t value)
{
    char text[VALUE_TEXT_SIZE];
    WriteInt(text, value);
    return SetAttribute(name, text);
}

// The null check here serves both vector setters. A larger count than the present 1, 3 and 4 must
// still fit VALUE_TEXT_SIZE.
int32_t CConfigNode::SetFloats(const char* name, const float* values, int32_t count)
{
    if (!values)
        return 0;
    char text[VALUE_TEXT_SIZE];
    WriteFloats(text, values, count);
    return SetAttribute(name, text);
}

int32_t CConfigNode::SetFloat(const char* name, float value)
{
    return SetFloats(name, &value, 1);
}

int32_t CConfigNode::SetBool(const char* name, uint8_t value)
{
    return SetAttribute(name, value ? "true" : "false");
}

int32_t CConfigNode::SetVector3(const char* name, const float* vector)
{
    return SetFloats(name, vector, 3);
}

int32_t CConfigNode::SetVector4(const char* name, const float* vector)
{
    return SetFloats(name, vector, 4);
}

int32_t CConfigNode::SetIntPair(const char* name, int32_t first, int32_t second)
{
    const int32_t pair[2] = {first, second};
    char text[VALUE_TEXT_SIZE];
    WriteInts(text, pair, 2);
    return SetAttribute(name, text);
}

int32_t CConfigNode::RemoveAttribute(const char* name)
{
    return name && m_node.remove_attribute(name) ? 1 : 0;
}

IConfigNode* CConfigNode::AddChild(const char* name, int32_t type)
{
    // Any type other than CONFIG_NODE_INSTRUCTION creates an element.
    const pugi::xml_node_type kind = type == CONFIG_NODE_INSTRUCTION ? pugi::node_pi : pugi::node_element;
    if (kind == pugi::node_pi ? !IsValidInstructionTarget(name) : !IsValidName(name))
        return nullptr;
    // pugixml returns an empty child when this node cannot hold children, as with an instruction;
    // the caller then gets null.
    pugi::xml_node child = m_node.append_child(kind);
    // Takes the half-made child out again, so that no nameless node remains to be saved.
    if (child && !child.set_name(name)) {
        m_node.remove_child(child);
        return nullptr;
    }
    return Wrap(child);
}

int32_t CConfigNode::SetText(const char* text)
{
    if (!text)
        return 0;
    // "?>" would end the instruction early in the saved text.
    if (m_node.type() == pugi::node_pi)
        return !strstr(text, "?>") && m_node.set_value(text) ? 1 : 0;
    // Replaces the first text child, or adds one if there is none; child elements stay.
    if (m_node.type() == pugi::node_element)
        return m_node.text().set(text) ? 1 : 0;
    return 0;
}

// A top-level node's parent is the document node, whose own parent is null.
IConfigNode* CConfigNode::GetParent()
{
    return Wrap(m_node.parent());
}

IConfigNode* CConfigNode::FirstChild(const char* name)
{
    return Wrap(Forward(m_node.first_child(), name));
}

IConfigNode* CConfigNode::NextSibling(const char* name)
{
    return Wrap(Forward(m_node.next_sibling(), name));
}

IConfigNode* CConfigNode::PreviousSibling(const char* name)
{
    return Wrap(Backward(m_node.previous_sibling(), name));
}

IConfigNode* CConfigNode::LastChild(const char* name)
{
    return Wrap(Backward(m_node.last_child(), name));
}

// On failure, the bytes already accepted remain in the stream.
int32_t CConfigNode::Save(IStream* stream)
{
    if (!stream)
        return 0;
    CStreamWriter writer(stream);
    PrintDocument(m_node, writer);
    return writer.Complete() ? 1 : 0;
}

} // namespace kv::config
