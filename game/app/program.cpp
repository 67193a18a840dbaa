#include "game/app/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/state/application.h"
#include "game/app/log_file.h"
#include "game/app/main_loop.h"
#include "game/app/startup.h"
#include "platform/files/files.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

namespace kv::game {
namespace {

constexpr int EXIT_FAILED_START = 255;

struct SOptions {
    std::string home;
    std::string replay;
    int32_t frameStep = 0;
};

SOptions ReadOptions(int argc, char** argv)
{
    SOptions options;
    if (const char* home = getenv("KV_HOME"); home && *home)
        options.home = home;
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "--home") == 0)
            options.home = argv[++i];
        else if (strcmp(argv[i], "--replay") == 0)
            options.replay = argv[++i];
    }
    if (const char* step = getenv("KV_FRAME_MS"); step && *step) {
        const long value = strtol(step, nullptr, 10);
        if (value > 0 && value < 1000000)
            options.frameStep = int32_t(value);
    }
    return options;
}

// KV_CAPTURE names its folder from where the program was started, while the
// render layer reads it only after the change into the game folder: it is
// handed on as a full path. A folder that cannot be written would lose every
// frame without a word, so it ends the start, as a replay that does not open
// does.
bool PrepareCaptureFolder()
{
    const char* folder = getenv("KV_CAPTURE");
    if (!folder || !*folder)
        return true;
    const std::string path = files::FullPath(folder);
    if (!files::IsWritableFolder(path.c_str())) {
        fprintf(stderr, "Capture: %s is not a folder that can be written to.\n", path.c_str());
        return false;
    }
    os::SetEnvironment("KV_CAPTURE", path.c_str());
    return true;
}

} // namespace

int ProgramMain(int argc, char** argv)
{
    CApplication& app = Application();
    const SOptions options = ReadOptions(argc, argv);

    // Relative names of the game ("Plugins/base.kv", "Data/config.txt")
    // resolve in the game folder, as they do in a Windows program's folder.
    // A replay and a capture folder are found where they were named.
    if (!options.replay.empty())
        app.replayPath = files::FullPath(options.replay.c_str());
    if (!PrepareCaptureFolder())
        return EXIT_FAILED_START;
    app.programFolder = options.home.empty() ? files::ProgramFolder() : files::FullPath(options.home.c_str());
    if (!files::SetCurrentFolder(app.programFolder.c_str())) {
        fprintf(stderr, "The game folder %s does not open.\n", app.programFolder.c_str());
        return EXIT_FAILED_START;
    }

    // The log of this start replaces the last one. It stays until the
    // process ends: the core library, whose objects log, is never unloaded.
    static CLogFile logFile;
    logFile.Open(LOG_FILE_NAME);
    app.logListener = &logFile;

    // A fixed frame time makes a replay play the same way on every machine.
    if (options.frameStep) {
        app.frameStep = options.frameStep;
        os::SetManualClock(os::Milliseconds());
    }

    // Without video the window cannot be made, which the start reports.
    window::InitVideo();
    // A start that fails after its message is no success either.
    const int status = InitEngine(app) && RunMainLoop(app) ? 0 : EXIT_FAILED_START;
    // The engine ends here rather than in a static destructor: the core
    // library's own static objects, the memory manager among them, were
    // made after the application object and go before it at exit. The last
    // window and SDL's video end with the process, as Windows ends a
    // program's windows with it.
    EndProgram(app);
    return status;
}

} // namespace kv::game
