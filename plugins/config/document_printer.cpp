#include "plugins/config/document_printer.h"

#include <cstring>
#include <string>

#include "plugins/config/config_node.h"

namespace kv::config {
namespace {

// The deepest indentation pugixml would write: the children of an element
// sit one level below it, those of the document on its own level.
unsigned IndentDepth(pugi::xml_node root)
{
    unsigned depth = 0;
    unsigned deepest = 0;
    pugi::xml_node node = root;
    for (;;) {
        if (pugi::xml_node child = node.first_child()) {
            if (node.type() == pugi::node_element)
                ++depth;
            deepest = depth > deepest ? depth : deepest;
            node = child;
            continue;
        }
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            if (node.type() == pugi::node_element)
                --depth;
        }
        if (node == root)
            return deepest;
        node = node.next_sibling();
    }
}

class CStringWriter final : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

// Walks the tree as pugixml's printer does (the same newlines and the same
// inline text), letting pugixml write each node's own text so that escaping
// stays its own; only the depth of the indentation is held at the limit.
class CCappedPrinter {
public:
    explicit CCappedPrinter(pugi::xml_writer& writer) : m_writer(writer) {}

    void Print(pugi::xml_node root)
    {
        enum : unsigned { NEWLINE = 1, INDENT = 2 };
        unsigned layout = INDENT;
        unsigned depth = 0;
        pugi::xml_node node = root;
        do {
            const pugi::xml_node_type type = node.type();
            if (type == pugi::node_pcdata || type == pugi::node_cdata) {
                Raw(node);
                layout = 0;
            } else {
                if (layout & NEWLINE)
                    Write("\n");
                if (layout & INDENT)
                    Indent(depth);
                layout = NEWLINE | INDENT;
                if (type == pugi::node_element) {
                    if (StartTag(node)) {
                        node = node.first_child();
                        ++depth;
                        continue;
                    }
                } else if (type == pugi::node_document) {
                    layout = INDENT;
                    if (node.first_child()) {
                        node = node.first_child();
                        continue;
                    }
                } else {
                    Raw(node);
                }
            }
            while (node != root) {
                if (node.next_sibling()) {
                    node = node.next_sibling();
                    break;
                }
                node = node.parent();
                if (node.type() == pugi::node_element) {
                    --depth;
                    if (layout & NEWLINE)
                        Write("\n");
                    if (layout & INDENT)
                        Indent(depth);
                    Write("</");
                    Write(node.name());
                    Write(">");
                    layout = NEWLINE | INDENT;
                }
            }
        } while (node != root);
        if (layout & NEWLINE)
            Write("\n");
    }

private:
    void Write(const char* text) { m_writer.write(text, strlen(text)); }

    void Indent(unsigned depth)
    {
        static const std::string tabs(MAX_INDENT_LEVELS, '\t');
        m_writer.write(tabs.data(), depth < MAX_INDENT_LEVELS ? depth : MAX_INDENT_LEVELS);
    }

    void Raw(pugi::xml_node node) { node.print(m_writer, "", pugi::format_raw, pugi::encoding_utf8); }

    // The start tag with its attributes, written by pugixml from a copy of
    // the element without children; true when the element has children to
    // write before its end tag.
    bool StartTag(pugi::xml_node element)
    {
        m_scratch.remove_children();
        pugi::xml_node copy = m_scratch.append_child(element.name());
        for (pugi::xml_attribute attribute : element.attributes())
            copy.append_copy(attribute);
        m_tag.text.clear();
        copy.print(m_tag, "", pugi::format_raw, pugi::encoding_utf8);
        // pugixml writes the childless copy as "<name .../>".
        const std::string& tag = m_tag.text;
        m_writer.write(tag.data(), tag.size() - 2);
        const bool children = element.first_child();
        Write(children ? ">" : " />");
        return children;
    }

    pugi::xml_writer& m_writer;
    pugi::xml_document m_scratch;
    CStringWriter m_tag;
};

} // namespace

void PrintDocument(pugi::xml_node node, pugi::xml_writer& writer)
{
    // Documents within the limit are written by pugixml itself, so every
    // settings file the game reads and writes keeps its exact bytes.
    if (IndentDepth(node) <= MAX_INDENT_LEVELS) {
        node.print(writer, "\t", FORMAT_OPTIONS, pugi::encoding_utf8);
        return;
    }
    CCappedPrinter(writer).Print(node);
}

} // namespace kv::config
