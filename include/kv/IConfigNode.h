#pragma once
#include <cstdint>

struct IStream;

enum ConfigNodeType : int32_t {
    CONFIG_NODE_DOCUMENT = 0,
    CONFIG_NODE_INSTRUCTION = 1, // processing instruction, such as "lua"
    CONFIG_NODE_ELEMENT = 2,
};

// One node of a parsed configuration document: the document itself, an
// element or a processing instruction. Text, comments and declarations of the
// text form are never handed out as nodes.
//
// Every node returned carries one reference for the caller; a node keeps its
// document alive. Names and texts stay owned by the node. Names compare with
// regard to case.
//
// Attribute text forms, read and written without regard to the locale:
//   integer  decimal with optional sign, or "0x" / "0X" and up to eight hex
//            digits (which may set the sign bit)
//   float    decimal or exponent form, "inf", "nan"; written in the shortest
//            form that reads back to the same bits
//   boolean  "true", "false", "1", "0"; written as "true" or "false"
//   colour   an integer as above, 0xAARRGGBB; written as "0xAARRGGBB"
//   vector   three or four floats, pair two integers, separated by commas
//            and/or blanks; written as "x, y, z"
// A present attribute whose text does not have its kind's form reads as
// missing.
//
// Slots marked "unused by the engine" keep the slot order of the contract.
struct IConfigNode {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the node goes, and with the last node of a document the document.
    virtual int32_t Release() = 0;
    // Code 0: this node with a reference added; else null.
    virtual void* QueryInterface(uint32_t code) = 0;
    // A ConfigNodeType.
    virtual int32_t GetType() = 0;
    // The element's name or the instruction's target; "" for the document.
    virtual const char* GetName() = 0;
    // The instruction's text, or the element's own character data; never null.
    virtual const char* GetText() = 0;
    // With a buffer of size bytes (size >= 1): copies the value, else the
    // default, else "" there, cut to size - 1 bytes, and returns the buffer.
    // With a null buffer: returns a copy from IMemory that the caller frees
    // with IMemory::Free, or null when the attribute is missing.
    virtual char* GetString(const char* name, char* buffer, int32_t size, const char* defaultValue) = 0;
    // The typed getters give the attribute's value, or defaultValue when it is missing or does
    // not have its kind's form.
    virtual uint32_t GetColor(const char* name, uint32_t defaultValue) = 0;
    // Integer in decimal or "0x" form; defaultValue when missing or malformed.
    virtual int32_t GetInt(const char* name, int32_t defaultValue) = 0;
    // Float; defaultValue when missing or malformed.
    virtual float GetFloat(const char* name, float defaultValue) = 0;
    // 1 or 0; defaultValue when missing or malformed.
    virtual uint8_t GetBool(const char* name, uint8_t defaultValue) = 0;
    // Vector and pair getters write only when the attribute exists and reads
    // completely; they return 1 then, else 0.
    virtual int32_t GetVector3(const char* name, float* vector) = 0;
    // Four floats into vector[0..3].
    virtual int32_t GetVector4(const char* name, float* vector) = 0;
    // Setters create or replace the attribute and return 1; 0 on a node that
    // holds no attributes or for a name the text form cannot hold (XML name
    // rules). A null text leaves the attribute as it was.
    virtual int32_t SetString(const char* name, const char* text) = 0;
    // Written as "0xAARRGGBB".
    virtual int32_t SetColor(const char* name, uint32_t color) = 0; // unused by the engine
    // Written in decimal.
    virtual int32_t SetInt(const char* name, int32_t value) = 0;
    // Written in the shortest form that reads back to the same bits.
    virtual int32_t SetFloat(const char* name, float value) = 0;
    // Written as "true" or "false".
    virtual int32_t SetBool(const char* name, uint8_t value) = 0;
    // Written as "x, y, z".
    virtual int32_t SetVector3(const char* name, const float* vector) = 0;
    // Written as "x, y, z, w".
    virtual int32_t SetVector4(const char* name, const float* vector) = 0;
    // Appends a last child: an element (type 0 or CONFIG_NODE_ELEMENT) or a
    // processing instruction (CONFIG_NODE_INSTRUCTION). Never null on the
    // document or an element for a valid name; null on an instruction, which
    // holds no children, and for a name the text form cannot hold.
    virtual IConfigNode* AddChild(const char* name, int32_t type) = 0;
    // Sets the instruction's text or the element's character data. An
    // instruction's text cannot hold "?>" (0) and loses leading blanks when
    // read back.
    virtual int32_t SetText(const char* text) = 0;        // unused by the engine
    // The parent node with a reference for the caller; null for the document.
    virtual IConfigNode* GetParent() = 0;                  // unused by the engine
    // 1 when the attribute exists, else 0.
    virtual int32_t HasAttribute(const char* name) = 0;
    // Two integers; writes both and returns 1 only when the attribute reads completely.
    virtual int32_t GetIntPair(const char* name, int32_t* first, int32_t* second) = 0;
    // Written as "first, second".
    virtual int32_t SetIntPair(const char* name, int32_t first, int32_t second) = 0; // unused by the engine
    // With a name: the first or next element of that name. With null: the
    // first or next node of any visible kind.
    virtual IConfigNode* FirstChild(const char* name) = 0;
    // Every node returned carries one reference the caller releases; null when there is none.
    virtual IConfigNode* NextSibling(const char* name) = 0;
    // 1 when the attribute existed and was removed, else 0.
    virtual int32_t RemoveAttribute(const char* name) = 0;    // unused by the engine
    // As NextSibling, toward the first child.
    virtual IConfigNode* PreviousSibling(const char* name) = 0; // unused by the engine
    // As FirstChild, from the last child backwards.
    virtual IConfigNode* LastChild(const char* name) = 0;     // unused by the engine
    // Writes the node and everything below it; on the document, a text that
    // IConfig::Parse reads back to the same tree. 1 when every byte was written.
    virtual int32_t Save(IStream* stream) = 0;

protected:
    virtual ~IConfigNode() = default;
};
