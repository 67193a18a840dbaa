#include "engine/geometry/stream_declaration_parser.h"

#include <cstring>

#include "engine/geometry/stream_declaration.h"
#include "kv/IConfigNode.h"
#include "kv/Ref.h"

namespace kv {
namespace {

// Walks the child elements of the given name in document order, releasing
// each node after visit.
template <class Visit>
void ForEachChild(IConfigNode* parent, const char* name, Visit visit)
{
    for (CRef<IConfigNode> child(parent->FirstChild(name)); child; child.Reset(child->NextSibling(name)))
        visit(child.Get());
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
            if (LookUpComponentType(typeWord, component.type) && LookUpComponentUsage(usageWord, component.usage))
                declaration->AddComponents(stream, 1, &component);
        });
        ++stream;
    });
    return 1;
}

} // namespace kv
