// The level tool: builds level collections from their readable source,
// prints a collection back as source text, and checks a source by playing
// every solution through the game's own board.
//
//   levels build <source> <collection.col> [--title-image <data folder>]
//       with --title-image also paints the collection's title image, which
//       the level select shows, into the data folder
//   levels print <collection.col>
//   levels check <source> <collection.col> [<data folder>]
//       builds, then plays; with a data folder every texture file the type
//       tables name and the title image must exist in it
//   levels --help (or -h)
//       prints the usage line

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "game/rules/collection.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/Ref.h"
#include "core/engine_session.h"
#include "tools/levels/level_check.h"
#include "tools/levels/level_rules.h"
#include "tools/levels/pending_file.h"
#include "tools/screens/shipped_images.h"
#include "tools/screens/word_images.h"
#include "game/rules/level_source.h"

using namespace kv::game;

namespace {

// On stderr with status 2 after a command line the tool does not take; on
// stdout with status 0 when --help or -h asks for it.
int Usage(FILE* out)
{
    fprintf(out, "usage: levels build <source> <out.col> [--title-image <data>] | print <file.col> | "
                 "check <source> <out.col> [<data>]\n");
    return out == stdout ? 0 : 2;
}

bool ReadSource(const char* path, kv::levels::CollectionSource* source)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fprintf(stderr, "%s: cannot be opened\n", path);
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    if (!kv::levels::ParseSource(text.str(), source, &error)) {
        fprintf(stderr, "%s: %s\n", path, error.c_str());
        return false;
    }
    if (!kv::levels::CheckPlayable(*source, &error)) {
        fprintf(stderr, "%s: %s\n", path, error.c_str());
        FreeCollection(source->collection);
        source->collection = nullptr;
        return false;
    }
    for (const std::string& warning : kv::levels::ViewWarnings(*source))
        fprintf(stderr, "%s: warning: %s\n", path, warning.c_str());
    return true;
}

// Every command refuses alike a title the level select could not show as
// the collection's name: one that names no image of its own in
// Bitmaps/Gui/, or one longer than its name buffer, which shows the
// previous collection's image there; one that cannot be painted as the
// characters it spells, or only too small to be read; and one whose image
// is a file the game ships, which would show that file (and painted,
// replace it). The refusal names the source and the title's line.
bool LevelSelectCanShowTitle(const char* sourcePath, int titleLine, const char* title,
                             kv::screens::CTypeface& bold)
{
    std::string problem = kv::screens::TitleImageProblem(title, bold);
    if (problem.empty())
        problem = kv::screens::ShippedImageClash(title);
    if (problem.empty())
        return true;
    const std::string line = titleLine > 0 ? "line " + std::to_string(titleLine) + ": " : "";
    fprintf(stderr, "%s: %stitle %s: %s\n", sourcePath, line.c_str(), kv::screens::QuotedTitle(title).c_str(),
            problem.c_str());
    return false;
}

bool WriteCollectionFile(IFileSystem* files, const std::string& path, const Collection& collection)
{
    kv::CRef<IStream> stream(files->OpenFile(path.c_str(), OPEN_WRITE | OPEN_TRUNCATE, 0, CACHE_BYPASS));
    return stream && WriteCollection(stream.Get(), &collection);
}

// Texture names and the title image are relative to the data root folder.
bool TexturesResolve(const Collection& collection, const std::string& dataFolder)
{
    bool resolved = true;
    const auto check = [&](const std::string& name, const char* remedy) {
        struct stat info {};
        if (stat((dataFolder + "/" + name).c_str(), &info) != 0) {
            fprintf(stderr, "%s: missing from %s%s\n", name.c_str(), dataFolder.c_str(), remedy);
            resolved = false;
        }
    };
    // Without its image the level select shows no name for the collection.
    check(kv::screens::TitleImageName(collection.title), " (levels build with --title-image paints it)");
    for (uint32_t i = 0; i < collection.floorTypes.GetCount(); ++i)
        check(collection.GetFloorType(i)->textureFile, "");
    for (uint32_t i = 0; i < collection.wallTypes.GetCount(); ++i)
        check(collection.GetWallType(i)->textureFile, "");
    for (uint32_t i = 0; i < collection.boxTypes.GetCount(); ++i)
        check(collection.GetBoxType(i)->textureFile, "");
    return resolved;
}

// A mistyped folder is reported rather than made.
bool IsDataFolder(const std::string& dataFolder)
{
    struct stat info {};
    if (stat((dataFolder + "/Bitmaps/Gui").c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        fprintf(stderr, "%s: no game data folder (it has no Bitmaps/Gui)\n", dataFolder.c_str());
        return false;
    }
    return true;
}

// A build or check command line.
struct SCommand {
    bool check;                 // the solutions are played
    const char* sourcePath;
    const char* collectionPath;
    const char* titleImageData; // build --title-image: the data folder the image goes to
    const char* checkData;      // check with a data folder: where the files the collection names must be
};

// Whatever can refuse the command is asked before anything is painted, and
// every output is written beside its target and moved into place only once
// the whole command has succeeded, so that a refused command leaves nothing
// new: in the game folder a collection without its title image shows with
// no name.
bool BuildAndCheck(IFileSystem* files, const SCommand& command, const kv::levels::CollectionSource& source)
{
    const Collection& collection = *source.collection;
    // The face of the shipped titles, which the screens tool paints with the
    // same code: every command asks it whether it draws the title.
    kv::screens::CTypeface bold;
    if (!bold.Open(kv::screens::TitleFontFile()) ||
        !LevelSelectCanShowTitle(command.sourcePath, source.titleLine, collection.title, bold))
        return false;
    if (command.titleImageData && !IsDataFolder(command.titleImageData))
        return false;
    if (command.checkData && !TexturesResolve(collection, command.checkData))
        return false;
    kv::levels::CPendingFile collectionFile(command.collectionPath);
    if (!collectionFile.Create())
        return false;
    if (!WriteCollectionFile(files, collectionFile.Path(), collection)) {
        fprintf(stderr, "%s: cannot be written\n", command.collectionPath);
        return false;
    }
    if (command.check) {
        std::string report;
        if (!kv::levels::CheckCollection(files, collectionFile.Path().c_str(), source.levels, &report,
                                         command.collectionPath)) {
            fprintf(stderr, "%s: %s", command.sourcePath, report.c_str());
            return false;
        }
    }
    kv::levels::CPendingFile image(command.titleImageData ? std::string(command.titleImageData) + "/" +
                                                                kv::screens::TitleImageName(collection.title)
                                                          : std::string());
    if (command.titleImageData &&
        (!image.Create() || !kv::screens::PaintTitleImage(image.Path(), collection.title, bold)))
        return false;
#ifdef KV_LEVELS_STOP_BEFORE_COMMIT
    // The tests' build of the tool stops here, every output written and none
    // in place, for the signal a test sends.
    raise(SIGSTOP);
#endif
    // The image goes first: in the game folder a collection without its
    // title image shows with no name.
    const kv::levels::CHeldSignals held;
    if (command.titleImageData && !image.Commit())
        return false;
    return collectionFile.Commit();
}

int Run(IFileSystem* files, int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h")
        return Usage(stdout);
    if (command == "print" && argc == 3) {
        Collection* collection = LoadCollection(files, argv[2]);
        if (!collection) {
            fprintf(stderr, "%s: not a readable collection\n", argv[2]);
            return 1;
        }
        fputs(kv::levels::PrintCollection(*collection).c_str(), stdout);
        FreeCollection(collection);
        return 0;
    }
    const bool titleImage = command == "build" && argc == 6 && std::string(argv[4]) == "--title-image";
    const bool check = command == "check" && (argc == 4 || argc == 5);
    if (!(command == "build" && (argc == 4 || titleImage)) && !check)
        return Usage(stderr);
    const SCommand line = {check, argv[2], argv[3], titleImage ? argv[5] : nullptr,
                           check && argc == 5 ? argv[4] : nullptr};
    kv::levels::CollectionSource source;
    if (!ReadSource(line.sourcePath, &source))
        return 1;
    const bool done = BuildAndCheck(files, line, source);
    FreeCollection(source.collection);
    if (!done)
        return 1;
    if (check)
        printf("%s: %zu %s solved\n", line.sourcePath, source.levels.size(),
               source.levels.size() == 1 ? "level" : "levels");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    kv::CEngineSession session;
    if (!session.Files()) {
        fprintf(stderr, "levels: the engine core did not start\n");
        return 1;
    }
    return Run(session.Files(), argc, argv);
}
