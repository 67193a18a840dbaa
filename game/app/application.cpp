#include "game/state/application.h"

namespace kv::game {

CApplication& Application()
{
    static CApplication application;
    return application;
}

} // namespace kv::game
