/*
 * Runs mesh and light objects against fake services and a draw kernel that records its calls, so
 * that no device or file is needed. The tests set local values, call Update to work out the world
 * values and Render to draw, then read the request list, the recorded transforms or the light
 * record. Objects are reference counted: each test releases what it made, and the mesh fixture
 * checks at the end that the services and the mesh have no holder left but themselves.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "engine/scene/light_object.h"
#include "engine/scene/mesh_object.h"
#include "scene_fixture.h"
#include "engine/base/testing/recording_drawcore.h"

using kv::CLightObject;
using kv::CMeshObject;
using kv::COrientedBox;
using kv::CQuaternion;
using kv::CSceneObject;
using kv::CVector3;
using kv::testing::AxisAngle;
using kv::testing::CFakeServices;
using kv::testing::CRecordingDrawcore;
using kv::testing::ExpectNear;

namespace {

// Update takes pointers to the parent's turn, position and scaling, so these neutral values need
// names and addresses.
const CVector3 Y_AXIS(0, 1, 0);
const CQuaternion IDENTITY;
const CVector3 ORIGIN;
const CVector3 ONE(1, 1, 1);

class MeshObjectTest : public kv::testing::SceneTest {
protected:
    void TearDown() override
    {
        // A count above 1 means that an object leaked or kept its reference, a count below 1 that
        // it released too often.
        EXPECT_EQ(services.refCount, 1u);
        EXPECT_EQ(services.mesh.refCount, 1u);
        SceneTest::TearDown();
    }
    // The caller owns the one reference of the new object and has to release it.
    CMeshObject* Make(const char* meshName)
    {
        auto* object = new CMeshObject(&services, nullptr);
        object->SetMeshName(meshName);
        return object;
    }
    // The fake mesh notes one shader per draw, so the length of the list is the number of draws
    // since the start of the test.
    size_t Draws() const { return services.mesh.shaders.size(); }

    CFakeServices services;
    CRecordingDrawcore kernel;
};

TEST_F(MeshObjectTest, MeshIsAskedOnceAndKeptUntilDestruction)
{
    CMeshObject* object = Make("Keeper");
    EXPECT_EQ(object->GetType(), 1u);
    EXPECT_EQ(services.refCount, 2u);
    // This pointer is only a recognisable value to compare with. There is no object behind it, so
    // it must not be called.
    auto* shader = reinterpret_cast<IShader*>(uintptr_t(0x10));
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(object->Render(&kernel, nullptr, shader), 1);
    EXPECT_EQ(services.requests, std::vector<std::string>{"Keeper"});
    EXPECT_EQ(services.mesh.shaders, std::vector<IShader*>(3, shader)) << "the override shader reaches the mesh";
    EXPECT_EQ(services.mesh.refCount, 2u) << "one reference, held by the object";
    object->Release();
}

TEST_F(MeshObjectTest, MissingMeshIsAskedAgainAtEveryRenderAndChildrenStillDraw)
{
    struct Case {
        const char* meshName;
        size_t requests;
    };
    const Case cases[] = {{"Missing", 3}, {nullptr, 0}}; // two renders and one GetMesh
    for (const Case& c : cases) {
        services.requests.clear();
        CMeshObject* object = Make(c.meshName);
        CMeshObject* child = Make("Keeper");
        object->AddChild(child);
        // The parent holds its own reference, so the child lives on until the parent is released.
        child->Release();
        object->Render(&kernel, nullptr, nullptr);
        object->Render(&kernel, nullptr, nullptr);
        EXPECT_EQ(object->GetMesh(), nullptr);
        // For the missing mesh this makes 3 + 1 = 4, and for the null name, which is not looked up
        // at all, 0 + 1 = 1.
        EXPECT_EQ(services.requests.size(), c.requests + 1) << "and the child's one lookup";
        EXPECT_EQ(kernel.Find("SetTransform").size(), 2u) << "only the child draws";
        object->Release();
        kernel.ClearLog();
    }
    // ClearLog does not empty the mesh's shader list, so both cases add up: two renders of the
    // child in each.
    EXPECT_EQ(Draws(), 4u);
}

TEST_F(MeshObjectTest, WorldMatrixIsRotationScaledByRowsThenTranslated)
{
    CMeshObject* object = Make("Keeper");
    const CVector3 position(1, 2, 3);
    const CVector3 scaling(2, 2, 2);
    object->SetPosition(&position);
    object->SetScaling(&scaling);
    // The setters change local values only; Update combines them with the parent's into the world
    // values that Render sends.
    object->Update(&IDENTITY, &ORIGIN, &ONE);
    object->Render(&kernel, nullptr, nullptr);
    const auto calls = kernel.Find("SetTransform");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->values.at(0), 0u) << "the world transform";
    // The position stays (1, 2, 3) although the scaling is 2, because the move comes last.
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(calls[0]->matrix.m[i], expected[i]) << i;

    // A turned, unevenly scaled object: row i of the matrix is the world axis
    // i turned by the orientation and stretched by scaling i.
    kernel.ClearLog();
    const CQuaternion turn = AxisAngle(Y_AXIS, 90);
    const CVector3 uneven(1, 2, 3);
    object->SetOrientation(&turn);
    object->SetScaling(&uneven);
    object->Update(&IDENTITY, &ORIGIN, &ONE);
    object->Render(&kernel, nullptr, nullptr);
    // Find returns a temporary list of pointers, but the matrix itself belongs to the kernel's
    // log, so the reference holds until the log changes.
    const kv::CMatrix4& matrix = kernel.Find("SetTransform").at(0)->matrix;
    const CVector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float stretch[] = {1, 2, 3};
    for (int row = 0; row < 3; ++row) {
        // As an example, row 2 is the z axis turned to x and stretched by 3, which gives (3, 0,
        // 0).
        ExpectNear({matrix.m[row * 4], matrix.m[row * 4 + 1], matrix.m[row * 4 + 2]},
                   turn.Rotate(axes[row]) * stretch[row], "row " + std::to_string(row));
    }
    object->Release();
}

TEST_F(MeshObjectTest, TakingTheMeshBoxMarksEvenAStaticObjectDirty)
{
    CMeshObject* object = Make("Keeper");
    const CVector3 at(10, 0, 0);
    // 0x100 makes the object static. The render adds 0x200, the dirty mark, when it takes over the
    // mesh's box, which gives the 0x300 below.
    object->SetFlags(0x100);
    object->Render(&kernel, nullptr, nullptr);
    COrientedBox box;
    object->GetLocalBox(&box);
    EXPECT_EQ(box.halfExtents[2], 3.0f) << "the mesh's box";
    EXPECT_EQ(object->GetFlags(), 0x300u);

    // The dirty mark makes even a static object recompute once, and Update then clears it, so only
    // 0x100 is left.
    object->Update(&IDENTITY, &at, &ONE);
    EXPECT_EQ(object->GetFlags(), 0x100u);
    object->GetWorldBox(&box);
    // The first point lies just within the box once it is centred on x = 10, and the second is
    // where the box would be without the move.
    EXPECT_TRUE(box.ContainsPoint({10.9f, 1.9f, 2.9f}));
    EXPECT_FALSE(box.ContainsPoint({0, 0, 0}));

    const CVector3 further(50, 0, 0);
    object->Update(&IDENTITY, &further, &ONE);
    CVector3 position;
    object->GetWorldPosition(&position);
    EXPECT_EQ(position, at) << "static and clean: not recomputed";
    object->Render(&kernel, nullptr, nullptr);
    object->Update(&IDENTITY, &further, &ONE);
    object->GetWorldPosition(&position);
    EXPECT_EQ(position, further) << "the render marked it dirty again";
    object->Release();
}

class LightObjectTest : public kv::testing::SceneTest {};

TEST_F(LightObjectTest, LightFollowsTheWorldPositionAndTheParentsTurn)
{
    struct Case {
        const char* what;
        CQuaternion parentTurn;
        CVector3 parentPosition;
        CQuaternion ownTurn;
        CVector3 ownPosition;
        CVector3 direction;
        CVector3 expectedPosition;
        CVector3 expectedDirection;
    };
    // A turn of 90 degrees about y takes z to x and x to -z. In the last row the own position (1,
    // 0, 0) becomes (0, 0, -1), and adding the parent's (5, 5, 5) gives (5, 5, 4).
    const Case cases[] = {
        {"parent turned", AxisAngle(Y_AXIS, 90), {0, 0, 0}, {}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}},
        {"own turn does not aim it", {}, {0, 0, 0}, AxisAngle(Y_AXIS, 90), {0, 0, 0}, {0, 0, 1}, {0, 0, 0},
         {0, 0, 1}},
        {"not normalised", {}, {0, 0, 0}, {}, {0, 0, 0}, {0, 3, 4}, {0, 0, 0}, {0, 3, 4}},
        {"placed by the parent", AxisAngle(Y_AXIS, 90), {5, 5, 5}, {}, {1, 0, 0}, {1, 0, 0}, {5, 5, 4},
         {0, 0, -1}},
    };
    for (const Case& c : cases) {
        auto* parent = new CSceneObject(nullptr);
        auto* light = new CLightObject(nullptr);
        parent->AddChild(light);
        light->SetOrientation(&c.ownTurn);
        light->SetPosition(&c.ownPosition);
        light->SetDirection(c.direction);
        // Only the parent is updated; the light must be reached through it as its child.
        parent->Update(&c.parentTurn, &c.parentPosition, &ONE);

        // The record is part of the light, so it has to be read before the releases below.
        const SLight& record = light->GetLight();
        ExpectNear({record.position[0], record.position[1], record.position[2]}, c.expectedPosition, c.what);
        ExpectNear({record.direction[0], record.direction[1], record.direction[2]}, c.expectedDirection, c.what);
        light->Release();
        parent->Release();
    }
}

TEST_F(LightObjectTest, NewLightIsAZeroedPointLight)
{
    auto* light = new CLightObject(nullptr);
    EXPECT_EQ(light->GetType(), 2u);
    const SLight& record = light->GetLight();
    // Comparing bytes covers every field and any padding between them, so the record has to be
    // cleared as one block.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    for (size_t i = 0; i < sizeof(SLight); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    light->Release();
}

} // namespace
