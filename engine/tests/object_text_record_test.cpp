/*
 * Turns scene objects into config text and back, then compares what was read with what was
 * written, or with hand-written text. A round trip goes from SaveText into a document, through a
 * stream and ParseText, and then through the type factory and LoadText. Nodes and objects are held
 * in CRefs, so most tests hold no raw reference to give back. The last tests feed the reader
 * nesting beyond its limit and damaged text.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/testing/mutation_sweep.h"
#include "engine/scene/camera.h"
#include "engine/objects/object_context.h"
#include "engine/objects/object_factory.h"
#include "kv/IConfigNode.h"
#include "kv/Ref.h"
#include "object_record_fixture.h"
#include "core/testing/config_module_fixture.h"

using kv::CCamera;
using kv::CMeshObject;
using kv::COrientedBox;
using kv::CRef;
using kv::CSceneObject;
using kv::CVector3;
using kv::SObjectContext;

namespace {

class ObjectTextRecordTest : public kv::test::ConfigModuleTest {
protected:
    // The tree written as a document's text and parsed again.
    IConfigNode* WrittenAndParsed(CSceneObject* object)
    {
        const CRef<IStream> stream(NewStream(""));
        {
            // The inner block gives back the document and the element before the text is parsed,
            // so the returned tree can come only from the stream's content.
            const CRef<IConfigNode> document(m_config->CreateDocument());
            const CRef<IConfigNode> element(object->SaveText(document.Get()));
            EXPECT_NE(element.Get(), nullptr);
            EXPECT_STREQ(element->GetName(), "Object");
            EXPECT_EQ(document->Save(stream.Get()), 1);
        }
        return ParseText(Content(stream.Get()));
    }

    // The object of the document's first element, made by its type.
    CSceneObject* ReadFirst(IConfigNode* document)
    {
        // A null name takes the first child whatever it is called, so both "Object" and "object"
        // work as the outermost element.
        const CRef<IConfigNode> element(document->FirstChild(nullptr));
        if (!element)
            return nullptr;
        // Type 0 stands when the type element or its value is missing.
        int32_t type = 0;
        if (const CRef<IConfigNode> typeElement{element->FirstChild("type")})
            type = typeElement->GetInt("value", 0);
        // A null from the factory goes straight back to the caller, without a LoadText call.
        CSceneObject* object = kv::CreateSceneObject(&m_context, uint32_t(type));
        if (object) {
            // A successful LoadText returns the very element it was given.
            EXPECT_EQ(object->LoadText(&m_context, element.Get()), element.Get());
        }
        return object;
    }

    // The caller owns the returned object. The document is released on return, so the object must
    // not depend on its nodes afterwards.
    CSceneObject* ReadText(const std::string& text)
    {
        const CRef<IConfigNode> document(ParseText(text));
        EXPECT_NE(document.Get(), nullptr) << text;
        return document ? ReadFirst(document.Get()) : nullptr;
    }

    // Declared before m_context, which holds its address: members are built in this order and
    // destroyed in reverse.
    kv::testing::CFakeServices m_services;
    SObjectContext m_context{&m_services, nullptr};
};

TEST_F(ObjectTextRecordTest, EachTypeReadsBackWithNestedChildren)
{
    // Each of the four types is the root once, with one child of every type below it. Grandchild
    // types run the other way, 3 - childType, so child type 0 holds a 3 and child type 3 holds a
    // 0. Fill gets a different number for each node of a tree: 1 to 4 for the root, 10 to 13 for
    // the children and 20 to 23 for the grandchildren.
    for (uint32_t type = 0; type < 4; ++type) {
        const CRef<CSceneObject> root(kv::CreateSceneObject(&m_context, type));
        kv::testing::Fill(root.Get(), type + 1);
        for (uint32_t childType = 0; childType < 4; ++childType) {
            const CRef<CSceneObject> child(kv::CreateSceneObject(&m_context, childType));
            kv::testing::Fill(child.Get(), 10 + childType);
            const CRef<CSceneObject> grandchild(kv::CreateSceneObject(&m_context, 3 - childType));
            kv::testing::Fill(grandchild.Get(), 20 + childType);
            child->AddChild(grandchild.Get());
            // The child lists keep both objects alive once the CRefs go at the end of the pass.
            root->AddChild(child.Get());
        }
        const CRef<IConfigNode> document(WrittenAndParsed(root.Get()));
        ASSERT_NE(document.Get(), nullptr);
        const CRef<CSceneObject> read(ReadFirst(document.Get()));
        SCOPED_TRACE("type " + std::to_string(type));
        kv::testing::ExpectSameFields(read.Get(), root.Get(), false);
    }
}

TEST_F(ObjectTextRecordTest, MissingFieldsLeaveTheObjectAsItWas)
{
    const CRef<CSceneObject> object(ReadText(
        "<object><type value=\"0\"/><sector value=\"9\"/><name value=\"Arm\"/>"
        "<boundingbox><axis value=\"0, 0, 1\"/><axis value=\"1, 0, 0\"/><extend value=\"4\"/></boundingbox>"
        "</object>"));
    ASSERT_NE(object.Get(), nullptr);
    EXPECT_STREQ(object->GetName(), "Arm");
    // The text carries a sector element with 9, yet the id stays 0: reading does not take it over.
    EXPECT_EQ(object->GetSectorId(), 0u);
    // With no flags element, the dirty flag of a new object survives.
    EXPECT_EQ(object->GetFlags(), uint32_t(kv::SCENE_FLAG_DIRTY));
    CVector3 scaling;
    object->GetScaling(&scaling);
    EXPECT_EQ(scaling, CVector3(1, 1, 1));
    COrientedBox box;
    object->GetLocalBox(&box);
    EXPECT_EQ(box.axes[0], CVector3(0, 0, 1));
    EXPECT_EQ(box.axes[1], CVector3(1, 0, 0));
    // Axes and extends fill their slots in the order they appear, each kind counted separately.
    // Two axes and one extend leave the third axis and the second half extent at zero.
    EXPECT_EQ(box.axes[2], CVector3());
    EXPECT_EQ(box.halfExtents[0], 4.0f);
    EXPECT_EQ(box.halfExtents[1], 0.0f);

    // Without "boundingbox" the box is untouched.
    const CRef<CSceneObject> plain(kv::CreateSceneObject(&m_context, 0));
    plain->SetLocalBox(kv::testing::SampleBox());
    const CRef<IConfigNode> document(ParseText("<Object><flags value=\"0x100\"/></Object>"));
    const CRef<IConfigNode> element(document->FirstChild(nullptr));
    plain->LoadText(&m_context, element.Get());
    COrientedBox kept;
    plain->GetLocalBox(&kept);
    EXPECT_EQ(kept.halfExtents[0], kv::testing::SampleBox().halfExtents[0]);
    EXPECT_EQ(kept.axes[0], kv::testing::SampleBox().axes[0]);
    // Flags are replaced, not merged: the dirty flag of the new object is gone and the result is
    // exactly 0x100, read from hexadecimal text.
    EXPECT_EQ(plain->GetFlags(), 0x100u);
}

TEST_F(ObjectTextRecordTest, ChildElementsOfEitherCaseBecomeChildrenByType)
{
    const CRef<CSceneObject> root(ReadText(
        "<Object><type value=\"0\"/>"
        "<object><type value=\"1\"/><name value=\"Body\"/><meshname value=\"Meshes/Body\"/></object>"
        "<Object><type value=\"2\"/></Object>"
        "<object><name value=\"untyped\"/></object>"
        "<object><type value=\"9\"/></object>"
        "<OBJECT><type/><name value=\"typeless\"/></OBJECT>"
        "</Object>"));
    ASSERT_NE(root.Get(), nullptr);
    // Of the five child elements three count. Types 1 and 2 are made as given, and the empty type
    // element reads as 0, a plain object. The child without a type element and the one with type 9
    // are skipped, and neither makes the whole read fail.
    ASSERT_EQ(root->GetChildCount(), 3u);
    const uint32_t types[3] = {kv::SCENE_OBJECT_MESH, kv::SCENE_OBJECT_LIGHT, kv::SCENE_OBJECT_PLAIN};
    for (uint32_t i = 0; i < 3; ++i) {
        const CRef<CSceneObject> child(root->GetChild(i));
        EXPECT_EQ(child->GetType(), types[i]) << i;
    }
    const CRef<CSceneObject> body(root->FindChild("Body"));
    ASSERT_NE(body.Get(), nullptr);
    EXPECT_STREQ(static_cast<CMeshObject*>(body.Get())->GetMeshName(), "Meshes/Body");
}

TEST_F(ObjectTextRecordTest, CameraSettingsReadBack)
{
    const CRef<CCamera> camera(new CCamera(nullptr));
    camera->SetViewport(kv::SViewport{5, 6, 800, 600, 0});
    camera->SetClip(0.5f, 900.0f);
    camera->SetFov(55.0f);
    CRef<IConfigNode> settings(ParseText(
        "<Object><rotatespeed value=\"2\"/><panrestraints base=\"0, 0.5, 0, 0.8660254\" deflection=\"90\"/>"
        "<panslowdown time=\"0.5\" deflection=\"0.25\"/><maxrotation restraintx=\"30\" restrainty=\"60\"/>"
        "<rotateaxis value=\"0, 3, 4\"/><movespeed value=\"7\"/><followoffset value=\"1, 2, 3\"/>"
        "<orientationoffset value=\"4, 5, 6\"/><mode value=\"3\"/>"
        "<moverestraint><extend value=\"1\"/><extend value=\"2\"/><center value=\"9, 8, 7\"/></moverestraint>"
        "</Object>"));
    camera->LoadText(nullptr, CRef<IConfigNode>(settings->FirstChild(nullptr)).Get());
    // Released before the checks, so the camera has to answer from its own values.
    settings.Reset();
    // The angle is kept as a fraction of 180 degrees: 90 / 180 = 0.5. The slowdown values come out
    // multiplied by it, 0.5 * 0.5 = 0.25 for the time and 0.25 * 0.5 = 0.125 for the deflection.
    EXPECT_EQ(camera->GetPanDeflection(), 0.5f);
    EXPECT_EQ(camera->GetPanSlowdownTime(), 0.25f);
    EXPECT_EQ(camera->GetPanSlowdownDeflection(), 0.125f);
    // The axis is normalized on reading: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    EXPECT_NEAR(camera->GetRotateAxis().y, 0.6f, 1e-6f);
    EXPECT_NEAR(camera->GetRotateAxis().z, 0.8f, 1e-6f);
    EXPECT_EQ(camera->GetMoveRestraint().halfExtents[1], 2.0f);

    CRef<IConfigNode> document(WrittenAndParsed(camera.Get()));
    ASSERT_NE(document.Get(), nullptr);
    {
        const CRef<IConfigNode> written(document->FirstChild("Object"));
        const CRef<IConfigNode> pan(written->FirstChild("panrestraints"));
        ASSERT_NE(pan.Get(), nullptr);
        // Saving converts back to degrees, so the stored 0.5 is written as 90 again.
        EXPECT_EQ(pan->GetFloat("deflection", 0.0f), 90.0f);
    }

    // The factory picks the class from the written type, so this cast relies on the camera having
    // saved its own type.
    const CRef<CCamera> read(static_cast<CCamera*>(ReadFirst(document.Get())));
    document.Reset();
    ASSERT_NE(read.Get(), nullptr);
    EXPECT_EQ(read->GetViewport().x, 5);
    EXPECT_EQ(read->GetViewport().height, 600u);
    EXPECT_EQ(read->GetAspect(), camera->GetAspect());
    EXPECT_EQ(read->GetNear(), 0.5f);
    EXPECT_EQ(read->GetFar(), 900.0f);
    EXPECT_EQ(read->GetFov(), 55.0f);
    EXPECT_EQ(read->GetMode(), 3u);
    EXPECT_EQ(read->GetRotationRestraints()[0], 30.0f);
    EXPECT_EQ(read->GetRotationRestraints()[1], 60.0f);
    EXPECT_EQ(read->GetBaseOrientation().y, 0.5f);
    EXPECT_EQ(read->GetRotateSpeed(), 2.0f);
    // The pan values are converted on the way out and again on the way in, so they are compared
    // with a few units of rounding allowed.
    EXPECT_FLOAT_EQ(read->GetPanDeflection(), camera->GetPanDeflection());
    EXPECT_FLOAT_EQ(read->GetPanSlowdownTime(), camera->GetPanSlowdownTime());
    EXPECT_FLOAT_EQ(read->GetPanSlowdownDeflection(), camera->GetPanSlowdownDeflection());
    EXPECT_EQ(read->GetRotateAxis(), camera->GetRotateAxis());
    EXPECT_EQ(read->GetMoveSpeed(), 7.0f);
    EXPECT_EQ(read->GetFollowOffset(), CVector3(1, 2, 3));
    EXPECT_EQ(read->GetOrientationOffset(), CVector3(4, 5, 6));
    EXPECT_EQ(read->GetMoveRestraint().centre, CVector3(9, 8, 7));
    EXPECT_EQ(read->GetMoveRestraint().halfExtents[1], 2.0f);
}

TEST_F(ObjectTextRecordTest, MissingPanDeflectionKeepsTheDeflection)
{
    const CRef<CCamera> camera(new CCamera(nullptr));
    const kv::CQuaternion base;
    camera->SetPanRestraints(&base, 45.0f);
    const CRef<IConfigNode> document(ParseText("<Object><panrestraints base=\"0, 0, 0, 1\"/></Object>"));
    const CRef<IConfigNode> element(document->FirstChild(nullptr));
    camera->LoadText(nullptr, element.Get());
    // 45 / 180 = 0.25, the value set before the read. The element gives only a base, and its
    // missing deflection must not be taken as zero.
    EXPECT_FLOAT_EQ(camera->GetPanDeflection(), 0.25f);
}

} // namespace

namespace {

// A chain of plain objects, each the only child of the one before.
std::string NestedText(uint32_t depth)
{
    std::string text;
    for (uint32_t i = 0; i < depth; ++i)
        text += "<Object><type value=\"0\"/>";
    for (uint32_t i = 0; i < depth; ++i)
        text += "</Object>";
    return text;
}

// Walks down for as long as a link has exactly one child. The last object has none and adds no
// step, hence the 1 added at the end: 256 nested objects take 255 steps.
uint32_t ChainDepth(CSceneObject* object)
{
    uint32_t depth = 0;
    for (CSceneObject* link = object; link && link->GetChildCount() == 1; ++depth) {
        CSceneObject* child = link->GetChild(0);
        child->Release(); // the parent keeps it
        link = child;
    }
    return depth + 1;
}

TEST_F(ObjectTextRecordTest, NestingDeeperThanBinaryRecordsMayIsRefused)
{
    struct Case {
        uint32_t depth;
        bool read;
    };
    // The limit counts the outermost object too: 256 levels are read and 257 are refused. The
    // 20000 case shows that the refusal comes at the limit and does not depend on how much deeper
    // the text goes.
    const Case cases[] = {{2, true}, {256, true}, {257, false}, {20000, false}};
    for (const Case& c : cases) {
        const CRef<IConfigNode> document(ParseText(NestedText(c.depth)));
        // The parser takes every one of these depths, so a refusal below comes from LoadText and
        // not from the document.
        ASSERT_NE(document.Get(), nullptr) << c.depth;
        const CRef<IConfigNode> element(document->FirstChild(nullptr));
        // Made directly, not through ReadFirst, whose own check expects LoadText to succeed.
        const CRef<CSceneObject> root(kv::CreateSceneObject(&m_context, kv::SCENE_OBJECT_PLAIN));
        EXPECT_EQ(root->LoadText(&m_context, element.Get()) != nullptr, c.read) << c.depth;
        if (c.read) {
            EXPECT_EQ(ChainDepth(root.Get()), c.depth);
        }
    }
}

} // namespace

TEST_F(ObjectTextRecordTest, DamagedTextRecordsReadCleanly)
{
    const std::string text =
        "<Object><type value=\"0\"/><name value=\"Keeper\"/><position value=\"1, 2, 3\"/>"
        "<scaling value=\"1, 1, 1\"/><orientation value=\"0, 0, 0, 1\"/><flags value=\"0\"/>"
        "<boundingbox><axis value=\"1, 0, 0\"/><extend value=\"2\"/><axis value=\"0, 1, 0\"/>"
        "<extend value=\"2\"/><axis value=\"0, 0, 1\"/><extend value=\"2\"/><center value=\"0, 0, 0\"/>"
        "</boundingbox>"
        "<Object><type value=\"1\"/><name value=\"Body\"/><meshname value=\"Meshes/Body\"/></Object>"
        "<Object><type value=\"2\"/><Object><type value=\"0\"/></Object></Object>"
        "</Object>";
    kv::test::SMutationSweep sweep;
    sweep.flips = 300;
    // The callback returns true when the damaged text was still read into an object, and false
    // when the parser or LoadText turned it down.
    const kv::test::SSweepReport report = kv::test::RunMutationSweep(
        std::vector<uint8_t>(text.begin(), text.end()), sweep, [&](const std::vector<uint8_t>& bytes) {
            const CRef<IConfigNode> document(ParseText(std::string(bytes.begin(), bytes.end())));
            if (!document)
                return false;
            const CRef<IConfigNode> element(document->FirstChild(nullptr));
            const CRef<CSceneObject> root(kv::CreateSceneObject(&m_context, kv::SCENE_OBJECT_PLAIN));
            // Damaged text may parse into a document with no element at all; testing the element
            // first keeps a null away from LoadText.
            return element && root->LoadText(&m_context, element.Get()) != nullptr;
        });
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}
