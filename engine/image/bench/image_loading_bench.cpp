// Decoding a 1024 x 1024 PNG through the engine's image loading (loader
// choice, file stream, decoding into a level list, image build) against
// libpng's simplified interface alone, decoding from memory.

#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/system.h"
#include "core/testing/scratch_folder.h"
#include "engine/image/image_loading.h"
#include "engine/image/testing/png_writer.h"
#include "engine/base/testing/recording_drawcore.h"
#include "kv/IFileSystem.h"
#include "kv/IImage.h"

namespace {

constexpr uint32_t SIDE = 1024;

// Smooth gradients with a little noise, so that the file compresses as a
// painted bitmap does rather than as a flat colour.
const std::vector<uint8_t>& PngFile()
{
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> rgba(uint64_t(SIDE) * SIDE * 4);
        uint32_t noise = 1;
        for (uint32_t y = 0; y < SIDE; ++y) {
            for (uint32_t x = 0; x < SIDE; ++x) {
                noise = noise * 1664525u + 1013904223u;
                uint8_t* p = &rgba[(uint64_t(y) * SIDE + x) * 4];
                p[0] = uint8_t(x / 4 + (noise >> 29));
                p[1] = uint8_t(y / 4 + (noise >> 30));
                p[2] = uint8_t(128 + 100 * std::sin(x * 0.01 + y * 0.02));
                p[3] = uint8_t(255 - (x ^ y) / 8);
            }
        }
        const kv::testing::SPngLayout layout = {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false};
        return kv::testing::WritePng(layout, SIDE, SIDE, rgba);
    }();
    return file;
}

bool DecodeWithLibpng(const std::vector<uint8_t>& file, uint8_t* pixels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_BGRA;
    return png_image_finish_read(&image, nullptr, pixels, SIDE * 4, nullptr);
}

// The pure decode: the output buffer is made once and stays warm.
void LibpngSimplifiedReusedBuffer(benchmark::State& state)
{
    std::vector<uint8_t> pixels(uint64_t(SIDE) * SIDE * 4);
    for (auto _ : state) {
        if (!DecodeWithLibpng(PngFile(), pixels.data()))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["file_bytes"] = double(PngFile().size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

// Every decode into a new buffer, as every loaded image needs its own.
void LibpngSimplifiedNewBuffer(benchmark::State& state)
{
    for (auto _ : state) {
        auto* pixels = static_cast<uint8_t*>(malloc(uint64_t(SIDE) * SIDE * 4));
        if (!DecodeWithLibpng(PngFile(), pixels))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels);
        free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 4);
}

// The loader module as the plug-in manager finds it in the game folder,
// the file opened by the core's file system.
void EngineLoadImage(benchmark::State& state)
{
    const kv::test::CScratchFolder folder("kv_image_loading_bench");
    folder.Write("bench.png", PngFile());

    ISystem* system = kv::core::CSystem::Create(2);
    auto* fileSystem = static_cast<IFileSystem*>(system->GetInterface(kv::FourCC("FSYS"), 1));
    fileSystem->AddRootFolders(KV_GAME_DIR "/Plugins/loader");
    fileSystem->AddRootFolders(folder.Path().c_str());
    kv::testing::CRecordingDrawcore kernel;
    {
        kv::CImageLoading loading;
        loading.DiscoverImageLoaders(system);
        for (auto _ : state) {
            IImage* image = loading.LoadImage("bench.png", fileSystem, &kernel);
            if (!image) {
                state.SkipWithError("load failed");
                break;
            }
            benchmark::DoNotOptimize(image->GetMip(0));
            image->Release();
            kernel.ClearLog();
        }
    }
    fileSystem->Release();
    system->Release();
    state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 4);
}

BENCHMARK(LibpngSimplifiedReusedBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(LibpngSimplifiedNewBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineLoadImage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
