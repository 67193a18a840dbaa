#pragma once
// The parsed tree: one pugixml document shared by the nodes handed out over
// it. Each handed-out node holds a reference on the document, so a caller may
// release the document node before the nodes it took from it.

#include <pugixml.hpp>

#include "core/module_memory.h"
#include "core/plugin_module.h"
#include "kv/IConfigNode.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"

namespace kv::config {

class CConfigDocument final : public CCounted<ICounted<int32_t>>, public CAllocated {
public:
    CConfigDocument();
    pugi::xml_document& Tree() { return m_tree; }

private:
    ~CConfigDocument() override;

    pugi::xml_document m_tree;
};

class CConfigNode final : public CCounted<IConfigNode>, public CAllocated {
public:
    // Null for an empty node; otherwise a node with one reference.
    static IConfigNode* Wrap(CConfigDocument* document, pugi::xml_node node);

    void* QueryInterface(uint32_t code) override;
    int32_t GetType() override;
    const char* GetName() override;
    const char* GetText() override;
    char* GetString(const char* name, char* buffer, int32_t size, const char* defaultValue) override;
    uint32_t GetColor(const char* name, uint32_t defaultValue) override;
    int32_t GetInt(const char* name, int32_t defaultValue) override;
    float GetFloat(const char* name, float defaultValue) override;
    uint8_t GetBool(const char* name, uint8_t defaultValue) override;
    int32_t GetVector3(const char* name, float* vector) override;
    int32_t GetVector4(const char* name, float* vector) override;
    int32_t SetString(const char* name, const char* text) override;
    int32_t SetColor(const char* name, uint32_t color) override;
    int32_t SetInt(const char* name, int32_t value) override;
    int32_t SetFloat(const char* name, float value) override;
    int32_t SetBool(const char* name, uint8_t value) override;
    int32_t SetVector3(const char* name, const float* vector) override;
    int32_t SetVector4(const char* name, const float* vector) override;
    IConfigNode* AddChild(const char* name, int32_t type) override;
    int32_t SetText(const char* text) override;
    IConfigNode* GetParent() override;
    int32_t HasAttribute(const char* name) override;
    int32_t GetIntPair(const char* name, int32_t* first, int32_t* second) override;
    int32_t SetIntPair(const char* name, int32_t first, int32_t second) override;
    IConfigNode* FirstChild(const char* name) override;
    IConfigNode* NextSibling(const char* name) override;
    int32_t RemoveAttribute(const char* name) override;
    IConfigNode* PreviousSibling(const char* name) override;
    IConfigNode* LastChild(const char* name) override;
    int32_t Save(IStream* stream) override;

private:
    CConfigNode(CConfigDocument* document, pugi::xml_node node);
    ~CConfigNode() override;

    // The attribute's text, or null when it is missing.
    const char* Attribute(const char* name) const;
    int32_t SetAttribute(const char* name, const char* text);
    int32_t SetFloats(const char* name, const float* values, int32_t count);
    IConfigNode* Wrap(pugi::xml_node node) { return Wrap(m_document.Get(), node); }

    CRef<CConfigDocument> m_document;
    pugi::xml_node m_node;
};

// The text form's parse and print options, shared by the reader and Save.
// Comments and the declaration are kept in the tree, hidden from callers, so
// that a document read and saved again (the settings) keeps them.
constexpr unsigned PARSE_OPTIONS = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_pi |
                                   pugi::parse_comments | pugi::parse_declaration;
constexpr unsigned FORMAT_OPTIONS = pugi::format_indent;

// The module's entry state; documents and reader objects alive count in it.
CPlugInModule& Module();

} // namespace kv::config
