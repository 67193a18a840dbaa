// The binary and text object records of the scene objects, and their mesh
// and light variants.

#include <strings.h>

#include <cstring>
#include <utility>

#include "core/module_memory.h"
#include "engine/scene/light_object.h"
#include "engine/scene/mesh_object.h"
#include "engine/objects/object_context.h"
#include "engine/objects/object_factory.h"
#include "engine/objects/object_text.h"
#include "kv/IConfigNode.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/Ref.h"

namespace kv {
namespace {

constexpr int32_t RECORD_OK = 0;
constexpr int32_t RECORD_BAD_VERSION = 1;
constexpr int32_t RECORD_CHILD_FAILED = 3;
constexpr int32_t RECORD_BAD_CHILD = 11;

// The smallest record a child can have: type, version, empty name,
// position, orientation, scaling, flags and child count.
constexpr int64_t MIN_CHILD_RECORD = 4 + 4 + 4 + 12 + 16 + 12 + 4 + 4;
// Object trees are a handful of levels deep; a file nesting deeper than this
// is damaged, and is refused before the reader's recursion exhausts the stack.
constexpr uint32_t MAX_RECORD_DEPTH = 256;
uint32_t g_recordDepth = 0;

struct SDepthGuard {
    SDepthGuard() { ++g_recordDepth; }
    ~SDepthGuard() { --g_recordDepth; }
    SDepthGuard(const SDepthGuard&) = delete;
    SDepthGuard& operator=(const SDepthGuard&) = delete;
};

void WriteFloats(IStream* stream, const float* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        stream->WriteFloat(values[i]);
}

bool ReadFloats(IStream* stream, float* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (stream->ReadFloat(&values[i]) != 4)
            return false;
    }
    return true;
}

bool ReadWord(IStream* stream, uint32_t& value)
{
    int32_t word = 0;
    if (stream->ReadInt(&word) != 4)
        return false;
    value = uint32_t(word);
    return true;
}

// Reads the record version into version; refuses one above highest (plain,
// mesh and camera records come in versions 1 and 2, light records in 1).
int32_t ReadVersion(IStream* stream, uint32_t& version, uint32_t highest)
{
    if (!ReadWord(stream, version))
        return RECORD_BAD_CHILD;
    return version >= 1 && version <= highest ? RECORD_OK : RECORD_BAD_VERSION;
}

// Bytes between the position and the end; -1 when the stream cannot say.
int64_t BytesLeft(IStream* stream)
{
    const int64_t position = stream->Seek(0, STREAM_SEEK_CURRENT);
    const int64_t size = stream->GetSize();
    return position < 0 || size < position ? -1 : size - position;
}

// A counted string; false when the stream cannot hold what the count claims.
// Read here rather than with IStream::ReadString, which cannot tell an empty
// string from a failed read.
bool ReadText(IStream* stream, CEngineString& text)
{
    int32_t length = 0;
    if (stream->ReadInt(&length) != 4 || length < 0)
        return false;
    if (length == 0) {
        text = CEngineString();
        return true;
    }
    const int64_t left = BytesLeft(stream);
    if (left < 0 || length > left)
        return false;
    auto* read = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(length) + 1));
    if (!read)
        return false;
    const bool whole = stream->Read(read, length) == length;
    read[length] = '\0';
    // A name holding a NUL ends there, as a C-string copy of it does; the
    // files written by the tools never hold one.
    if (whole)
        text = CEngineString(read[0] ? read : nullptr);
    ModuleMemory()->Free(read);
    return whole;
}

void WriteBox(IStream* stream, const COrientedBox& box)
{
    WriteFloats(stream, &box.centre.x, 3);
    WriteFloats(stream, box.halfExtents, 3);
    for (const CVector3& axis : box.axes)
        WriteFloats(stream, &axis.x, 3);
}

bool ReadBox(IStream* stream, COrientedBox& box)
{
    if (!ReadFloats(stream, &box.centre.x, 3) || !ReadFloats(stream, box.halfExtents, 3))
        return false;
    for (CVector3& axis : box.axes) {
        if (!ReadFloats(stream, &axis.x, 3))
            return false;
    }
    return true;
}

} // namespace

void CSceneObject::WriteRecordHead(IStream* stream, uint32_t version)
{
    stream->WriteInt(int32_t(GetType()));
    stream->WriteInt(int32_t(version));
    stream->WriteString(m_name.GetText());
    WriteFloats(stream, &m_position.x, 3);
    WriteFloats(stream, &m_orientation.x, 4);
    WriteFloats(stream, &m_scaling.x, 3);
    stream->WriteInt(int32_t(m_flags));
    WriteBox(stream, m_localBox);
}

int32_t CSceneObject::WriteRecordChildren(IStream* stream)
{
    stream->WriteInt(int32_t(GetChildCount()));
    int32_t result = RECORD_OK;
    VisitChildren([&](CSceneObject* child) {
        if (child->SaveBinary(stream) != 0)
            result = RECORD_CHILD_FAILED;
        return result != RECORD_OK;
    });
    return result;
}

bool CSceneObject::ReadRecordHead(IStream* stream, bool withBox)
{
    CEngineString name;
    if (!ReadText(stream, name))
        return false;
    m_name = std::move(name);
    uint32_t flags = 0;
    if (!ReadFloats(stream, &m_position.x, 3) || !ReadFloats(stream, &m_orientation.x, 4) ||
        !ReadFloats(stream, &m_scaling.x, 3) || !ReadWord(stream, flags))
        return false;
    m_flags = flags;
    return !withBox || ReadBox(stream, m_localBox);
}

int32_t CSceneObject::ReadRecordChildren(SObjectContext* context, IStream* stream)
{
    int32_t count = 0;
    if (stream->ReadInt(&count) != 4)
        return RECORD_BAD_CHILD;
    if (count <= 0)
        return RECORD_OK;
    const int64_t left = BytesLeft(stream);
    if (left < 0 || int64_t(count) > left / MIN_CHILD_RECORD || g_recordDepth >= MAX_RECORD_DEPTH)
        return RECORD_BAD_CHILD;
    SDepthGuard depth;
    for (int32_t i = 0; i < count; ++i) {
        const CRef<CSceneObject> child(ReadObject(context, stream));
        if (!child)
            return RECORD_BAD_CHILD;
        AddChild(child.Get());
    }
    return RECORD_OK;
}

int32_t CSceneObject::SaveBinary(IStream* stream)
{
    WriteRecordHead(stream, 2);
    return WriteRecordChildren(stream);
}

int32_t CSceneObject::LoadBinary(SObjectContext* context, IStream* stream)
{
    if (const int32_t result = ReadVersion(stream, m_recordVersion, 2))
        return result;
    if (!ReadRecordHead(stream, m_recordVersion == 2))
        return RECORD_BAD_CHILD;
    return ReadRecordChildren(context, stream);
}

IConfigNode* CSceneObject::SaveText(IConfigNode* parent)
{
    using namespace text_record;
    IConfigNode* element = parent->AddChild("Object", 0);
    if (!element)
        return nullptr;
    AddInt(element, "type", int32_t(GetType()));
    AddInt(element, "version", int32_t(m_recordVersion));
    AddInt(element, "sector", int32_t(m_sectorId));
    AddString(element, "name", m_name.GetText());
    AddVector3(element, "position", &m_position.x);
    AddVector3(element, "scaling", &m_scaling.x);
    AddVector4(element, "orientation", &m_orientation.x);
    AddInt(element, "flags", int32_t(m_flags));
    AddBox(element, "boundingbox", m_localBox);
    VisitChildren([&](CSceneObject* child) {
        const CRef<IConfigNode> written(child->SaveText(element));
        return false;
    });
    return element;
}

IConfigNode* CSceneObject::LoadText(SObjectContext* context, IConfigNode* element)
{
    using namespace text_record;
    // Text records nest as deep as binary ones may: deeper is a damaged or
    // hostile file, refused whole rather than read down the stack.
    if (g_recordDepth >= MAX_RECORD_DEPTH)
        return nullptr;
    SDepthGuard depth;
    ReadUnsigned(element, "type", m_type);
    ReadUnsigned(element, "version", m_recordVersion);
    ReadString(element, "name", m_name);
    ReadVector3(element, "position", &m_position.x);
    ReadVector3(element, "scaling", &m_scaling.x);
    ReadVector4(element, "orientation", &m_orientation.x);
    ReadUnsigned(element, "flags", m_flags);
    ReadBox(element, "boundingbox", m_localBox);

    // The writer names object elements "Object"; child records are taken
    // whatever the case of their name, so that what is written reads back
    // with a reader that compares names exactly.
    for (CRef<IConfigNode> node(element->FirstChild(nullptr)); node; node.Reset(node->NextSibling(nullptr))) {
        if (node->GetType() != CONFIG_NODE_ELEMENT || strcasecmp(node->GetName(), "object") != 0)
            continue;
        int32_t childType = 0;
        {
            const CRef<IConfigNode> type(Find(node.Get(), "type"));
            if (!type)
                continue;
            childType = type->GetInt("value", 0);
        }
        if (const CRef<CSceneObject> child{CreateSceneObject(context, uint32_t(childType))}) {
            if (!child->LoadText(context, node.Get()))
                return nullptr;
            AddChild(child.Get());
        }
    }
    return element;
}

int32_t CMeshObject::SaveBinary(IStream* stream)
{
    WriteRecordHead(stream, 2);
    stream->WriteString(m_meshName.GetText());
    return WriteRecordChildren(stream);
}

int32_t CMeshObject::LoadBinary(SObjectContext* context, IStream* stream)
{
    if (const int32_t result = ReadVersion(stream, m_recordVersion, 2))
        return result;
    CEngineString meshName;
    if (!ReadRecordHead(stream, m_recordVersion == 2) || !ReadText(stream, meshName))
        return RECORD_BAD_CHILD;
    m_meshName = std::move(meshName);
    return ReadRecordChildren(context, stream);
}

IConfigNode* CMeshObject::SaveText(IConfigNode* parent)
{
    IConfigNode* element = CSceneObject::SaveText(parent);
    if (element)
        text_record::AddString(element, "meshname", m_meshName.GetText());
    return element;
}

IConfigNode* CMeshObject::LoadText(SObjectContext* context, IConfigNode* element)
{
    if (!CSceneObject::LoadText(context, element))
        return nullptr;
    text_record::ReadString(element, "meshname", m_meshName);
    return element;
}

// The light's bytes from its position to its outer cone angle: all of it but
// the type word.
constexpr uint32_t LIGHT_RECORD_FLOATS = (sizeof(SLight) - sizeof(uint32_t)) / sizeof(float);
static_assert(LIGHT_RECORD_FLOATS * sizeof(float) == 88);

int32_t CLightObject::SaveBinary(IStream* stream)
{
    WriteRecordHead(stream, 1);
    WriteFloats(stream, &m_direction.x, 3);
    float light[LIGHT_RECORD_FLOATS];
    memcpy(light, reinterpret_cast<const uint8_t*>(&m_light) + sizeof(uint32_t), sizeof(light));
    WriteFloats(stream, light, LIGHT_RECORD_FLOATS);
    return WriteRecordChildren(stream);
}

int32_t CLightObject::LoadBinary(SObjectContext* context, IStream* stream)
{
    if (const int32_t result = ReadVersion(stream, m_recordVersion, 1))
        return result;
    float light[LIGHT_RECORD_FLOATS];
    if (!ReadRecordHead(stream, true) || !ReadFloats(stream, &m_direction.x, 3) ||
        !ReadFloats(stream, light, LIGHT_RECORD_FLOATS))
        return RECORD_BAD_CHILD;
    memcpy(reinterpret_cast<uint8_t*>(&m_light) + sizeof(uint32_t), light, sizeof(light));
    return ReadRecordChildren(context, stream);
}

} // namespace kv
