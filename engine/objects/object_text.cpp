#include "engine/objects/object_text.h"

#include "core/module_memory.h"
#include "engine/base/engine_string.h"
#include "engine/base/math.h"
#include "kv/IConfigNode.h"
#include "kv/IMemory.h"
#include "kv/Ref.h"

namespace kv::text_record {
void AddInt(IConfigNode* element, const char* name, int32_t value)
{
    AddElement(element, name, [&](IConfigNode* field) { field->SetInt("value", value); });
}

void AddFloat(IConfigNode* element, const char* name, float value)
{
    AddElement(element, name, [&](IConfigNode* field) { field->SetFloat("value", value); });
}

void AddString(IConfigNode* element, const char* name, const char* value)
{
    AddElement(element, name, [&](IConfigNode* field) { field->SetString("value", value ? value : ""); });
}

void AddVector3(IConfigNode* element, const char* name, const float* value)
{
    AddElement(element, name, [&](IConfigNode* field) { field->SetVector3("value", value); });
}

void AddVector4(IConfigNode* element, const char* name, const float* value)
{
    AddElement(element, name, [&](IConfigNode* field) { field->SetVector4("value", value); });
}

void ReadInt(IConfigNode* element, const char* name, int32_t& value)
{
    ReadElement(element, name, [&](IConfigNode* field) { value = field->GetInt("value", value); });
}

void ReadUnsigned(IConfigNode* element, const char* name, uint32_t& value)
{
    ReadElement(element, name, [&](IConfigNode* field) { value = uint32_t(field->GetInt("value", int32_t(value))); });
}

void ReadFloat(IConfigNode* element, const char* name, float& value)
{
    ReadElement(element, name, [&](IConfigNode* field) { value = field->GetFloat("value", value); });
}

void ReadVector3(IConfigNode* element, const char* name, float* value)
{
    ReadElement(element, name, [&](IConfigNode* field) { field->GetVector3("value", value); });
}

void ReadVector4(IConfigNode* element, const char* name, float* value)
{
    ReadElement(element, name, [&](IConfigNode* field) { field->GetVector4("value", value); });
}

void ReadString(IConfigNode* element, const char* name, CEngineString& value)
{
    ReadElement(element, name, [&](IConfigNode* field) {
        char* copy = field->GetString("value", nullptr, 0, nullptr);
        value = CEngineString(copy && copy[0] ? copy : nullptr);
        if (copy)
            ModuleMemory()->Free(copy);
    });
}

void AddBox(IConfigNode* element, const char* name, const COrientedBox& box)
{
    AddElement(element, name, [&](IConfigNode* boxElement) {
        for (uint32_t i = 0; i < 3; ++i) {
            AddVector3(boxElement, "axis", &box.axes[i].x);
            AddFloat(boxElement, "extend", box.halfExtents[i]);
        }
        AddVector3(boxElement, "center", &box.centre.x);
    });
}

void ReadBox(IConfigNode* element, const char* name, COrientedBox& box)
{
    ReadElement(element, name, [&](IConfigNode* boxElement) {
        CRef<IConfigNode> axis(boxElement->FirstChild("axis"));
        for (uint32_t i = 0; i < 3 && axis; ++i, axis.Reset(axis->NextSibling("axis")))
            axis->GetVector3("value", &box.axes[i].x);
        axis.Reset();
        CRef<IConfigNode> extend(boxElement->FirstChild("extend"));
        for (uint32_t i = 0; i < 3 && extend; ++i, extend.Reset(extend->NextSibling("extend")))
            box.halfExtents[i] = extend->GetFloat("value", box.halfExtents[i]);
        ReadVector3(boxElement, "center", &box.centre.x);
    });
}

} // namespace kv::text_record
