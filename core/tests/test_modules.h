#pragma once
// A temporary root folder holding copies of the test modules.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace kv::test {

// Log lines of the system object, for tests that register CaptureLog.
inline std::vector<std::string> g_log;

inline void CaptureLog(const char* text, int32_t)
{
    g_log.emplace_back(text);
}

inline std::filesystem::path TestFolder(const std::string& tag)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("kv_" + tag + "_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline void CopyTestModules(const std::filesystem::path& folder, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        std::filesystem::copy_file(std::filesystem::path(KV_TEST_MODULE_DIR) / name, folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

} // namespace kv::test
