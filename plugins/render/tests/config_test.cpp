// "Drawcore.cfg": the six switches and what each changes on the device.

#include <functional>

#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {
namespace {

using namespace gfx9;

std::string Document(const char* children)
{
    return std::string("<?xml version=\"1.0\"?>\n<drawcore>") + children + "</drawcore>\n";
}

TEST_F(KernelFixture, WithoutAConfigurationFileTheSettingsKeepTheirStartValues)
{
    const SDrawcoreSwitches& settings = Kernel().GetSettings();
    EXPECT_EQ(settings.refdriver, 0);
    EXPECT_EQ(settings.mipmapping, 1);
    EXPECT_EQ(settings.trifilter, 1);
    EXPECT_EQ(settings.triplebuffer, 0);
    EXPECT_EQ(settings.usevsync, 0);
    EXPECT_EQ(settings.usestencil, 0);
    ASSERT_EQ(system.fileSystem.requests.size(), 1u);
    EXPECT_EQ(system.fileSystem.requests[0].path, "Drawcore.cfg");
    EXPECT_EQ(system.fileSystem.requests[0].openMode, uint32_t(OPEN_READ));
    EXPECT_EQ(system.fileSystem.requests[0].cacheMode, uint32_t(CACHE_BYPASS));
}

TEST_F(KernelFixture, ASectionWithOneKeyChangesOnlyThatSetting)
{
    const std::string text = Document("<usestencil value=\"true\"/>");
    system.fileSystem.AddText("Drawcore.cfg", text);
    const SDrawcoreSwitches& settings = Kernel().GetSettings();
    EXPECT_EQ(settings.usestencil, 1);
    EXPECT_EQ(settings.mipmapping, 1);
    EXPECT_EQ(settings.trifilter, 1);
    EXPECT_EQ(settings.triplebuffer, 0);
}

TEST_F(KernelFixture, BadKeysAndOtherSectionsLeaveTheSettings)
{
    const std::string text = "<other><usestencil value=\"1\"/></other>" +
                             Document("<mipmapping value=\"maybe\"/><trifilter/><UseVsync value=\"1\"/>");
    system.fileSystem.AddText("Drawcore.cfg", text);
    const SDrawcoreSwitches& settings = Kernel().GetSettings();
    EXPECT_EQ(settings.usestencil, 0);
    EXPECT_EQ(settings.mipmapping, 1);
    EXPECT_EQ(settings.trifilter, 1);
    EXPECT_EQ(settings.usevsync, 0);
}

struct SSwitchCase {
    const char* name;
    const char* children;
    std::function<void(Drawcore&)> act;
    std::string expected; // a call that starts with this, or contains it after a '*'
};

TEST_F(KernelFixture, EachSwitchReachesTheDeviceWhereItShould)
{
    auto fullScreen = [](Drawcore& d) { d.SetDisplayMode(800, 600, 32, 0, 1, 1); };
    auto windowed = [](Drawcore& d) { d.SetDisplayMode(800, 600, 32, 0, 0, 1); };
    const SSwitchCase cases[] = {
        {"usestencil passes the stencil bit", "<usestencil value=\"1\"/>",
         [&](Drawcore& d) {
             windowed(d);
             d.Clear(7, 0xFF000000, 1.0f, 0x1FF);
         },
         "Clear(0, 7, 0xFF000000, 1, 255)"},
        {"triplebuffer in full screen", "<triplebuffer value=\"1\"/>", fullScreen, "*format 22 count 2 swap 1"},
        {"triplebuffer in a window", "<triplebuffer value=\"1\"/>", windowed, "*count 1 swap 3"},
        {"usevsync in full screen", "<usevsync value=\"1\"/>", fullScreen, "*interval 1)"},
        {"usevsync in a window", "<usevsync value=\"1\"/>", windowed, "*interval 2147483648)"},
        {"refdriver", "<refdriver value=\"1\"/>", windowed, "CreateDevice(0, 2, "},
    };
    for (const SSwitchCase& c : cases) {
        KernelHarness fixture;
        const std::string text = Document(c.children);
        fixture.system.fileSystem.AddText("Drawcore.cfg", text);
        Drawcore& drawcore = fixture.Kernel();
        c.act(drawcore);
        bool found = false;
        for (const std::string& call : fixture.recorder->calls)
            found |= c.expected[0] == '*' ? call.find(c.expected.substr(1)) != std::string::npos
                                          : call.rfind(c.expected, 0) == 0;
        EXPECT_TRUE(found) << c.name;
    }
    CurrentRecorder() = recorder;
}

} // namespace
} // namespace kv::render::testing
