// The reader as the game reaches it: the core library loaded by path, the
// game folder's Plugins folder added as a root folder, the reader requested
// by code and version.

#include <gtest/gtest.h>

#include "core/testing/staged_core.h"

#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/Types.h"

namespace kv::test {
namespace {

TEST(ConfigDiscovery, CoreFindsTheReaderInTheGameFolderAndItReadsTheAuthoredSettings)
{
    CStagedCore core;
    ISystem* system = core.Start();
    ASSERT_NE(system, nullptr);
    auto* fileSystem = static_cast<IFileSystem*>(system->GetInterface(FourCC("FSYS"), 1));
    ASSERT_NE(fileSystem, nullptr);
    // The settings as shipped: a game played in the staged folder rewrites its copy.
    const std::string data = std::string(ShippedFolder()) + "/Data";
    EXPECT_EQ(fileSystem->AddRootFolders(KV_GAME_DIR ";" KV_GAME_DIR "/Plugins"), RESULT_OK);
    EXPECT_EQ(fileSystem->AddRootFolders(data.c_str()), RESULT_OK);

    EXPECT_EQ(system->GetInterface(FourCC("ICFG"), 2), nullptr);
    auto* config = static_cast<IConfig*>(system->GetInterface(FourCC("ICFG"), 3));
    ASSERT_NE(config, nullptr);

    IStream* stream = fileSystem->OpenFile("config.txt", OPEN_READ, 0, CACHE_BYPASS);
    ASSERT_NE(stream, nullptr);
    IConfigNode* document = config->Parse(stream);
    stream->Release();
    ASSERT_NE(document, nullptr);
    IConfigNode* root = document->FirstChild("config");
    ASSERT_NE(root, nullptr);
    IConfigNode* screen = root->FirstChild("screen");
    ASSERT_NE(screen, nullptr);
    IConfigNode* width = screen->FirstChild("width");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->GetInt("value", 0), 800);
    for (IConfigNode* node : {width, screen, root, document})
        node->Release();

    EXPECT_EQ(config->Release(), 0);
    fileSystem->Release();
    EXPECT_EQ(system->Release(), 0);
    core.Close();
}

} // namespace
} // namespace kv::test
