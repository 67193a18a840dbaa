// The level tool: builds level collections from their readable source,
// prints a collection back as source text, and checks a source by playing
// every solution through the game's own board.
//
//   levels build <source> <collection.col>
//   levels print <collection.col>
//   levels check <source> <collection.col>   (builds, then plays)

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/memory.h"
#include "core/module_memory.h"
#include "game/collection.h"
#include "game/game.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "tools/hostfs/host_files.h"
#include "tools/levels/level_check.h"
#include "tools/levels/level_source.h"

namespace {

int Usage()
{
    fprintf(stderr, "usage: levels build <source> <out.col> | print <file.col> | check <source> <out.col>\n");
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
    return true;
}

bool Build(IFileSystem* files, const char* sourcePath, const char* outPath, kv::levels::CollectionSource* source)
{
    if (!ReadSource(sourcePath, source))
        return false;
    IStream* stream = files->OpenFile(outPath, OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE, 0, CACHE_BYPASS);
    const bool written = stream && WriteCollection(stream, source->collection);
    if (stream)
        stream->Release();
    if (!written)
        fprintf(stderr, "%s: cannot be written\n", outPath);
    return written;
}

int Run(IFileSystem* files, int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "print" && argc == 3) {
        CGame game(files);
        Collection* collection = LoadCollection(&game, argv[2]);
        if (!collection) {
            fprintf(stderr, "%s: not a readable collection\n", argv[2]);
            return 1;
        }
        fputs(kv::levels::PrintCollection(*collection).c_str(), stdout);
        FreeCollection(&game, collection);
        return 0;
    }
    if ((command == "build" || command == "check") && argc == 4) {
        kv::levels::CollectionSource source;
        const bool built = Build(files, argv[2], argv[3], &source);
        FreeCollection(nullptr, source.collection);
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
    kv::SetModuleMemory(&kv::core::StaticMemory());
    IFileSystem* files = kv::host::NewHostFileSystem();
    const int result = Run(files, argc, argv);
    files->Release();
    return result;
}
