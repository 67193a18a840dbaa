/*
 * Keeps the one application object the program shares and hands every caller the same reference.
 */
#include "game/state/application.h"

#include "engine/draw2d/batch2d.h"
#include "engine/draw2d/font.h"
#include "engine/scene/camera.h"
#include "engine/scene/sector_map.h"
#include "engine/services/engine_services.h"
#include "engine/shader/shader.h"
#include "game/app/widget_resources.h"
#include "game/sound/sound_manager.h"
#include "game/state/game.h"
#include "game/widgets/widget_desktop.h"
#include "kv/IConfig.h"
#include "kv/IFileSystem.h"
#include "kv/IGui.h"
#include "kv/IInput.h"
#include "kv/IMemory.h"
#include "kv/IRandom.h"
#include "kv/ISystem.h"

namespace kv::game {

// Defaulted here, where the includes above supply complete types for constructing and destroying
// the members.
CApplication::CApplication() = default;
CApplication::~CApplication() = default;

CApplication& Application()
{
    // Constructed during the first call, once even if threads race, and destroyed at normal
    // program exit.
    static CApplication application;
    return application;
}

} // namespace kv::game
