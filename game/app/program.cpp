#include "game/app/program.h"

#include <cerrno>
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
// As a command-line program ends on options it does not understand.
constexpr int EXIT_USAGE = 2;
// The usage asked for could not be written: a full disk or a closed output
// must not pass for the answer.
constexpr int EXIT_OUTPUT_FAILED = 1;

// A pass of the loop of at least 1 ms moves the clock, so that slides and
// timers end; one of a second is the slowest frame rate worth replaying.
constexpr long FRAME_STEP_MIN_MS = 1;
constexpr long FRAME_STEP_MAX_MS = 1000;

struct SOptions {
    std::string home;
    std::string replay;
    int32_t frameStep = 0;
    bool help = false; // --help or -h: the usage line on stdout, and no start
};

// The options and the environment hooks, or false after the line that says
// what was not understood; --help or -h ends the reading, the rest unread.
// An option or hook passed over in silence would leave a headless run
// waiting for a replay that never comes, or playing at a pace nobody asked
// for. An empty KV_HOME or KV_FRAME_MS is one not set, as
// "NAME= program" clears a variable in a shell.
bool ReadOptions(int argc, char** argv, SOptions* options)
{
    if (const char* home = getenv("KV_HOME"); home && *home)
        options->home = home;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            options->help = true;
            return true;
        }
        const bool home = strcmp(argv[i], "--home") == 0;
        if (!home && strcmp(argv[i], "--replay") != 0) {
            fprintf(stderr, "Options: %s is not an option.\n", argv[i]);
            return false;
        }
        if (i + 1 == argc || !*argv[i + 1]) {
            fprintf(stderr, "Options: %s needs a %s.\n", argv[i], home ? "folder" : "file");
            return false;
        }
        (home ? options->home : options->replay) = argv[++i];
    }
    if (const char* step = getenv("KV_FRAME_MS"); step && *step) {
        long value = 0;
        const char* digit = step;
        for (; *digit >= '0' && *digit <= '9' && value <= FRAME_STEP_MAX_MS; ++digit)
            value = value * 10 + (*digit - '0');
        if (*digit || value < FRAME_STEP_MIN_MS || value > FRAME_STEP_MAX_MS) {
            fprintf(stderr, "Options: KV_FRAME_MS=%s is not a whole number of milliseconds from %ld to %ld.\n", step,
                    FRAME_STEP_MIN_MS, FRAME_STEP_MAX_MS);
            return false;
        }
        options->frameStep = int32_t(value);
    }
    return true;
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

// The usage line of the options and hooks.
void PrintUsage(FILE* out)
{
    fprintf(out,
            "usage: tovrick3d [--home DIR] [--replay FILE], with KV_HOME=DIR, KV_FRAME_MS=%ld-%ld "
            "(milliseconds a frame) and KV_CAPTURE=DIR in the environment\n",
            FRAME_STEP_MIN_MS, FRAME_STEP_MAX_MS);
}

} // namespace

int ProgramMain(int argc, char** argv)
{
    CApplication& app = Application();
    SOptions options;
    if (!ReadOptions(argc, argv, &options)) {
        PrintUsage(stderr);
        return EXIT_USAGE;
    }
    // Asked for, the usage is the program's output and no failure, as a
    // command-line program answers --help.
    if (options.help) {
        PrintUsage(stdout);
        if (fflush(stdout) != 0 || ferror(stdout)) {
            fprintf(stderr, "The usage could not be written: %s.\n", strerror(errno));
            return EXIT_OUTPUT_FAILED;
        }
        return 0;
    }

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

    // A file-size limit makes writes fail, which the log and the saves say,
    // rather than ending the game without a word.
    files::FailWritesPastTheSizeLimit();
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
