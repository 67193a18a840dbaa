#pragma once
// The node of the engine's scene graph: a named, reference-counted object
// placed relative to its parent, with world values recomputed down the tree
// by Update. A parent holds one reference per child; the parent link is weak.

#include <cstdint>

#include "core/dynamic_array.h"
#include "engine/base/engine_string.h"
#include "engine/base/math.h"
#include "engine/base/ref_counted.h"
#include "kv/Ref.h"

struct IConfigNode;
struct IDrawcore;
struct IShader;
struct IStream;

namespace kv {

class CCamera;
class CSectorMap;
struct SObjectContext;

enum SceneObjectType : uint32_t {
    SCENE_OBJECT_PLAIN = 0,
    SCENE_OBJECT_MESH = 1,
    SCENE_OBJECT_LIGHT = 2,
    SCENE_OBJECT_CAMERA = 3,
};

enum SceneObjectFlags : uint32_t {
    SCENE_FLAG_TRANSFORM_LOCKED = 0x2,
    SCENE_FLAG_STATIC = 0x100,
    SCENE_FLAG_DIRTY = 0x200,
    SCENE_FLAG_FOLLOW_SECTORS = 0x2000,
    // Also follows sectors, and ends the climb of GetRoot.
    SCENE_FLAG_ROOT = 0x4000,
};

class CSceneObject : public CRefCounted {
public:
    explicit CSceneObject(CSectorMap* world);
    ~CSceneObject() override;

    virtual const char* GetName();
    // A null name leaves the object unnamed.
    virtual int32_t SetName(const char* name);
    virtual uint32_t GetType();
    virtual void SetFlags(uint32_t flags);
    virtual uint32_t GetFlags();
    virtual void SetSectorId(uint32_t sectorId);
    virtual uint32_t GetSectorId();
    virtual void GetPosition(CVector3* position);
    virtual void SetPosition(const CVector3* position);
    virtual void GetOrientation(CQuaternion* orientation);
    virtual void SetOrientation(const CQuaternion* orientation);
    virtual void GetScaling(CVector3* scaling);
    virtual void SetScaling(const CVector3* scaling);
    virtual void Update(const CQuaternion* parentOrientation, const CVector3* parentPosition,
                        const CVector3* parentScaling);
    virtual void GetWorldPosition(CVector3* position);
    virtual void GetWorldOrientation(CQuaternion* orientation);
    virtual void GetWorldScaling(CVector3* scaling);
    virtual void SetLocalBox(COrientedBox box);
    virtual COrientedBox* GetLocalBox(COrientedBox* box);
    virtual COrientedBox* GetWorldBox(COrientedBox* box);
    virtual int32_t Render(IDrawcore* kernel, CCamera* camera, IShader* shader);
    // Refuses (0) a link that would close a loop of parent links.
    virtual int32_t SetParent(CSceneObject* parent);
    virtual CSceneObject* GetParent();
    virtual CSceneObject* GetRoot();
    virtual uint32_t GetChildCount();
    virtual CSceneObject* GetChild(uint32_t index);
    virtual CSceneObject* FindChild(const char* name);
    virtual int32_t AddChild(CSceneObject* child);
    virtual int32_t RemoveChild(CSceneObject* object);
    virtual int32_t RemoveChildAt(uint32_t index);
    virtual int32_t HasChild(CSceneObject* object, bool recursive);

    // Object records (object_record.cpp). The binary reader starts after the
    // type word, which its creator has read.
    virtual int32_t SaveBinary(IStream* stream);
    virtual int32_t LoadBinary(SObjectContext* context, IStream* stream);
    // Returns the new element with a reference for the caller.
    virtual IConfigNode* SaveText(IConfigNode* parent);
    // Returns the element, or null for a record nested deeper than records
    // may be (the children read so far stay).
    virtual IConfigNode* LoadText(SObjectContext* context, IConfigNode* element);
    uint32_t GetRecordVersion() const { return m_recordVersion; }

protected:
    // The record pieces the class variants put together.
    void WriteRecordHead(IStream* stream, uint32_t version);
    int32_t WriteRecordChildren(IStream* stream);
    // False when the stream ends inside the fields.
    bool ReadRecordHead(IStream* stream, bool withBox);
    int32_t ReadRecordChildren(SObjectContext* context, IStream* stream);

    // Calls visit(child) for each child in child order, holding a reference
    // on the child across the call, so that a visit that removes children
    // (or the child itself) leaves the walk on valid entries. A visit that
    // returns true ends the walk.
    template <class Visit>
    void VisitChildren(Visit visit);
    void RenderChildren(IDrawcore* kernel, CCamera* camera, IShader* shader);
    CSceneObject* ChildAt(uint32_t index) const { return m_children.At(index); }
    // Whether object is this one or one of its ancestors.
    bool IsSelfOrAncestor(const CSceneObject* object) const;

    CRef<CSectorMap> m_world;
    CEngineString m_name;
    uint32_t m_recordVersion = 2;
    uint32_t m_sectorId = 0;
    uint32_t m_flags = SCENE_FLAG_DIRTY;
    uint32_t m_type = SCENE_OBJECT_PLAIN;
    CVector3 m_position;
    CQuaternion m_orientation;
    CVector3 m_scaling{1.0f, 1.0f, 1.0f};
    CVector3 m_worldPosition;
    CQuaternion m_worldOrientation;
    CVector3 m_worldScaling;
    COrientedBox m_localBox;
    COrientedBox m_worldBox;
    CBorrowed<CSceneObject> m_parent; // whose child list holds a reference to this object
    // One reference each, released by hand: the array moves entries as plain bytes.
    CArrayOf<CSceneObject*> m_children;
    // How many child lists hold this object (one in a tree; more when it was
    // added under several parents).
    uint32_t m_listings = 0;

private:
    void FollowSectors(const CVector3& position);
};

template <class Visit>
void CSceneObject::VisitChildren(Visit visit)
{
    uint32_t index = 0;
    while (index < GetChildCount()) {
        const CRef<CSceneObject> child = CRef<CSceneObject>::Share(ChildAt(index));
        const bool stop = visit(child.Get());
        // When the visit took the child out, the next one has moved into its place.
        const bool stayed = index < m_children.GetCount() && ChildAt(index) == child.Get();
        if (stop)
            return;
        if (stayed)
            ++index;
    }
}

} // namespace kv
