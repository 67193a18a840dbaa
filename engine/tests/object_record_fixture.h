/*
 * Gives the record tests their sample data and their yardstick. Fill derives an object's values
 * from a seed, so that objects in one tree differ and a swapped or skipped field shows up.
 * ExpectSameFields then walks the read and the written tree in step, comparing a node's own fields
 * before it recurses into the children by position. Neither function takes ownership of the
 * objects passed in.
 */
#pragma once
// Scene-object trees with every record field set, and the comparison of a
// tree read back with the one written.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/scene/light_object.h"
#include "engine/scene/mesh_object.h"
#include "scene_fixture.h"

namespace kv::testing {

// The first two axes are turned a quarter about z and the numbers differ from one another, so
// neither a default box nor exchanged components would compare equal.
inline COrientedBox SampleBox()
{
    COrientedBox box({-1.0f, -2.0f, -3.0f}, {3.0f, 4.0f, 5.0f});
    box.axes[0] = {0.0f, 1.0f, 0.0f};
    box.axes[1] = {-1.0f, 0.0f, 0.0f};
    return box;
}

// Fills every field a record carries with values that differ by type.
inline void Fill(CSceneObject* object, uint32_t seed)
{
    // Seed 2, for example, gives the name "object2", position (2, 2.5, -2), z scaling 2.5 and
    // flags 0x102.
    const float s = float(seed);
    object->SetName(("object" + std::to_string(seed)).c_str());
    const CVector3 position(s, s + 0.5f, -s);
    object->SetPosition(&position);
    const CQuaternion orientation = testing::AxisAngle({0.0f, 1.0f, 0.0f}, 30.0f + s);
    object->SetOrientation(&orientation);
    const CVector3 scaling(2.0f, 3.0f, 0.5f + s);
    object->SetScaling(&scaling);
    object->SetFlags(0x100 | seed);
    object->SetLocalBox(SampleBox());
    if (object->GetType() == SCENE_OBJECT_MESH)
        static_cast<CMeshObject*>(object)->SetMeshName("Meshes/Crate");
    if (object->GetType() == SCENE_OBJECT_LIGHT) {
        auto* light = static_cast<CLightObject*>(object);
        light->SetDirection({0.0f, -1.0f, 0.25f});
        // Zeroing the record first gives the fields not set here a known value for the byte
        // comparison later. The spot type differs from the point type expected after reading.
        SLight record{};
        record.type = LIGHT_SPOT;
        record.position[0] = 4.0f;
        record.diffuse[1] = 0.75f;
        record.range = 300.0f;
        record.attenuation1 = 0.003f;
        record.phi = 1.25f;
        light->SetLight(record);
    }
}

// The text record carries no light fields: withLight false leaves them out.
inline void ExpectSameFields(CSceneObject* read, CSceneObject* written, bool withLight = true)
{
    // A fatal assertion returns from this call only, so the caller carries on even when read is
    // null.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetType(), written->GetType());
    EXPECT_STREQ(read->GetName(), written->GetName());
    CVector3 a, b;
    read->GetPosition(&a);
    written->GetPosition(&b);
    EXPECT_EQ(a, b);
    read->GetScaling(&a);
    written->GetScaling(&b);
    EXPECT_EQ(a, b);
    CQuaternion p, q;
    read->GetOrientation(&p);
    written->GetOrientation(&q);
    EXPECT_EQ(memcmp(&p, &q, sizeof(p)), 0);
    EXPECT_EQ(read->GetFlags(), written->GetFlags());
    COrientedBox x, y;
    read->GetLocalBox(&x);
    written->GetLocalBox(&y);
    EXPECT_EQ(memcmp(&x, &y, sizeof(x)), 0);
    if (read->GetType() == SCENE_OBJECT_MESH) {
        EXPECT_STREQ(static_cast<CMeshObject*>(read)->GetMeshName(),
                     static_cast<CMeshObject*>(written)->GetMeshName());
    }
    if (withLight && read->GetType() == SCENE_OBJECT_LIGHT) {
        auto* r = static_cast<CLightObject*>(read);
        auto* w = static_cast<CLightObject*>(written);
        EXPECT_EQ(r->GetDirection(), w->GetDirection());
        // The type word is not part of the record: the read light keeps its own.
        EXPECT_EQ(r->GetLight().type, uint32_t(LIGHT_POINT));
        // Compares the 88 bytes from position onwards, which steps over the type word.
        EXPECT_EQ(memcmp(&r->GetLight().position, &w->GetLight().position, 88), 0);
    }
    // Unequal counts end the comparison here, before the loop indexes both trees with one number.
    ASSERT_EQ(read->GetChildCount(), written->GetChildCount());
    for (uint32_t i = 0; i < read->GetChildCount(); ++i) {
        CSceneObject* readChild = read->GetChild(i);
        CSceneObject* writtenChild = written->GetChild(i);
        ExpectSameFields(readChild, writtenChild, withLight);
        // GetChild hands out a reference, which has to be given back on both sides.
        readChild->Release();
        writtenChild->Release();
    }
}

} // namespace kv::testing
