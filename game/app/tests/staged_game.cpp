/*
 * Gives a test its own copy of the staged game folder to damage or edit, and builds input record
 * files in memory. File names are taken relative to the copy's folder, and text is read and
 * written in binary mode, so its bytes pass through unchanged.
 */
#include "game/app/tests/staged_game.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/testing/staged_core.h"

namespace kv::game::test {
namespace {

void PutInt(std::vector<uint8_t>& bytes, uint32_t value)
{
    // Lowest byte first whatever the host's byte order: 17 becomes 11 00 00 00 in hex.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(value >> shift));
}

} // namespace

CStagedGameCopy::CStagedGameCopy() : m_home(m_scratch.At("game"))
{
    kv::test::CopyStagedGame(m_home, {"Plugins", "Data", "Drawcore.cfg"});
}

void CStagedGameCopy::Remove(const std::string& name) const
{
    // Takes a file or a whole folder; a name that does not exist raises no error.
    std::filesystem::remove_all(At(name));
}

void CStagedGameCopy::WriteText(const std::string& name, const std::string& text) const
{
    std::ofstream(At(name), std::ios::binary | std::ios::trunc) << text;
}

void CStagedGameCopy::Copy(const std::string& from, const std::string& to) const
{
    std::filesystem::copy_file(At(from), At(to), std::filesystem::copy_options::overwrite_existing);
}

std::string CStagedGameCopy::ReadText(const std::string& name) const
{
    std::ifstream file(At(name), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string StagedProgram()
{
    return std::string(KV_GAME_DIR) + "/tovrick3d";
}

std::vector<uint8_t> InputRecordFile(const std::vector<SRecordedKey>& events)
{
    static const char tag[] = "Event record file";
    std::vector<uint8_t> bytes;
    // sizeof counts the closing zero, so the length written is 17 and the 17 letters follow
    // without a terminator.
    PutInt(bytes, uint32_t(sizeof(tag) - 1));
    bytes.insert(bytes.end(), tag, tag + sizeof(tag) - 1);
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        PutInt(bytes, event->frame);
        PutInt(bytes, event->type);
        PutInt(bytes, uint32_t(event->key));
    }
    return bytes;
}

} // namespace kv::game::test
