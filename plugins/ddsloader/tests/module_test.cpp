#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

#include "engine/image_testing/loader_fixture.h"
#include "kv/PlugIn.h"

using kv::FourCC;

namespace {

class SurfloadModuleTest : public kv::testing::CLoaderFixture {
protected:
    void SetUp() override
    {
        CLoaderFixture::SetUp();
        module = dlopen(KV_SURFLOAD_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        getList = reinterpret_cast<GetPlugInListFunction>(dlsym(module, "GetPlugInList"));
        create = reinterpret_cast<CreatePlugInFunction>(dlsym(module, "CreatePlugIn"));
        canBeUnloaded = reinterpret_cast<CanBeUnloadedFunction>(dlsym(module, "CanBeUnloaded"));
        ASSERT_TRUE(getList && create && canBeUnloaded);
    }
    void TearDown() override
    {
        if (module)
            dlclose(module);
        CLoaderFixture::TearDown();
    }

    void* module = nullptr;
    GetPlugInListFunction getList = nullptr;
    CreatePlugInFunction create = nullptr;
    CanBeUnloadedFunction canBeUnloaded = nullptr;
};

TEST_F(SurfloadModuleTest, ListsOneLoaderDescriptor)
{
    SPlugInDescriptor** list = getList(system);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0], nullptr);
    EXPECT_EQ(list[1], nullptr);
    const SPlugInDescriptor& d = *list[0];
    EXPECT_EQ(d.id, FourCC("LDDS"));
    EXPECT_EQ(d.category, FourCC("d2d "));
    EXPECT_EQ(d.kind, uint32_t(PLUGIN_KIND_LOADER));
    EXPECT_EQ(d.apiVersion, 1u);
    EXPECT_EQ(d.version, 1);
    EXPECT_STREQ(d.name, "2D Modul DDS file loader");
    EXPECT_STREQ(d.description, "2D Module of the KV engine");
    EXPECT_STREQ(d.comment, "Implementation of a loader able to load DDS (DXTn) files");
}

TEST_F(SurfloadModuleTest, CanBeUnloadedOnlyWhenEveryObjectIsGone)
{
    SPlugInDescriptor* descriptor = getList(system)[0];
    EXPECT_TRUE(canBeUnloaded());
    auto* first = static_cast<IImageLoader*>(create(system, descriptor));
    auto* second = static_cast<IImageLoader*>(create(system, descriptor));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Release(), 0);
    EXPECT_FALSE(canBeUnloaded());
    EXPECT_EQ(second->Release(), 0);
    EXPECT_TRUE(canBeUnloaded());

    SPlugInDescriptor foreign = *descriptor;
    foreign.id = FourCC("IINP");
    EXPECT_EQ(create(system, &foreign), nullptr);
}

} // namespace
