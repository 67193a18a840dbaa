#pragma once
// The text form a document is saved in: pugixml's indented layout, one tab
// per level, with the indentation no deeper than MAX_INDENT_LEVELS so that a
// deeply nested document saves in proportion to its size.

#include <pugixml.hpp>

namespace kv::config {

constexpr unsigned MAX_INDENT_LEVELS = 32;

// Writes the node and everything under it as IConfigNode::Save saves it.
void PrintDocument(pugi::xml_node node, pugi::xml_writer& writer);

} // namespace kv::config
