// Speed of the collection scan, of loading a large collection and of the
// check of the shipped levels.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/rules/collection.h"
#include "game/state/game.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "core/engine_session.h"
#include "tools/levels/level_check.h"
#include "game/rules/level_source.h"

using namespace kv::game;

namespace {

const char* HEADER =
    "title Bench\ntext b\ndifficulty 1\n"
    "box $ box.png side 0 1 0 1 top 0 1 0 1\n"
    "wall # wall.png side 0 1 0 1 top 0 1 0 1\n"
    "floor space floor.png uv 0 1 0 1\n"
    "floor . goal.png uv 0 1 0 1 goal\n"
    "outside _\n";

// A source of count levels of 20 x 20 with one light each.
std::string BenchSource(int count)
{
    std::string text = HEADER;
    for (int i = 0; i < count; ++i) {
        text += "level L" + std::to_string(i) +
                "\ngoals 1\nshader Shader/Board.sha\nlight point pos 5 5 -60 ambient 0.3 0.3 0.3\nmap\n";
        text += std::string(20, '#') + "\n";
        for (int row = 1; row < 19; ++row) {
            std::string line = "#" + std::string(18, ' ') + "#";
            if (row == 2)
                line.replace(2, 3, "@$.");
            text += line + "\n";
        }
        text += std::string(20, '#') + "\nend\n";
    }
    return text;
}

void WriteCollectionFile(IFileSystem* files, const std::string& path, const std::string& text)
{
    kv::levels::CollectionSource source;
    std::string error;
    if (!kv::levels::ParseSource(text, &source, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return;
    }
    IStream* stream = files->OpenFile(path.c_str(), OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE, 0, CACHE_BYPASS);
    WriteCollection(stream, source.collection);
    stream->Release();
    FreeCollection(source.collection);
}

struct BenchFolder {
    std::filesystem::path path;
    std::filesystem::path previous = std::filesystem::current_path();
    kv::CEngineSession session;
    IFileSystem* files = session.Files();

    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
        std::filesystem::current_path(path);
        std::filesystem::create_directories("Data/Collections");
    }
    ~BenchFolder()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
};

void BM_ScanTwentyCollections(benchmark::State& state)
{
    BenchFolder folder;
    const std::string text = BenchSource(10);
    for (int i = 0; i < 20; ++i)
        WriteCollectionFile(folder.files, "Data/Collections/c" + std::to_string(i) + ".col", text);
    SBoardState board;
    for (auto _ : state) {
        ScanCollections(folder.files, board);
        benchmark::DoNotOptimize(board.collectionList.GetCount());
    }
    FreeCollectionList(board);
}
BENCHMARK(BM_ScanTwentyCollections)->Unit(benchmark::kMillisecond);

void BM_LoadHundredLevelsOf20x20(benchmark::State& state)
{
    BenchFolder folder;
    WriteCollectionFile(folder.files, "Data/Collections/big.col", BenchSource(100));
    for (auto _ : state) {
        Collection* collection = LoadCollection(folder.files, "Data/Collections/big.col");
        benchmark::DoNotOptimize(collection);
        FreeCollection(collection);
    }
}
BENCHMARK(BM_LoadHundredLevelsOf20x20)->Unit(benchmark::kMillisecond);

void BM_CheckShippedLevels(benchmark::State& state)
{
    BenchFolder folder;
    std::vector<kv::levels::CollectionSource> sources;
    const char* names[] = {"1-easy", "2-normal", "3-hard"};
    for (const char* name : names) {
        std::ifstream file(std::string(KV_LEVEL_SOURCE_DIR) + "/" + name + ".lvl");
        std::stringstream text;
        text << file.rdbuf();
        WriteCollectionFile(folder.files, std::string(name) + ".col", text.str());
        kv::levels::CollectionSource source;
        std::string error;
        kv::levels::ParseSource(text.str(), &source, &error);
        FreeCollection(source.collection);
        sources.push_back(source);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < sources.size(); ++i) {
            std::string report;
            if (!kv::levels::CheckCollection(folder.files, (std::string(names[i]) + ".col").c_str(),
                                             sources[i].levels, &report))
                state.SkipWithError(report.c_str());
        }
    }
}
BENCHMARK(BM_CheckShippedLevels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
