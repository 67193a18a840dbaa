#pragma once
// A copy of the staged game folder in a scratch folder, for the program
// tests that damage one piece of it or let the game write its settings.

#include <cstdint>
#include <string>
#include <vector>

#include "core/testing/scratch_folder.h"

namespace kv::game::test {

class CStagedGameCopy {
public:
    CStagedGameCopy();
    // The copy's folder, to pass as --home.
    const std::string& Home() const { return m_home; }
    std::string At(const std::string& name) const { return m_home + "/" + name; }
    void Remove(const std::string& name) const;
    void WriteText(const std::string& name, const std::string& text) const;
    void Copy(const std::string& from, const std::string& to) const;
    std::string ReadText(const std::string& name) const;

private:
    kv::test::CScratchFolder m_scratch{"kv-program"};
    std::string m_home;
};

// The staged program itself.
std::string StagedProgram();

// One event of an input record file: the frame, the event type, the key.
struct SRecordedKey {
    uint32_t frame;
    uint32_t type;
    int32_t key;
};
// The bytes of an input record file holding the events, oldest first (the
// file keeps them newest first).
std::vector<uint8_t> InputRecordFile(const std::vector<SRecordedKey>& events);

} // namespace kv::game::test
