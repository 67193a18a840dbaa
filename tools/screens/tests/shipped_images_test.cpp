// The shipped images the level tool keeps a title from taking are every file
// the screens tool writes into Bitmaps/Gui/, run here on a scratch folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"
#include "platform/os/testing/child_process.h"
#include "tools/screens/shipped_images.h"

namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(toupper(c)); });
    return text;
}

} // namespace

TEST(ShippedImages, EveryFileTheScreensToolWritesIntoBitmapsGuiIsRefusedButAShippedTitleAsWritten)
{
    std::vector<std::string> command = {KV_SCREENS_TOOL, "", KV_SCREEN_FONT, KV_SCREEN_BOLD_FONT};
    std::set<std::string> titles;
    for (const auto& entry : std::filesystem::directory_iterator(KV_LEVEL_SOURCES)) {
        command.push_back(entry.path().string());
        std::ifstream source(entry.path());
        std::string line;
        while (std::getline(source, line) && line.rfind("title ", 0) != 0) {
        }
        titles.insert(line.substr(6));
    }
    kv::test::CScratchFolder folder("kv-shipped");
    command[1] = folder.At("Data");
    const kv::os::test::SChildResult result = kv::os::test::RunChild(command, {}, 60000);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;

    size_t seen = 0, seenTitles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.At("Data/Bitmaps/Gui"))) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ASSERT_EQ(entry.path().extension(), ".png");
        const bool title = titles.count(name) > 0;
        EXPECT_EQ(kv::screens::ShippedImageClash(name).empty(), title);
        EXPECT_NE(kv::screens::ShippedImageClash(Upper(name)), "");
        ++seen;
        seenTitles += title;
    }
    EXPECT_GT(seen, 100u);
    EXPECT_EQ(seenTitles, titles.size());
    EXPECT_EQ(kv::screens::ShippedImageClash("Mine"), "");
}
