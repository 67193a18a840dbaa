#pragma once
// The lines a system object logs while the listener is registered: from
// its construction to its destruction.

#include <string>
#include <vector>

#include "kv/ISystem.h"

namespace kv::test {

struct SLogLines final : ILogListener {
    explicit SLogLines(ISystem* system) : system(system) { system->AddLogListener(this); }
    ~SLogLines() override { system->RemoveLogListener(this); }
    void OnLog(const char* text) override { lines.push_back(text); }
    ISystem* system;
    std::vector<std::string> lines;
};

} // namespace kv::test
