#include "game/app/application.h"

#include "core/module_memory.h"
#include "game/app/startup.h"
#include "kv/IMemory.h"
#include "platform/font/font.h"
#include "platform/sound/sound.h"
#include "platform/window/window.h"

namespace kv::game {
namespace {

struct CProgramApplication : CApplication {
    ~CProgramApplication()
    {
        if (settings.musicFolder && ModuleMemory())
            ModuleMemory()->FreeRef(reinterpret_cast<void**>(&settings.musicFolder));
        displayModes.Clear();
        ShutdownEngine(*this);
        // Windows go last: the render device drew into the last one until
        // the engine was shut down.
        window::ShutdownVideo();
    }
};

} // namespace

CApplication& Application()
{
    static CProgramApplication application;
    return application;
}

} // namespace kv::game
