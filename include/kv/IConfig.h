#pragma once
#include <cstdint>

struct IConfigNode;
struct IStream;

// The configuration-document reader ("ICFG", version 3).
struct IConfig {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the reader is destroyed (documents it made live on) and 0 is returned.
    virtual int32_t Release() = 0;
    // Code 0 or "ICFG": this reader with a reference added; else null.
    virtual void* QueryInterface(uint32_t code) = 0;
    // Reads the stream from its position to its end and returns the document
    // node, or null when the text does not parse or holds no element and no
    // processing instruction. The caller may release the stream at once.
    virtual IConfigNode* Parse(IStream* stream) = 0;
    // An empty document to build on and save.
    // The document node carries one reference for the caller.
    virtual IConfigNode* CreateDocument() = 0;

protected:
    virtual ~IConfig() = default;
};
