#pragma once
// Copies of the test modules for a test's root folder, and the log lines
// the system object writes.

#include <gtest/gtest.h>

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

inline void CopyTestModules(const std::filesystem::path& folder, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        std::filesystem::copy_file(std::filesystem::path(KV_TEST_MODULE_DIR) / name, folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

} // namespace kv::test
