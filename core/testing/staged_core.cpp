#include "core/testing/staged_core.h"

#include <string>

namespace kv::test {

const char* GameFolder()
{
    return KV_GAME_DIR;
}

ISystem* CStagedCore::Start(const char* path)
{
    const std::string staged = std::string(GameFolder()) + "/Plugins/base.kv";
    if (!m_library.Open(path ? path : staged.c_str()))
        return nullptr;
    return m_library.CreateSystem(2);
}

} // namespace kv::test
