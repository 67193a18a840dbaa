/*
 * Loads each staged image loader module as a shared library and drives it through its three
 * exported functions alone. The fixture opens the module and looks the functions up before each
 * test, then closes it afterwards. The tests list the descriptor, create loaders from it and
 * decode a small sample built in memory, while the base fixture supplies the system and counts
 * live blocks. Every object must be released before the module is closed, because its code goes
 * away with it.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <png.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/image/testing/dds_writer.h"
#include "engine/image/testing/loader_fixture.h"
#include "engine/image/testing/png_writer.h"
#include "kv/PlugIn.h"

using kv::FourCC;

namespace {

// The sample is a function and not the bytes themselves, so the static table builds no image and
// each test makes its own.
struct SModuleCase {
    const char* path;
    uint32_t id;
    const char* name;
    const char* extension;
    std::vector<uint8_t> (*sample)();
};

std::vector<uint8_t> SampleDds()
{
    return kv::testing::WriteDds(kv::testing::CompressedSurface(FourCC("DXT1"), 8, 8, 4));
}

std::vector<uint8_t> SamplePng()
{
    // The same layout goes to the pixel maker and to the writer, so that both agree on the
    // channels and the depth.
    const kv::testing::SPngLayout layout = {"grey", PNG_COLOR_TYPE_GRAY, 8, false, false, false};
    return kv::testing::WritePng(layout, 3, 3, kv::testing::MakePngPixels(layout, 3, 3));
}

// The case by its file extension, so that the test names do not carry the
// case's bytes (pointers that change at every build).
void PrintTo(const SModuleCase& module, std::ostream* out)
{
    *out << module.extension;
}

const SModuleCase kModules[] = {
    {KV_SURFLOAD_PATH, FourCC("LDDS"), "2D Modul DDS file loader", ".dds", SampleDds},
    {KV_PNGLOAD_PATH, FourCC("LPNG"), "2D Module PNG file loader", ".png", SamplePng},
};

// The staged modules, loaded as the plug-in manager loads them.
class LoaderModuleTest : public kv::testing::CLoaderFixture, public ::testing::WithParamInterface<SModuleCase> {
protected:
    void SetUp() override
    {
        CLoaderFixture::SetUp();
        // RTLD_NOW resolves function references at once, so an unresolved one fails here with a
        // message and not in the middle of a test. RTLD_LOCAL keeps the equally named exports of
        // the modules apart.
        module = dlopen(GetParam().path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        getList = reinterpret_cast<GetPlugInListFunction>(dlsym(module, "GetPlugInList"));
        create = reinterpret_cast<CreatePlugInFunction>(dlsym(module, "CreatePlugIn"));
        canBeUnloaded = reinterpret_cast<CanBeUnloadedFunction>(dlsym(module, "CanBeUnloaded"));
        ASSERT_TRUE(getList && create && canBeUnloaded);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when the handle may still be null.
        if (module)
            dlclose(module);
        CLoaderFixture::TearDown();
    }

    void* module = nullptr;
    GetPlugInListFunction getList = nullptr;
    CreatePlugInFunction create = nullptr;
    CanBeUnloadedFunction canBeUnloaded = nullptr;
};

TEST_P(LoaderModuleTest, ListsOneLoaderDescriptor)
{
    // The list ends with a null pointer, so one descriptor means an entry at 0 and null at 1.
    SPlugInDescriptor** list = getList(system);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0], nullptr);
    EXPECT_EQ(list[1], nullptr);
    const SPlugInDescriptor& d = *list[0];
    EXPECT_EQ(d.id, GetParam().id);
    EXPECT_EQ(d.category, FourCC("d2d "));
    EXPECT_EQ(d.kind, uint32_t(PLUGIN_KIND_LOADER));
    EXPECT_EQ(d.apiVersion, 1u);
    EXPECT_EQ(d.version, 1);
    EXPECT_STREQ(d.name, GetParam().name);
}

TEST_P(LoaderModuleTest, CanBeUnloadedOnlyWhenEveryObjectIsGone)
{
    SPlugInDescriptor* descriptor = getList(system)[0];
    EXPECT_TRUE(canBeUnloaded());
    auto* first = static_cast<IImageLoader*>(create(system, descriptor));
    auto* second = static_cast<IImageLoader*>(create(system, descriptor));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Releasing the first object destroys it although the second lives.
    EXPECT_EQ(first->Release(), 0);
    // The answer depends on the objects alive in the whole module: one of two is left, so it must
    // stay loaded.
    EXPECT_FALSE(canBeUnloaded());
    EXPECT_EQ(second->Release(), 0);
    EXPECT_TRUE(canBeUnloaded());

    // Only the id differs from the valid descriptor, so the refusal can come from nothing else.
    SPlugInDescriptor foreign = *descriptor;
    foreign.id = FourCC("IINP");
    EXPECT_EQ(create(system, &foreign), nullptr);
}

// The module allocates through the system's memory manager, so that the
// engine can free what it decodes.
TEST_P(LoaderModuleTest, DecodesThroughTheSystemMemory)
{
    auto* loader = static_cast<IImageLoader*>(create(system, getList(system)[0]));
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(loader->CanLoad(GetParam().extension));
    // The mark is set after the loader is created, so its own blocks are not counted. What remains
    // after FreeImageLevels would be a block that the decoding left behind.
    Mark();
    SImageDesc descriptor;
    ASSERT_EQ(Load(loader, GetParam().sample(), &descriptor), 0);
    EXPECT_GT(LiveBlocksSinceMark(), 1);
    kv::FreeImageLevels(&descriptor);
    EXPECT_EQ(LiveBlocksSinceMark(), 0);
    loader->Release();
}

// Adding 1 skips the dot, which a test name may not contain: ".dds" becomes "dds".
INSTANTIATE_TEST_SUITE_P(Staged, LoaderModuleTest, ::testing::ValuesIn(kModules),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

} // namespace
