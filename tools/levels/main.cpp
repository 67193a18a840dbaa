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

#include <sys/stat.h>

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
#include "tools/screens/word_images.h"
#include "game/rules/level_source.h"

using namespace kv::game;

namespace {

int Usage()
{
    fprintf(stderr, "usage: levels build <source> <out.col> [--title-image <data>] | print <file.col> | "
                    "check <source> <out.col> [<data>]\n");
    return 2;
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

bool Build(IFileSystem* files, const char* sourcePath, const char* outPath, kv::levels::CollectionSource* source)
{
    if (!ReadSource(sourcePath, source))
        return false;
    kv::CRef<IStream> stream(files->OpenFile(outPath, OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE, 0, CACHE_BYPASS));
    const bool written = stream && WriteCollection(stream.Get(), source->collection);
    stream.Reset();
    if (!written)
        fprintf(stderr, "%s: cannot be written\n", outPath);
    return written;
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
    const std::string problem = kv::screens::TitleImageProblem(collection.title);
    if (!problem.empty()) {
        fprintf(stderr, "title \"%s\": %s\n", collection.title, problem.c_str());
        resolved = false;
    } else {
        check(kv::screens::TitleImageName(collection.title), " (levels build with --title-image paints it)");
    }
    for (uint32_t i = 0; i < collection.floorTypes.GetCount(); ++i)
        check(collection.GetFloorType(i)->textureFile, "");
    for (uint32_t i = 0; i < collection.wallTypes.GetCount(); ++i)
        check(collection.GetWallType(i)->textureFile, "");
    for (uint32_t i = 0; i < collection.boxTypes.GetCount(); ++i)
        check(collection.GetBoxType(i)->textureFile, "");
    return resolved;
}

// The title image in the look of the shipped titles, which the screens tool
// paints with the same face and code.
bool PaintTitle(const std::string& title, const std::string& dataFolder)
{
    // A mistyped folder is reported rather than made.
    struct stat info {};
    if (stat((dataFolder + "/Bitmaps/Gui").c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        fprintf(stderr, "%s: no game data folder (it has no Bitmaps/Gui)\n", dataFolder.c_str());
        return false;
    }
    kv::screens::CTypeface bold;
    return bold.Open(kv::screens::TitleFontFile()) && kv::screens::PaintTitleImage(dataFolder, title, bold);
}

int Run(IFileSystem* files, int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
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
    if ((command == "build" && (argc == 4 || titleImage)) || (command == "check" && (argc == 4 || argc == 5))) {
        kv::levels::CollectionSource source;
        bool built = Build(files, argv[2], argv[3], &source);
        if (built && titleImage)
            built = PaintTitle(source.collection->title, argv[5]);
        else if (built && argc == 5)
            built = TexturesResolve(*source.collection, argv[4]);
        FreeCollection(source.collection);
        if (!built)
            return 1;
        if (command == "build")
            return 0;
        std::string report;
        if (!kv::levels::CheckCollection(files, argv[3], source.levels, &report)) {
            fprintf(stderr, "%s: %s", argv[2], report.c_str());
            return 1;
        }
        printf("%s: %zu levels solved\n", argv[2], source.levels.size());
        return 0;
    }
    return Usage();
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
