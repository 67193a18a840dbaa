#include "plugins/config/config_reader.h"

#include <cstring>

#include "core/growth.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/Ref.h"
#include "kv/Types.h"
#include "plugins/config/config_node.h"

namespace kv::config {
namespace {

void* Allocate(size_t size)
{
    return size > UINT32_MAX ? nullptr : ModuleMemory()->Alloc(uint32_t(size));
}

void Deallocate(void* data)
{
    if (data)
        ModuleMemory()->Free(data);
}

// The stream from its position to its end, in a block of the module's
// IMemory, or null. Streams may not know their size (internet streams), so
// the content is read in growing pieces until a read gives nothing.
char* ReadRest(IStream* stream, size_t* length)
{
    constexpr uint32_t FIRST_PIECE = 16 * 1024;
    IMemory* memory = ModuleMemory();
    uint32_t capacity = FIRST_PIECE;
    uint32_t used = 0;
    char* data = static_cast<char*>(memory->Alloc(capacity));
    while (data) {
        if (used == capacity) {
            const uint64_t larger = GrownFromFull(capacity, 0);
            if (larger > UINT32_MAX) {
                memory->Free(data);
                return nullptr;
            }
            capacity = uint32_t(larger);
            char* grown = static_cast<char*>(memory->Realloc(data, capacity));
            if (!grown) {
                memory->Free(data);
                return nullptr;
            }
            data = grown;
        }
        const uint32_t room = capacity - used;
        const int32_t got = stream->Read(data + used, room > INT32_MAX ? INT32_MAX : int32_t(room));
        if (got <= 0)
            break;
        used += uint32_t(got);
    }
    *length = used;
    return data;
}

bool HasVisibleChild(pugi::xml_node node)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element || child.type() == pugi::node_pi)
            return true;
    }
    return false;
}

} // namespace

void RouteAllocations()
{
    pugi::set_memory_management_functions(Allocate, Deallocate);
}

void* CreateReader(ISystem*, const SPlugInDescriptor*)
{
    RouteAllocations();
    return static_cast<IConfig*>(new CConfigReader());
}

CConfigReader::CConfigReader()
{
    Module().Acquire();
}

CConfigReader::~CConfigReader()
{
    Module().Drop();
}

void* CConfigReader::QueryInterface(uint32_t code)
{
    if (code != 0 && code != FourCC("ICFG"))
        return nullptr;
    AddRef();
    return static_cast<IConfig*>(this);
}

IConfigNode* CConfigReader::Parse(IStream* stream)
{
    if (!stream)
        return nullptr;
    size_t length = 0;
    char* text = ReadRest(stream, &length);
    if (!text)
        return nullptr;
    const CRef<CConfigDocument> document(new CConfigDocument());
    if (!document) {
        ModuleMemory()->Free(text);
        return nullptr;
    }
    // The bytes are taken as they stand: texts of the data tree are single
    // bytes per character, which a conversion from a declared encoding would
    // change. pugixml owns and frees the block from here on.
    const pugi::xml_parse_result result =
        document->Tree().load_buffer_inplace_own(text, length, PARSE_OPTIONS, pugi::encoding_utf8);
    // A document of processing instructions alone is whole; pugixml reports
    // it as lacking an element but keeps the tree.
    const bool whole = result.status == pugi::status_ok ||
                       (result.status == pugi::status_no_document_element && HasVisibleChild(document->Tree()));
    return whole ? CConfigNode::Wrap(document.Get(), document->Tree()) : nullptr;
}

IConfigNode* CConfigReader::CreateDocument()
{
    const CRef<CConfigDocument> document(new CConfigDocument());
    return document ? CConfigNode::Wrap(document.Get(), document->Tree()) : nullptr;
}

} // namespace kv::config
