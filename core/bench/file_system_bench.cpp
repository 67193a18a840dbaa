// Opening through the file system against opening the file directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "platform/files/files.h"

extern "C" ISystem* CreateSystem(int32_t version);

namespace fs = std::filesystem;

namespace {

constexpr int kRootFolders = 8;

// Eight root folders; the file sits in the last one, and range(0) other
// files are already cached in front of it.
class FileSystemBench : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State& state) override
    {
        folder = fs::temp_directory_path() / "kv_file_system_bench";
        fs::remove_all(folder);
        std::string roots;
        for (int i = 0; i < kRootFolders; ++i) {
            fs::create_directories(folder / std::to_string(i));
            roots += (i ? ";" : "") + (folder / std::to_string(i)).string();
        }
        std::ofstream(folder / std::to_string(kRootFolders - 1) / "target.txt") << "content";
        for (int64_t i = 0; i < state.range(0); ++i)
            std::ofstream(folder / "0" / ("other" + std::to_string(i) + ".txt")) << i;
        path = (folder / std::to_string(kRootFolders - 1) / "target.txt").string();

        system = CreateSystem(2);
        fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
        fileSystem->AddRootFolders(roots.c_str());
        for (int64_t i = 0; i < state.range(0); ++i)
            fileSystem->OpenFile(("other" + std::to_string(i) + ".txt").c_str(), OPEN_READ, 0, CACHE_SHARED)
                ->Release();
    }
    void TearDown(const benchmark::State&) override
    {
        fileSystem->Release();
        system->Release();
        fs::remove_all(folder);
    }

    fs::path folder;
    std::string path;
    ISystem* system = nullptr;
    IFileSystem* fileSystem = nullptr;
};

BENCHMARK_DEFINE_F(FileSystemBench, CachedShared)(benchmark::State& state)
{
    fileSystem->OpenFile("target.txt", OPEN_READ, 0, CACHE_SHARED)->Release();
    for (auto _ : state) {
        IStream* stream = fileSystem->OpenFile("target.txt", OPEN_READ, 0, CACHE_SHARED);
        benchmark::DoNotOptimize(stream);
        stream->Release();
    }
}

// A clone reopens the file: one open on top of the cache scan.
BENCHMARK_DEFINE_F(FileSystemBench, CachedClone)(benchmark::State& state)
{
    fileSystem->OpenFile("target.txt", OPEN_READ, 0, CACHE_SHARED)->Release();
    for (auto _ : state) {
        IStream* stream = fileSystem->OpenFile("target.txt", OPEN_READ, 0, CACHE_CLONE);
        benchmark::DoNotOptimize(stream);
        stream->Release();
    }
}

// The search through all eight root folders, every miss on the way included.
BENCHMARK_DEFINE_F(FileSystemBench, UncachedEightRoots)(benchmark::State& state)
{
    for (auto _ : state) {
        IStream* stream = fileSystem->OpenFile("target.txt", OPEN_READ, 0, CACHE_BYPASS);
        benchmark::DoNotOptimize(stream);
        stream->Release();
    }
}

BENCHMARK_DEFINE_F(FileSystemBench, PlainOpenClose)(benchmark::State& state)
{
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(file);
        fclose(file);
    }
}

BENCHMARK_DEFINE_F(FileSystemBench, FileLayerOpenClose)(benchmark::State& state)
{
    for (auto _ : state) {
        kv::files::FileHandle file = kv::files::OpenFile(path.c_str(), kv::files::ACCESS_READ, kv::files::OPEN_EXISTING);
        benchmark::DoNotOptimize(file);
        kv::files::CloseFile(file);
    }
}

BENCHMARK_REGISTER_F(FileSystemBench, CachedShared)->Arg(0)->Arg(1000);
BENCHMARK_REGISTER_F(FileSystemBench, CachedClone)->Arg(0)->Arg(1000);
BENCHMARK_REGISTER_F(FileSystemBench, UncachedEightRoots)->Arg(0);
BENCHMARK_REGISTER_F(FileSystemBench, PlainOpenClose)->Arg(0);
BENCHMARK_REGISTER_F(FileSystemBench, FileLayerOpenClose)->Arg(0);

} // namespace

BENCHMARK_MAIN();
