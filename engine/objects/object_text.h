#pragma once
// Helpers of the text object records: field elements that carry their value
// in the attribute "value", and the box layout shared by the object's
// bounding box and the camera's move restraint.

#include <cstdint>

#include "kv/IConfigNode.h"
#include "kv/Ref.h"

namespace kv {

class CEngineString;
struct COrientedBox;

namespace text_record {

// The first child element of that name with a reference, or null.
inline IConfigNode* Find(IConfigNode* element, const char* name)
{
    return element->FirstChild(name);
}

// Appends the element, lets fill set its attributes and releases it.
template <class Fill>
void AddElement(IConfigNode* element, const char* name, Fill fill)
{
    if (const CRef<IConfigNode> child{element->AddChild(name, 0)})
        fill(child.Get());
}

// Lets take read the first element of that name when there is one.
template <class Take>
void ReadElement(IConfigNode* element, const char* name, Take take)
{
    if (const CRef<IConfigNode> child{Find(element, name)})
        take(child.Get());
}

void AddInt(IConfigNode* element, const char* name, int32_t value);
void AddFloat(IConfigNode* element, const char* name, float value);
void AddString(IConfigNode* element, const char* name, const char* value);
void AddVector3(IConfigNode* element, const char* name, const float* value);
void AddVector4(IConfigNode* element, const char* name, const float* value);
// The child's "value" read into value when the child is there.
void ReadInt(IConfigNode* element, const char* name, int32_t& value);
void ReadUnsigned(IConfigNode* element, const char* name, uint32_t& value);
void ReadFloat(IConfigNode* element, const char* name, float& value);
void ReadVector3(IConfigNode* element, const char* name, float* value);
void ReadVector4(IConfigNode* element, const char* name, float* value);
// An empty text reads as no text, as the binary record has it.
void ReadString(IConfigNode* element, const char* name, CEngineString& value);
// Appends the element holding "axis", "extend" three times and "center".
void AddBox(IConfigNode* element, const char* name, const COrientedBox& box);
// The first three "axis" and "extend" elements and "center", when the
// element of that name is there; fewer leave the rest as they were.
void ReadBox(IConfigNode* element, const char* name, COrientedBox& box);

} // namespace text_record
} // namespace kv
