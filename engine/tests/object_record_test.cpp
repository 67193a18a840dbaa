/*
 * Sends scene objects through their binary records in memory and feeds the reader hand-built, cut
 * and damaged ones. Saved turns an object into a string and Read turns a string into an object, so
 * a test can build or alter a record in between. ReadObject consumes the leading type word itself,
 * whereas LoadBinary starts at the version, which is why direct calls get the record from byte 4
 * on. Objects belong to the test that made or read them, while streams from NewStream belong to
 * the fixture. The fake services behind the context are shared by the objects of a test, and their
 * count has to return to 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/system.h"
#include "core/testing/mutation_sweep.h"
#include "engine/scene/camera.h"
#include "engine/scene/light_object.h"
#include "engine/scene/mesh_object.h"
#include "engine/objects/object_context.h"
#include "engine/objects/object_factory.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/Types.h"
#include "object_record_fixture.h"
#include "scene_fixture.h"

using kv::CCamera;
using kv::CLightObject;
using kv::CMeshObject;
using kv::COrientedBox;
using kv::CQuaternion;
using kv::CSceneObject;
using kv::CVector3;
using kv::SObjectContext;
using kv::testing::ExpectSameFields;
using kv::testing::Fill;

namespace {

class ObjectRecordTest : public kv::testing::SceneTest {
protected:
    void TearDown() override
    {
        // Streams are released here and not by the tests, which lets Saved and Read use temporary
        // ones without tracking them.
        for (IStream* stream : m_streams)
            stream->Release();
        SceneTest::TearDown();
    }

    // The returned stream is borrowed: its reference stays in m_streams until TearDown.
    IStream* NewStream(const std::string& bytes = std::string())
    {
        IStream* stream = kv::core::StaticMemory().CreateMemoryStream(0, 256, "record");
        m_streams.push_back(stream);
        if (!bytes.empty())
            stream->Write(bytes.data(), int32_t(bytes.size()));
        // Writing leaves the position at the end, so without this step a reader would find no
        // bytes.
        stream->Seek(0, STREAM_SEEK_BEGIN);
        return stream;
    }

    static std::string Bytes(IStream* stream)
    {
        // Copies the whole content whatever the current position is, so it can follow a save
        // directly.
        return std::string(static_cast<const char*>(stream->GetContent()), size_t(stream->GetSize()));
    }

    std::string Saved(CSceneObject* object)
    {
        IStream* stream = NewStream();
        EXPECT_EQ(object->SaveBinary(stream), 0);
        return Bytes(stream);
    }

    // Returns null when the record is refused; otherwise the caller has a reference to release.
    CSceneObject* Read(const std::string& bytes)
    {
        return kv::ReadObject(&m_context, NewStream(bytes));
    }

    // The services are declared before the context because the context is initialised with their
    // address.
    kv::testing::CFakeServices m_services;
    SObjectContext m_context{&m_services, nullptr};
    std::vector<IStream*> m_streams;
};

// Little-endian record pieces for hand-built files.
std::string Word(uint32_t value)
{
    // Takes the bytes in the order the machine holds them, so on a little-endian one 0x100 becomes
    // 00 01 00 00.
    std::string bytes(4, '\0');
    memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::string Floats(std::initializer_list<float> values)
{
    std::string bytes;
    for (float value : values) {
        // Goes through the bit pattern, so the float reaches the record exactly, without
        // conversion.
        uint32_t bits;
        memcpy(&bits, &value, 4);
        bytes += Word(bits);
    }
    return bytes;
}

std::string Text(const std::string& text)
{
    // The characters carry no terminator: "old" takes 7 bytes and an empty text is a zero word
    // alone.
    return Word(uint32_t(text.size())) + text;
}

// A plain record's fields up to and including the flags.
std::string PlainHead(uint32_t type, uint32_t version, const std::string& name)
{
    // Comes to 56 bytes plus the name: three words, ten floats and the flags. The box is left out
    // because a plain record of version 1 has none, so a version 2 record needs it appended before
    // the child count.
    return Word(type) + Word(version) + Text(name) + Floats({1, 2, 3}) + Floats({0, 0, 0, 1}) +
           Floats({1, 1, 1}) + Word(0x100);
}

std::string IdentityBox()
{
    // Fifteen floats, 60 bytes: three zeros, three ones and the three unit axes.
    return Floats({0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1});
}

struct SRecordCase {
    uint32_t type;
    // SaveBinary of an unnamed object of the type without children, with a
    // one-letter mesh name for a mesh object.
    size_t emptySize;
};

// A plain object takes the 56-byte head, 60 bytes of box and a 4-byte child count, 120 in all. A
// mesh object adds a length word and one letter. A light adds 100 bytes, which matches its
// three-float direction and the 88 bytes of light data.
constexpr SRecordCase RECORD_CASES[] = {
    {kv::SCENE_OBJECT_PLAIN, 120},
    {kv::SCENE_OBJECT_MESH, 125},
    {kv::SCENE_OBJECT_LIGHT, 220},
    {kv::SCENE_OBJECT_CAMERA, 120},
};

TEST_F(ObjectRecordTest, EmptyRecordsHaveTheirTypesFixedSize)
{
    for (const SRecordCase& c : RECORD_CASES) {
        CSceneObject* object = kv::CreateSceneObject(&m_context, c.type);
        ASSERT_NE(object, nullptr) << c.type;
        if (c.type == kv::SCENE_OBJECT_MESH)
            static_cast<CMeshObject*>(object)->SetMeshName("K");
        const std::string bytes = Saved(object);
        EXPECT_EQ(bytes.size(), c.emptySize) << "type " << c.type;
        EXPECT_EQ(bytes.substr(0, 4), Word(c.type)) << "type " << c.type;
        // The light's record is still at version 1 while the other types write version 2, so the
        // version cannot be judged without the type.
        EXPECT_EQ(bytes.substr(4, 4), Word(c.type == kv::SCENE_OBJECT_LIGHT ? 1 : 2)) << "type " << c.type;
        object->Release();
    }
}

TEST_F(ObjectRecordTest, EachTypeReadsBackWithChildrenOfEveryType)
{
    for (const SRecordCase& c : RECORD_CASES) {
        CSceneObject* root = kv::CreateSceneObject(&m_context, c.type);
        // Root seeds are the type plus 1 and child seeds the type plus 10, so the names differ
        // throughout the tree and a child read into the wrong place fails the comparison.
        Fill(root, c.type + 1);
        for (const SRecordCase& childCase : RECORD_CASES) {
            CSceneObject* child = kv::CreateSceneObject(&m_context, childCase.type);
            Fill(child, 10 + childCase.type);
            root->AddChild(child);
            // AddChild keeps a reference of its own, so the test can drop the one from creation at
            // once.
            child->Release();
        }
        CSceneObject* read = Read(Saved(root));
        SCOPED_TRACE("type " + std::to_string(c.type));
        ExpectSameFields(read, root);
        if (read)
            read->Release();
        root->Release();
    }
}

TEST_F(ObjectRecordTest, VersionOneRecordHasNoBoxAndWritesBackAsVersionTwo)
{
    // Without a box this record is 56 + 3 + 4 = 63 bytes; written back as version 2 it grows by
    // the 60 bytes of the box to 123.
    const std::string versionOne = PlainHead(0, 1, "old") + Word(0);
    CSceneObject* read = Read(versionOne);
    ASSERT_NE(read, nullptr);
    // The object remembers the version it was read from, yet saving does not use it and writes
    // version 2.
    EXPECT_EQ(read->GetRecordVersion(), 1u);
    EXPECT_STREQ(read->GetName(), "old");
    // The box the record did not give is the new object's all-zero one.
    EXPECT_EQ(Saved(read), PlainHead(0, 2, "old") + std::string(60, '\0') + Word(0));
    const std::string written = Saved(read);
    CSceneObject* again = Read(written);
    ExpectSameFields(again, read);
    again->Release();
    read->Release();

    // With version 2 the box follows the flags.
    CSceneObject* boxed = Read(PlainHead(0, 2, "new") + IdentityBox() + Word(0));
    ASSERT_NE(boxed, nullptr);
    COrientedBox box;
    boxed->GetLocalBox(&box);
    EXPECT_EQ(box.halfExtents[2], 1.0f);
    EXPECT_EQ(box.axes[2], CVector3(0.0f, 0.0f, 1.0f));
    boxed->Release();
}

TEST_F(ObjectRecordTest, VersionsATypeDoesNotTakeGiveNoObject)
{
    struct SCase {
        uint32_t type;
        uint32_t version;
    };
    // The plain type takes versions 1 and 2, so 0 and 3 are the values just outside. The light
    // takes 1 alone, so the version 2 that is right for the others is refused there.
    const SCase cases[] = {{0, 3}, {0, 0}, {1, 3}, {3, 3}, {2, 2}, {2, 0}};
    for (const SCase& c : cases) {
        const std::string record = PlainHead(c.type, c.version, "") + IdentityBox() + Word(0);
        CSceneObject* object = kv::CreateSceneObject(&m_context, c.type);
        // LoadBinary is called on an existing object, whose type is already settled, so the type
        // word is cut off.
        IStream* stream = NewStream(record.substr(4));
        EXPECT_EQ(object->LoadBinary(&m_context, stream), 1) << c.type << " v" << c.version;
        // Nothing after the version was read.
        EXPECT_EQ(stream->Seek(0, STREAM_SEEK_CURRENT), 4);
        object->Release();
        // The same record with its type word, read the usual way, must give null and not a
        // half-filled object.
        EXPECT_EQ(Read(record), nullptr) << c.type << " v" << c.version;
    }
}

TEST_F(ObjectRecordTest, ChildOfUnknownTypeFailsTheParentAndKeepsEarlierChildren)
{
    const std::string child = PlainHead(0, 1, "first") + Word(0);
    // The root announces two children: a good one, then one of type 7, for which the factory has
    // no object.
    const std::string record = PlainHead(0, 1, "root") + Word(2) + child + PlainHead(7, 1, "bad") + Word(0);
    CSceneObject* root = kv::CreateSceneObject(&m_context, 0);
    IStream* stream = NewStream(record.substr(4));
    EXPECT_EQ(root->LoadBinary(&m_context, stream), 11);
    // LoadBinary does not undo its work on failure, so the first child stays attached to the root.
    // ReadObject on the same record returns nothing at all.
    ASSERT_EQ(root->GetChildCount(), 1u);
    CSceneObject* first = root->FindChild("first");
    EXPECT_NE(first, nullptr);
    if (first)
        first->Release();
    root->Release();
    EXPECT_EQ(Read(record), nullptr);
}

TEST_F(ObjectRecordTest, NonPositiveChildCountMeansNoChildren)
{
    // The count is taken as signed: 0xFFFFFFFF is -1 and 0x80000000 the lowest 32-bit value, and
    // both read like 0 instead of as billions of children.
    for (uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        CSceneObject* object = Read(PlainHead(0, 1, "") + Word(count));
        ASSERT_NE(object, nullptr) << count;
        EXPECT_EQ(object->GetChildCount(), 0u);
        // An empty name in the record comes back as null here, not as an empty string.
        EXPECT_EQ(object->GetName(), nullptr);
        object->Release();
    }
}

TEST_F(ObjectRecordTest, LyingCountsAndLengthsGiveNoObject)
{
    // The wrong values are both huge and slight. 0x80000000 is negative as a signed length, so a
    // check for "too long" alone would let it pass, and the fourth record announces two children
    // but holds just one, 60 bytes long.
    const std::string cases[] = {
        // A name longer than the file.
        Word(0) + Word(1) + Word(0x7FFFFFF0) + "abc",
        Word(0) + Word(1) + Word(0x80000000) + "abc",
        // More children than the bytes left could hold.
        PlainHead(0, 1, "") + Word(0x7FFFFFFF) + PlainHead(0, 1, "") + Word(0),
        PlainHead(0, 1, "") + Word(2) + PlainHead(0, 1, "") + Word(0),
        // A mesh name longer than the file.
        PlainHead(1, 1, "") + Word(1000) + "Meshes/Crate",
    };
    for (const std::string& record : cases)
        EXPECT_EQ(Read(record), nullptr) << record.size();
}

TEST_F(ObjectRecordTest, EveryTruncationOfAnObjectFileGivesNoObject)
{
    // The tree is three levels deep, from mesh root through a plain arm to a light, a mesh and a
    // camera, so a cut can fall inside a grandchild and its failure has to travel up to the root.
    CSceneObject* root = kv::CreateSceneObject(&m_context, kv::SCENE_OBJECT_MESH);
    Fill(root, 1);
    CSceneObject* arm = kv::CreateSceneObject(&m_context, kv::SCENE_OBJECT_PLAIN);
    Fill(arm, 2);
    for (uint32_t type : {kv::SCENE_OBJECT_LIGHT, kv::SCENE_OBJECT_MESH, kv::SCENE_OBJECT_CAMERA}) {
        CSceneObject* part = kv::CreateSceneObject(&m_context, type);
        Fill(part, 3 + type);
        arm->AddChild(part);
        part->Release();
    }
    root->AddChild(arm);
    arm->Release();
    const std::string file = Saved(root);

    for (size_t length = 0; length < file.size(); ++length) {
        CSceneObject* read = Read(file.substr(0, length));
        EXPECT_EQ(read, nullptr) << "cut at " << length << " of " << file.size();
        if (read)
            read->Release();
    }
    // The full file must read back equal to the tree, which shows that the refusals come from the
    // cuts.
    CSceneObject* whole = Read(file);
    ExpectSameFields(whole, root);
    whole->Release();
    root->Release();
}

TEST_F(ObjectRecordTest, NestingDeeperThanAnyFigureIsRefused)
{
    // A record ends with its children, so nesting is plain concatenation: each level is a head and
    // a child count of 1, and the leaf closes the chain with 0. nested(100) therefore holds 101
    // objects.
    const auto nested = [](uint32_t depth) {
        std::string record;
        for (uint32_t i = 0; i < depth; ++i)
            record += PlainHead(0, 1, "") + Word(1);
        return record + PlainHead(0, 1, "leaf") + Word(0);
    };
    CSceneObject* shallow = Read(nested(100));
    EXPECT_NE(shallow, nullptr);
    if (shallow)
        shallow->Release();
    // This record is well formed and long enough for its counts, so depth is the only ground for
    // refusing it. The limit lies somewhere above the 100 levels that pass.
    EXPECT_EQ(Read(nested(5000)), nullptr);
}

TEST_F(ObjectRecordTest, FactoryMakesEachTypeWithTheContext)
{
    for (const SRecordCase& c : RECORD_CASES) {
        CSceneObject* object = kv::CreateSceneObject(&m_context, c.type);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetType(), c.type);
        // A count of 2 after AddRef shows that creation hands over exactly one reference, hence
        // the two releases.
        EXPECT_EQ(object->AddRef(), 2u);
        object->Release();
        object->Release();
    }
    EXPECT_EQ(kv::CreateSceneObject(&m_context, 4), nullptr);
    EXPECT_EQ(kv::CreateSceneObject(&m_context, 0xFFFFFFFF), nullptr);

    // The mesh object asks the context's services for its mesh.
    auto* mesh = static_cast<CMeshObject*>(kv::CreateSceneObject(&m_context, kv::SCENE_OBJECT_MESH));
    mesh->SetMeshName("Keeper");
    // GetMesh returns a reference for the caller, separate from what the mesh object holds.
    kv::IMesh* found = mesh->GetMesh();
    EXPECT_EQ(found, &m_services.mesh);
    if (found)
        found->Release();
    mesh->Release();
    // Back at 1, the services show that the objects made with this context gave up the references
    // they took.
    EXPECT_EQ(m_services.refCount, 1u);

    // Without a context the objects have neither services nor world.
    CSceneObject* bare = kv::CreateSceneObject(nullptr, kv::SCENE_OBJECT_MESH);
    ASSERT_NE(bare, nullptr);
    bare->Release();
}

TEST_F(ObjectRecordTest, StagedObjectFilesReadIntoTheirFigures)
{
    struct SCase {
        const char* file;
        uint32_t rootType;
        const char* rootName;
        uint32_t children;
        const char* meshName; // of the root's parts, or of the root itself
    };
    const SCase cases[] = {{"Keeper.obj", kv::SCENE_OBJECT_PLAIN, "Keeper", 1, "Meshes/Keeper"},
                           {"GoodBox.obj", kv::SCENE_OBJECT_MESH, "GoodBox", 0, "Meshes/GoodBox"}};
    // Through the file system with the game folder's data root, as the
    // services object opens them.
    ISystem* system = kv::core::CSystem::Create(2);
    ASSERT_NE(system, nullptr);
    // The file system is a separate reference obtained from the system, so both are released at
    // the end.
    auto* fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
    ASSERT_NE(fileSystem, nullptr);
    // The two literals are joined at compile time, so KV_GAME_DIR must be defined as a quoted
    // string. The object paths below are relative to this root.
    fileSystem->AddRootFolders(KV_GAME_DIR "/Data");
    for (const SCase& c : cases) {
        CSceneObject* root = kv::LoadObjectFile(&m_context, fileSystem, (std::string("Objects/") + c.file).c_str());
        ASSERT_NE(root, nullptr) << c.file;
        EXPECT_EQ(root->GetType(), c.rootType);
        EXPECT_STREQ(root->GetName(), c.rootName);
        // Must hold before the loop, which asks for children up to the expected number.
        ASSERT_EQ(root->GetChildCount(), c.children);
        // Every part of a figure is a mesh object that names its mesh.
        for (uint32_t i = 0; i < c.children; ++i) {
            CSceneObject* part = root->GetChild(i);
            EXPECT_EQ(part->GetType(), uint32_t(kv::SCENE_OBJECT_MESH));
            EXPECT_STREQ(static_cast<CMeshObject*>(part)->GetMeshName(), c.meshName);
            part->Release();
        }
        // "GoodBox.obj" has a mesh object as its root and no parts, so the expected mesh name
        // belongs to the root itself.
        if (c.children == 0) {
            EXPECT_STREQ(static_cast<CMeshObject*>(root)->GetMeshName(), c.meshName);
        }
        root->Release();
    }
    EXPECT_EQ(kv::LoadObjectFile(&m_context, fileSystem, "Objects/Missing.obj"), nullptr);
    // Neither the loaded figures nor the failed load of a missing file may keep a reference to the
    // services.
    EXPECT_EQ(m_services.refCount, 1u);
    fileSystem->Release();
    system->Release();
}


TEST_F(ObjectRecordTest, DamagedObjectFilesGiveNoObjectOrAWholeOne)
{
    CSceneObject* root = kv::CreateSceneObject(&m_context, kv::SCENE_OBJECT_PLAIN);
    Fill(root, 1);
    // One child of each type that has parts or versions of its own puts their fields within reach
    // of the damage, next to the plain root.
    for (uint32_t type : {kv::SCENE_OBJECT_LIGHT, kv::SCENE_OBJECT_MESH, kv::SCENE_OBJECT_CAMERA}) {
        CSceneObject* part = kv::CreateSceneObject(&m_context, type);
        Fill(part, 3 + type);
        root->AddChild(part);
        part->Release();
    }
    const std::string file = Saved(root);
    root->Release();
    const kv::test::SSweepReport report = kv::test::RunMutationSweep(
        std::vector<uint8_t>(file.begin(), file.end()), {}, [&](const std::vector<uint8_t>& bytes) {
            // The stream is made and released inside the callback instead of through NewStream,
            // which would hold one stream for each damaged file until TearDown.
            IStream* stream = kv::core::StaticMemory().CreateMemoryStream(0, 256, "record");
            if (!bytes.empty())
                stream->Write(bytes.data(), int32_t(bytes.size()));
            stream->Seek(0, STREAM_SEEK_BEGIN);
            CSceneObject* read = kv::ReadObject(&m_context, stream);
            // The object is released after its stream, so it has to stand on its own once it has
            // been read.
            stream->Release();
            if (read)
                read->Release();
            // Null and an object are both acceptable answers to the callback, because damage to a
            // coordinate, for instance, leaves a readable record.
            return read != nullptr;
        });
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}

} // namespace
