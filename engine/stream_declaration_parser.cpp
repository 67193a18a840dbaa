#include "engine/stream_declaration_parser.h"

#include <cstring>

#include "engine/stream_declaration.h"
#include "kv/IConfigNode.h"

namespace kv {
namespace {

struct SKeyword {
    const char* word;
    uint32_t value;
};

const SKeyword kTypeKeywords[] = {
    {"float4", COMPONENT_FLOAT4}, {"float3", COMPONENT_FLOAT3}, {"float2", COMPONENT_FLOAT2},
    {"float1", COMPONENT_FLOAT1}, {"color", COMPONENT_COLOR},   {"ushort", COMPONENT_USHORT},
    {"ulong", COMPONENT_ULONG},
};

const SKeyword kUsageKeywords[] = {
    {"pos", USAGE_POSITION}, {"normal", USAGE_NORMAL}, {"diff", USAGE_DIFFUSE}, {"spec", USAGE_SPECULAR},
    {"tex1", USAGE_TEX1},    {"tex2", USAGE_TEX2},     {"tex3", USAGE_TEX3},    {"tex4", USAGE_TEX4},
    {"tex5", USAGE_TEX5},    {"tex6", USAGE_TEX6},     {"tex7", USAGE_TEX7},    {"tex8", USAGE_TEX8},
    {"blend", USAGE_BLEND},
};

template <size_t N>
bool LookUp(const SKeyword (&table)[N], const char* word, uint32_t* value)
{
    for (const SKeyword& keyword : table) {
        if (strcmp(keyword.word, word) == 0) {
            *value = keyword.value;
            return true;
        }
    }
    return false;
}

// Walks the child elements of the given name in document order, releasing
// each node after visit.
template <class Visit>
void ForEachChild(IConfigNode* parent, const char* name, Visit visit)
{
    for (IConfigNode* child = parent->FirstChild(name); child;) {
        visit(child);
        IConfigNode* next = child->NextSibling(name);
        child->Release();
        child = next;
    }
}

} // namespace

int32_t ParseStreamDecl(CStreamDeclaration* declaration, IConfigNode* element)
{
    if (!declaration || !element || strcmp(element->GetName(), "streamdecl") != 0)
        return 0;
    uint32_t stream = 0;
    ForEachChild(element, "stream", [&](IConfigNode* streamElement) {
        ForEachChild(streamElement, "component", [&](IConfigNode* componentElement) {
            char usageWord[256];
            char typeWord[256];
            componentElement->GetString("comp", usageWord, sizeof usageWord, nullptr);
            componentElement->GetString("type", typeWord, sizeof typeWord, nullptr);
            SStreamComponent component;
            // A type keyword outside the table is dropped like an unknown
            // usage: a component of undefined size would shift every later
            // offset of the vertex.
            if (LookUp(kTypeKeywords, typeWord, &component.type) &&
                LookUp(kUsageKeywords, usageWord, &component.usage))
                declaration->AddComponents(stream, 1, &component);
        });
        ++stream;
    });
    return 1;
}

} // namespace kv
