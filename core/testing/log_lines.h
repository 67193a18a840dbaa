#pragma once
// The lines a system object logs while the listener is registered: from
// its construction to its destruction.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kv/ISystem.h"

namespace kv::test {

// A log text is one line without its line end, which the sink adds: a text
// that holds one would show as more lines than one, or an empty one.
inline void ExpectOneLineWithoutLineEnd(const std::string& text)
{
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "a log text holds a line end: \"" << text << "\"";
}

struct SLogLines final : ILogListener {
    explicit SLogLines(ISystem* system) : system(system) { system->AddLogListener(this); }
    ~SLogLines() override { system->RemoveLogListener(this); }
    void OnLog(const char* text) override
    {
        ExpectOneLineWithoutLineEnd(text);
        lines.push_back(text);
    }
    ISystem* system;
    std::vector<std::string> lines;
};

} // namespace kv::test
