/*
 * Builds small trees of scene objects and checks how placements pass down them, how child lists
 * take and give up references, and how searches and drawing walk them. World values come from
 * Update, so a test sets local values, updates from the top and only then reads them. Objects are
 * held as raw pointers: the references a test makes or is handed must be released before it ends,
 * because the base fixture compares the number of live memory blocks in TearDown. Later classes
 * override HasChild or Render to watch a walk from inside.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/scene/scene_object.h"
#include "kv/Types.h"
#include "scene_fixture.h"

using kv::COrientedBox;
using kv::CQuaternion;
using kv::CSceneObject;
using kv::CVector3;
using kv::testing::AxisAngle;
using kv::testing::ExpectNear;

namespace {

class SceneObjectTest : public kv::testing::SceneTest {
protected:
    static CSceneObject* Make(const char* name = nullptr)
    {
        // The new object starts with one reference, which belongs to the caller. Without a name
        // SetName is not called at all, so the object stays as its constructor left it.
        auto* object = new CSceneObject(nullptr);
        if (name)
            object->SetName(name);
        return object;
    }
    // Gives the root a parent placement that changes nothing, so its world values become equal to
    // its local ones.
    static void UpdateFromIdentity(CSceneObject* root)
    {
        const CQuaternion identity;
        const CVector3 origin;
        const CVector3 one(1.0f, 1.0f, 1.0f);
        root->Update(&identity, &origin, &one);
    }
};

const CVector3 Y_AXIS(0.0f, 1.0f, 0.0f);
const CVector3 Z_AXIS(0.0f, 0.0f, 1.0f);

TEST_F(SceneObjectTest, NewObjectIsDirtyUntilItsFirstUpdate)
{
    CSceneObject* object = Make();
    // 0x200 is the dirty bit, the only flag a new object carries. Update clears it, as the check
    // further down shows.
    EXPECT_EQ(object->GetFlags(), 0x200u);
    EXPECT_EQ(object->GetType(), 0u);
    EXPECT_EQ(object->GetName(), nullptr);
    CVector3 scaling;
    object->GetScaling(&scaling);
    EXPECT_EQ(scaling, CVector3(1.0f, 1.0f, 1.0f));
    // The local scaling starts at 1, but the world scaling is zero until the first Update works it
    // out.
    object->GetWorldScaling(&scaling);
    EXPECT_EQ(scaling, CVector3(0.0f, 0.0f, 0.0f));

    UpdateFromIdentity(object);
    object->GetWorldScaling(&scaling);
    EXPECT_EQ(scaling, CVector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(object->GetFlags(), 0u);
    EXPECT_EQ(object->Release(), 0u);
}

TEST_F(SceneObjectTest, WorldValuesComposeDownTheTree)
{
    struct Case {
        const char* what;
        CVector3 parentPosition;
        CQuaternion parentOrientation;
        CVector3 parentScaling;
        CVector3 childPosition;
        CQuaternion childOrientation;
        CVector3 childScaling;
        CVector3 expectedPosition;
        CVector3 expectedScaling;
        // The child's world orientation applied to (1, 0, 0).
        CVector3 expectedXAxis;
    };
    // In the first case the offset (1, 0, 0) is turned 90 degrees about y into (0, 0, -1) and
    // added to (10, 0, 0), giving (10, 0, -1). The parent's scaling of 2 does not stretch that
    // offset, which would have given -2; it only multiplies the child's own scaling, 1 * 2 = 2.
    const Case cases[] = {
        {"parent scaling does not spread the child", {10, 0, 0}, AxisAngle(Y_AXIS, 90), {2, 2, 2}, {1, 0, 0}, {},
         {1, 1, 1}, {10, 0, -1}, {2, 2, 2}, {0, 0, -1}},
        {"moved parent", {0, 5, 0}, {}, {1, 1, 1}, {1, 2, 3}, {}, {1, 2, 3}, {1, 7, 3}, {1, 2, 3}, {1, 0, 0}},
        {"quarter turn about z", {0, 0, 0}, AxisAngle(Z_AXIS, 90), {1, 1, 1}, {1, 0, 0}, {}, {3, 1, 1}, {0, 1, 0},
         {3, 1, 1}, {0, 1, 0}},
        {"turns add up", {1, 1, 1}, AxisAngle(Y_AXIS, 90), {1, 1, 1}, {0, 0, 2}, AxisAngle(Y_AXIS, 90), {1, 1, 1},
         {3, 1, 1}, {1, 1, 1}, {-1, 0, 0}},
        {"parent on the left", {0, 0, 0}, AxisAngle(Z_AXIS, 90), {1, 1, 1}, {0, 0, 0}, AxisAngle(Y_AXIS, 90),
         {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        CSceneObject* parent = Make();
        CSceneObject* child = Make();
        parent->AddChild(child);
        child->SetPosition(&c.childPosition);
        child->SetOrientation(&c.childOrientation);
        child->SetScaling(&c.childScaling);
        // The parent's local placement is left at its defaults, so the values passed here become
        // its world values unchanged.
        parent->Update(&c.parentOrientation, &c.parentPosition, &c.parentScaling);

        CVector3 position, scaling;
        CQuaternion orientation;
        child->GetWorldPosition(&position);
        child->GetWorldScaling(&scaling);
        child->GetWorldOrientation(&orientation);
        ExpectNear(position, c.expectedPosition, c.what);
        ExpectNear(scaling, c.expectedScaling, c.what);
        // The last case tells the order of the turns apart. The child's turn about y takes x to
        // -z, which the parent's turn about z leaves alone: (0, 0, -1). The other way round, x
        // would go to y and stay there.
        ExpectNear(orientation.Rotate({1, 0, 0}), c.expectedXAxis, c.what);
        child->Release();
        parent->Release();
    }
}

// Without scaling, a node's world placement is its local matrix followed by
// its parent's world matrix: an independent route to the same numbers.
TEST_F(SceneObjectTest, UnscaledWorldPlacementAgreesWithTheMatrixProduct)
{
    const CQuaternion turns[] = {AxisAngle(kv::Normalized({1, 2, 3}), 37), AxisAngle(Y_AXIS, -70),
                                 AxisAngle(kv::Normalized({-2, 0, 1}), 125)};
    const CVector3 positions[] = {{4, -2, 7}, {-1, 3, 0.5f}, {2, 2, -6}};
    CSceneObject* chain[] = {Make(), Make(), Make()};
    chain[0]->AddChild(chain[1]);
    chain[1]->AddChild(chain[2]);
    for (int i = 1; i < 3; ++i) {
        chain[i]->SetOrientation(&turns[i]);
        chain[i]->SetPosition(&positions[i]);
    }
    const CVector3 one(1, 1, 1);
    // The root's turn and position go in as the outer placement, while the two nodes below hold
    // theirs as local values. That is why both loops start at 1.
    chain[0]->Update(&turns[0], &positions[0], &one);

    kv::CMatrix4 world(turns[0]);
    world.SetTranslation(positions[0]);
    for (int i = 1; i < 3; ++i) {
        kv::CMatrix4 local(turns[i]);
        local.SetTranslation(positions[i]);
        // The product is written over its first operand, so world holds the placement of level i
        // after this line and serves as the parent's matrix in the next pass.
        kv::CMatrix4::Multiply(world, world, local);

        CVector3 position;
        CQuaternion orientation;
        chain[i]->GetWorldPosition(&position);
        chain[i]->GetWorldOrientation(&orientation);
        const std::string what = "level " + std::to_string(i);
        ExpectNear(position, world.GetTranslation(), what);
        const kv::CMatrix4 rotation(orientation);
        // Stops at 12 because the elements after that hold the translation, which a matrix made
        // from a rotation alone does not have. The position check above covers it.
        for (int element = 0; element < 12; ++element)
            EXPECT_NEAR(rotation.m[element], world.m[element], 1e-5f) << what << " element " << element;
    }
    chain[2]->Release();
    chain[1]->Release();
    chain[0]->Release();
}

TEST_F(SceneObjectTest, StaticObjectKeepsItsWorldValuesButStillUpdatesItsChildren)
{
    CSceneObject* parent = Make();
    CSceneObject* child = Make();
    parent->AddChild(child);
    const CVector3 step(0, 0, 5);
    child->SetPosition(&step);
    // Stores world values in the parent and clears its dirty bit; without this the static flag
    // would have nothing to keep.
    UpdateFromIdentity(parent);

    // SetFlags replaces the whole set, so this leaves the static bit 0x100 without the dirty bit
    // 0x200.
    parent->SetFlags(0x100);
    const CQuaternion turn = AxisAngle(Y_AXIS, 90);
    const CVector3 moved(100, 0, 0);
    const CVector3 doubled(2, 2, 2);
    const CVector3 further(0, 0, 7);
    child->SetPosition(&further);
    parent->Update(&turn, &moved, &doubled);

    CVector3 position, scaling;
    parent->GetWorldPosition(&position);
    parent->GetWorldScaling(&scaling);
    EXPECT_EQ(position, CVector3(0, 0, 0));
    EXPECT_EQ(scaling, CVector3(1, 1, 1));
    child->GetWorldPosition(&position);
    // The stored identity placement gives (0, 0, 7). Had the values passed to Update reached the
    // child, the turn would make its offset (7, 0, 0) and the result (107, 0, 0).
    EXPECT_EQ(position, further) << "the child follows the parent's stored values";

    parent->SetFlags(0x100 | 0x200);
    parent->Update(&turn, &moved, &doubled);
    parent->GetWorldPosition(&position);
    EXPECT_EQ(position, moved) << "a dirty static object is recomputed";
    // The recomputation clears the dirty bit and leaves the static one, so a further Update would
    // keep the new values.
    EXPECT_EQ(parent->GetFlags(), 0x100u);
    child->Release();
    parent->Release();
}

TEST_F(SceneObjectTest, WorldBoxFollowsTheWorldPlacement)
{
    CSceneObject* parent = Make();
    CSceneObject* child = Make();
    parent->AddChild(child);
    child->SetLocalBox(COrientedBox({-1, -1, -1}, {1, 1, 1}));
    const CVector3 stretch(2, 1, 1);
    child->SetScaling(&stretch);
    COrientedBox box;
    child->GetWorldBox(&box);
    // Setting the local box and the scaling does not touch the world box, which is still empty
    // here.
    EXPECT_EQ(box.halfExtents[0], 0.0f) << "the world box waits for the update";

    const CQuaternion turn = AxisAngle(Y_AXIS, 90);
    const CVector3 at(10, 0, 0);
    const CVector3 one(1, 1, 1);
    parent->Update(&turn, &at, &one);
    child->GetWorldBox(&box);
    struct Case {
        CVector3 point;
        bool inside;
    };
    // The stretched local x axis now runs along world -z.
    const Case cases[] = {
        {{10, 0, 0}, true},     {{10, 0, 1.9f}, true}, {{10, 0, -2}, true}, {{10, 0, 2.1f}, false},
        {{11.5f, 0, 0}, false}, {{10.9f, 0.9f, 0}, true}, {{10, 1.1f, 0}, false}, {{0, 0, 0}, false},
    };
    // The box is centred on (10, 0, 0). Its half extent along z is 1 * 2 = 2, so 1.9 is inside and
    // 2.1 is not, and -2 shows that the face itself belongs to the box. Along x and y the half
    // extent is 1: x = 10.9 is inside, while x = 11.5 and y = 1.1 are not.
    for (const Case& c : cases) {
        EXPECT_EQ(box.ContainsPoint(c.point), c.inside)
            << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
    child->Release();
    parent->Release();
}

TEST_F(SceneObjectTest, LockedTransformIgnoresTheSettersButNotTheBox)
{
    CSceneObject* object = Make();
    // Bit 0x2 locks the transform. It has to be set before the setters run, since it makes them
    // leave the values alone.
    object->SetFlags(0x2);
    const CVector3 position(1, 2, 3);
    const CQuaternion turn = AxisAngle(Y_AXIS, 30);
    const CVector3 scaling(4, 4, 4);
    object->SetPosition(&position);
    object->SetOrientation(&turn);
    object->SetScaling(&scaling);
    object->SetLocalBox(COrientedBox({0, 0, 0}, {2, 2, 2}));

    CVector3 vector;
    CQuaternion orientation;
    object->GetPosition(&vector);
    EXPECT_EQ(vector, CVector3());
    object->GetScaling(&vector);
    EXPECT_EQ(vector, CVector3(1, 1, 1));
    object->GetOrientation(&orientation);
    EXPECT_EQ(orientation.w, 1.0f);
    COrientedBox box;
    EXPECT_EQ(object->GetLocalBox(&box), &box);
    // The box was taken despite the lock: its corners (0, 0, 0) and (2, 2, 2) give the centre (1,
    // 1, 1).
    EXPECT_EQ(box.centre, CVector3(1, 1, 1));
    object->Release();
}

TEST_F(SceneObjectTest, ChildListRefusesNullRepeatsAndIndicesPastTheEnd)
{
    CSceneObject* parent = Make();
    CSceneObject* child = Make();
    EXPECT_EQ(parent->AddChild(child), 1);
    EXPECT_EQ(parent->AddChild(child), 0);
    EXPECT_EQ(parent->AddChild(nullptr), 0);
    EXPECT_EQ(parent->GetChildCount(), 1u);
    // One reference is the test's and one the parent's list. The refused adds must not have taken
    // another.
    EXPECT_EQ(child->GetRefCount(), 2u);
    EXPECT_EQ(parent->GetChild(1), nullptr);
    EXPECT_EQ(parent->RemoveChildAt(1), 0);

    CSceneObject* got = parent->GetChild(0);
    EXPECT_EQ(got, child);
    // GetChild hands out a reference of its own, and so does GetParent below; both have to be
    // released by the caller.
    EXPECT_EQ(child->GetRefCount(), 3u);
    got->Release();
    CSceneObject* up = child->GetParent();
    EXPECT_EQ(up, parent);
    up->Release();

    EXPECT_EQ(parent->RemoveChildAt(0), 1);
    // Removal clears the child's link to its parent as well as the list entry, and gives back the
    // list's reference.
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetRefCount(), 1u);
    EXPECT_EQ(parent->GetChildCount(), 0u);
    child->Release();
    parent->Release();
}

// A tree for the searches:
//   root
//   ├─ a
//   │  └─ target (the grandchild)
//   ├─ b
//   │  └─ c
//   │     └─ deep
//   └─ target (the direct child)
class SceneTreeTest : public SceneObjectTest {
protected:
    void SetUp() override
    {
        for (const char* name : {"a", "b", "c"})
            nodes.push_back(Make(name));
        grandchild = Make("target");
        directChild = Make("target");
        deep = Make("deep");
        root->AddChild(nodes[0]);
        root->AddChild(nodes[1]);
        root->AddChild(directChild);
        nodes[0]->AddChild(grandchild);
        nodes[1]->AddChild(nodes[2]);
        nodes[2]->AddChild(deep);
        // From here on the nodes live only by the reference in their parent's list, so each count
        // is 1. The raw pointers in the fixture stay valid only as long as the node remains
        // listed.
        for (CSceneObject* node : {grandchild, directChild, deep})
            node->Release();
        for (CSceneObject* node : nodes)
            node->Release();
    }
    void TearDown() override
    {
        // Frees the whole tree, and must come before the base TearDown, which would otherwise
        // count the nodes as leaked blocks. A count other than zero means that a test kept a
        // reference to the root.
        EXPECT_EQ(root->Release(), 0u);
        SceneObjectTest::TearDown();
    }
    // Reads all seven nodes, so it may be called only while they are all alive. Comparing two
    // results shows whether the calls in between left a reference behind or dropped one.
    std::vector<uint32_t> Counts() const
    {
        return {root->GetRefCount(), nodes[0]->GetRefCount(), nodes[1]->GetRefCount(), nodes[2]->GetRefCount(),
                grandchild->GetRefCount(), directChild->GetRefCount(), deep->GetRefCount()};
    }

    // Made after the base class has taken its block count, so the root is part of what TearDown
    // expects to be gone.
    CSceneObject* root = Make("root");
    std::vector<CSceneObject*> nodes;
    CSceneObject* grandchild = nullptr;
    CSceneObject* directChild = nullptr;
    CSceneObject* deep = nullptr;
};

TEST_F(SceneTreeTest, FindChildPrefersADirectChildThenSearchesDepthFirst)
{
    const std::vector<uint32_t> before = Counts();
    struct Case {
        const char* name;
        CSceneObject* expected;
    };
    // The grandchild named "target" sits under the first child and the direct one comes last in
    // the root's list. A plain depth-first search would meet the grandchild first, so the direct
    // children must all be compared before any of them is searched.
    const Case cases[] = {{"target", directChild}, {"deep", deep}};
    for (const Case& c : cases) {
        CSceneObject* found = root->FindChild(c.name);
        EXPECT_EQ(found, c.expected) << c.name;
        if (found) {
            // One reference from the list and one handed to the caller.
            EXPECT_EQ(found->GetRefCount(), 2u) << c.name;
            found->Release();
        }
    }
    // Names are compared with their case, the object searched from does not match its own name,
    // and a null name finds nothing.
    for (const char* miss : {"Target", "root", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(root->FindChild(miss), nullptr) << (miss ? miss : "null");
    EXPECT_EQ(Counts(), before) << "searches leave every count as it was";
}

TEST_F(SceneTreeTest, RemoveChildReachesIntoTheSubtree)
{
    CSceneObject* outsider = Make("outsider");
    const std::vector<uint32_t> before = Counts();
    EXPECT_EQ(root->RemoveChild(outsider), 0);
    EXPECT_EQ(Counts(), before);
    outsider->Release();

    // The list under "c" holds the only reference to this node. Without one more, the removal
    // would free it and the checks below would read a dead object.
    deep->AddRef();
    // The root is not the parent here: the node is found three levels down and taken out of the
    // list that holds it.
    EXPECT_EQ(root->RemoveChild(deep), 1);
    EXPECT_EQ(nodes[2]->GetChildCount(), 0u);
    EXPECT_EQ(deep->GetParent(), nullptr);
    EXPECT_EQ(root->HasChild(deep, true), 0);
    EXPECT_EQ(deep->Release(), 0u);
}

TEST_F(SceneTreeTest, HasChildLooksDownOnlyWhenAsked)
{
    EXPECT_EQ(root->HasChild(directChild, false), 1);
    EXPECT_EQ(root->HasChild(deep, false), 0);
    EXPECT_EQ(root->HasChild(deep, true), 1);
    EXPECT_EQ(nodes[0]->HasChild(deep, true), 0);
    // An object does not count as its own child, even in a recursive search.
    EXPECT_EQ(root->HasChild(root, true), 0);
}

TEST_F(SceneTreeTest, GetRootStopsAtAnObjectMarkedAsRoot)
{
    struct Case {
        uint32_t cFlags;
        CSceneObject* expected;
    };
    // The climb from "deep" passes "c" and "b" and ends at the root. With 0x4000 on "c" it ends
    // there, one step up, although "c" still has a parent.
    const Case cases[] = {{0, root}, {0x4000, nodes[2]}};
    for (const Case& c : cases) {
        nodes[2]->SetFlags(c.cFlags);
        CSceneObject* top = deep->GetRoot();
        EXPECT_EQ(top, c.expected) << c.cFlags;
        top->Release();
    }
    CSceneObject* top = root->GetRoot();
    EXPECT_EQ(top, root);
    // An object without a parent is its own root, and even then the answer carries a new
    // reference.
    EXPECT_EQ(root->GetRefCount(), 2u);
    top->Release();
}

TEST_F(SceneTreeTest, ChildrenRefusedWhenTheyWouldCloseALoop)
{
    const std::vector<uint32_t> before = Counts();
    EXPECT_EQ(deep->AddChild(root), 0) << "an ancestor";
    EXPECT_EQ(nodes[2]->AddChild(nodes[1]), 0) << "the parent";
    EXPECT_EQ(root->AddChild(root), 0) << "itself";
    CSceneObject* holder = Make();
    // Puts an object above the root. It has no link to "deep" from below, so refusing it there
    // takes a search downwards from the holder through root, "b" and "c".
    holder->AddChild(root);
    EXPECT_EQ(deep->AddChild(holder), 0) << "an object that holds this one below it";
    EXPECT_EQ(root->SetParent(deep), 0) << "a parent link that climbs back";
    EXPECT_EQ(root->SetParent(root), 0);
    root->RemoveChild(nullptr);
    // Takes the root out of the holder again, which brings its count back to the value in before
    // and lets TearDown's release be the last one.
    holder->RemoveChild(root);
    holder->Release();
    EXPECT_EQ(Counts(), before);
    // Update walks down and GetRoot climbs up; with a loop in the tree neither would come to an
    // end.
    UpdateFromIdentity(root);
    CSceneObject* top = deep->GetRoot();
    EXPECT_EQ(top, root);
    top->Release();
}

TEST_F(SceneObjectTest, ObjectListedUnderTwoParentsIsStillRefusedAsARepeatOrALoop)
{
    // The parent link names the last parent only: the repeat and loop checks
    // must still see the first list.
    CSceneObject* first = Make("first");
    CSceneObject* second = Make("second");
    CSceneObject* shared = Make("shared");
    EXPECT_EQ(first->AddChild(shared), 1);
    // The second add succeeds because neither list of this parent's subtree holds the object yet.
    // It moves the parent link from the first parent to the second but leaves the first list as it
    // is.
    EXPECT_EQ(second->AddChild(shared), 1);
    struct Case {
        const char* what;
        CSceneObject* parent;
        CSceneObject* child;
    };
    const Case refused[] = {
        {"a repeat under the first parent", first, shared},
        {"a repeat under the second parent", second, shared},
        {"the first parent under the shared child", shared, first},
        {"the second parent under the shared child", shared, second},
    };
    for (const Case& c : refused)
        EXPECT_EQ(c.parent->AddChild(c.child), 0) << c.what;
    EXPECT_EQ(first->GetChildCount(), 1u);
    // One reference from the test and one from each of the two lists.
    EXPECT_EQ(shared->GetRefCount(), 3u);

    // Taken out of both lists it is a free object again, and its own child
    // can hold a list that holds it once it is placed nowhere.
    EXPECT_EQ(first->RemoveChild(shared), 1);
    EXPECT_EQ(second->RemoveChild(shared), 1);
    EXPECT_EQ(shared->AddChild(first), 1);
    EXPECT_EQ(first->AddChild(second), 1);
    // By now shared holds first and first holds second, so adding shared under second would close
    // a ring of three.
    EXPECT_EQ(second->AddChild(shared), 0) << "the shared object stands above the second now";
    // First and second live on through the lists above them, so the release of shared below frees
    // all three.
    first->Release();
    second->Release();
    EXPECT_EQ(shared->Release(), 0u);
}

TEST_F(SceneObjectTest, ManyChildrenGrowTheListInProportionToTheirNumber)
{
    // The list would be copied again every few children if it grew by the
    // array's fixed step: the number of blocks taken shows how it grows.
    constexpr uint32_t count = 100000;
    std::vector<CSceneObject*> children;
    // The children are made before the allocation count is read, so that the difference measures
    // the parent's list alone.
    for (uint32_t i = 0; i < count; ++i)
        children.push_back(Make());
    CSceneObject* parent = Make("parent");
    const uint32_t allocations = kv::core::StaticMemory().GetAllocationCount();
    for (CSceneObject* child : children)
        ASSERT_EQ(parent->AddChild(child), 1);
    // Doubling gets from 1 to 100000 in 17 steps, which leaves the limit of 64 plenty of room.
    // Growing by a fixed small number of entries would need thousands of blocks.
    EXPECT_LT(kv::core::StaticMemory().GetAllocationCount() - allocations, 64u);
    EXPECT_EQ(parent->GetChildCount(), count);
    for (CSceneObject* child : children)
        child->Release();
    EXPECT_EQ(parent->Release(), 0u);
}

// An object that counts the child list entries each repeat or loop search
// looks at: its own list on every call, and through the calls the search
// makes on its children, every list it walks down.
class CSearchCountingObject final : public CSceneObject {
public:
    // The counter is borrowed and shared by all the objects of a case, so it has to outlive them.
    explicit CSearchCountingObject(uint64_t* entriesLookedAt) : CSceneObject(nullptr), m_entriesLookedAt(entriesLookedAt) {}
    int32_t HasChild(CSceneObject* object, bool recursive) override
    {
        *m_entriesLookedAt += GetChildCount();
        return CSceneObject::HasChild(object, recursive);
    }

private:
    uint64_t* m_entriesLookedAt;
};

TEST_F(SceneObjectTest, AddingNFreeObjectsLooksAtNoMoreThanNListEntries)
{
    // An object placed in no list can be neither a repeat nor close a loop:
    // searching the lists for it at every add would cost the square of the
    // number of objects read from a file.
    struct Case {
        const char* what;
        uint32_t count;
        // Adds object i of the made ones under its parent.
        void (*add)(std::vector<CSceneObject*>& objects, uint32_t i);
    };
    // Object 0 has nothing to be joined to, so both functions skip it. ASSERT_EQ returns from the
    // function it stands in, which is why they return nothing.
    const Case cases[] = {
        {"many children under one parent", 20000,
         [](std::vector<CSceneObject*>& objects, uint32_t i) {
             if (i > 0) {
                 ASSERT_EQ(objects[0]->AddChild(objects[i]), 1);
             }
         }},
        // Each new object takes the chain built so far as its child, as a
        // file read from its leaves up would.
        {"a chain built from its leaf up", 2000,
         [](std::vector<CSceneObject*>& objects, uint32_t i) {
             if (i > 0) {
                 ASSERT_EQ(objects[i]->AddChild(objects[i - 1]), 1);
             }
         }},
    };
    for (const Case& c : cases) {
        uint64_t entriesLookedAt = 0;
        std::vector<CSceneObject*> objects;
        for (uint32_t i = 0; i < c.count; ++i) {
            objects.push_back(new CSearchCountingObject(&entriesLookedAt));
            c.add(objects, i);
        }
        // If each add searched the parent's list, the first case would look at 0 + 1 + ... + 19998
        // entries, nearly 200 million, against the 20000 allowed here.
        EXPECT_LE(entriesLookedAt, uint64_t(c.count)) << c.what;
        for (CSceneObject* object : objects)
            object->Release();
    }
}

TEST_F(SceneObjectTest, ReleasingAParentReleasesItsChildrenAndUnlinksTheSurvivors)
{
    CSceneObject* parent = Make("parent");
    CSceneObject* kept = Make("kept");
    CSceneObject* dropped = Make("dropped");
    parent->AddChild(kept);
    parent->AddChild(dropped);
    dropped->Release();
    // Frees the parent and with it "dropped", which only its list still held. "kept" has the
    // test's own reference and survives, and its parent link must be cleared or it would point at
    // freed memory.
    EXPECT_EQ(parent->Release(), 0u);
    EXPECT_EQ(kept->GetRefCount(), 1u);
    EXPECT_EQ(kept->GetParent(), nullptr);
    kept->Release();
}

TEST_F(SceneObjectTest, NamesAreCopiedAndANullNameLeavesTheObjectUnnamed)
{
    CSceneObject* object = Make();
    char name[] = "figure";
    EXPECT_EQ(object->SetName(name), 1);
    // Changes the caller's buffer after the call; the object must still answer with the old
    // spelling.
    name[0] = 'F';
    EXPECT_STREQ(object->GetName(), "figure");
    EXPECT_EQ(object->SetName(nullptr), 1);
    EXPECT_EQ(object->GetName(), nullptr);
    object->Release();
}

TEST_F(SceneObjectTest, QueryInterfaceAnswersOnlyZero)
{
    CSceneObject* object = Make();
    EXPECT_EQ(object->QueryInterface(0), object);
    // A successful query adds a reference, so the same object has to be released twice. An unknown
    // id gives null and takes none, as the counts returned below confirm.
    EXPECT_EQ(object->GetRefCount(), 2u);
    EXPECT_EQ(object->QueryInterface(kv::FourCC("SECT")), nullptr);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
}

// A node whose drawing takes nodes out of its parent: itself, or the sibling
// after it.
class CSelfRemovingObject final : public CSceneObject {
public:
    // The owner is kept as a plain pointer. A counted reference would have parent and child hold
    // each other and neither would ever be freed.
    explicit CSelfRemovingObject(CSceneObject* parent) : CSceneObject(nullptr), m_owner(parent) {}
    void SetVictim(CSceneObject* victim) { m_victim = victim; }
    int32_t Render(IDrawcore* kernel, kv::CCamera* camera, IShader* shader) override
    {
        ++renders;
        // Runs before the base Render. When the victim is this object and the list held its last
        // reference, the code after this line works only if the walk in the parent keeps a
        // reference to the child it is drawing.
        m_owner->RemoveChild(m_victim);
        return CSceneObject::Render(kernel, camera, shader);
    }
    // Shared by the class because the object may already be gone when the test reads the number.
    static inline int renders = 0;

private:
    CSceneObject* m_owner;
    CSceneObject* m_victim = nullptr;
};

// Counts per object, which the test can read afterwards because it keeps its own reference.
class CCountingObject final : public CSceneObject {
public:
    CCountingObject() : CSceneObject(nullptr) {}
    int32_t Render(IDrawcore* kernel, kv::CCamera* camera, IShader* shader) override
    {
        ++renders;
        return CSceneObject::Render(kernel, camera, shader);
    }
    int renders = 0;
};

TEST_F(SceneObjectTest, ChildRemovedDuringTheWalkIsNotTouchedAfterwards)
{
    struct Case {
        const char* what;
        bool removesItself;
        int laterRenders;
    };
    // An object that removes itself moves the next sibling into its place, and that sibling must
    // still be drawn once and not be skipped. A sibling removed before its turn must not be drawn
    // at all.
    const Case cases[] = {{"removes itself", true, 1}, {"removes the next sibling", false, 0}};
    for (const Case& c : cases) {
        CSceneObject* parent = Make();
        auto* later = new CCountingObject;
        auto* remover = new CSelfRemovingObject(parent);
        remover->SetVictim(c.removesItself ? static_cast<CSceneObject*>(remover) : later);
        parent->AddChild(remover);
        parent->AddChild(later);
        // Leaves the parent's list as the only holder, so that removing itself really is the end
        // of this object.
        remover->Release();
        CSelfRemovingObject::renders = 0;
        parent->Render(nullptr, nullptr, nullptr);
        EXPECT_EQ(CSelfRemovingObject::renders, 1) << c.what;
        EXPECT_EQ(later->renders, c.laterRenders) << c.what;
        // Each case takes out one of the two children, whichever it was.
        EXPECT_EQ(parent->GetChildCount(), 1u) << c.what;
        later->Release();
        parent->Release();
    }
}

} // namespace
