// Frames per second of two scenes at 800 x 600, headless: a 20 x 20 board
// (about 1,600 lit, textured triangles in a dozen draws and 200 textured 2D
// quads through the dynamic ring; also a 9 x 9 one) and a full-screen 2D menu (a background,
// buttons, text and a cursor as the widgets' batch draws them). Each scene
// runs through the kernel on the OpenGL device and, right after, as a plain
// SDL2 + OpenGL program drawing the same; the closing lines give the ratio.
// The device's cases count its GL calls per frame and, on a second identical
// frame, per draw. The kernel's own CPU time and device calls per frame are
// measured on the recording device.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx9/bench/plain_gl_peer.h"
#include "platform/gfx9/gl/gl_device.h"
#include "plugins/render/tests/board_scene.h"
#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {
namespace {

using namespace gfx9;

constexpr uint32_t WIDTH = 800, HEIGHT = 600;
const SBoardSceneOptions BOARD{20, 40, 200, LIGHT_POINT, 0, true};

// Frames per second of every repetition by scene and program, for the
// closing ratio of the medians: the rasteriser shares the machine, and the
// repetitions of the device and of the plain program run interleaved.
std::map<std::string, std::vector<double>>& Results()
{
    static std::map<std::string, std::vector<double>> results;
    return results;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

constexpr int REPETITIONS = 5;

struct SOverlayVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(SOverlayVertex) == 24);

std::vector<uint8_t> Pattern(uint32_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            uint32_t argb = 0xFF000000u | ((x * 7 + seed) & 0xFF) << 16 | ((y * 5 + seed) & 0xFF) << 8 |
                            (((x ^ y) * 3) & 0xFF);
            if (((x / 4) + (y / 4)) % 3 == 0)
                argb &= 0x40FFFFFF; // see-through cells, as glyphs and rounded buttons have
            for (int shift : {0, 8, 16, 24})
                bytes.push_back(uint8_t(argb >> shift));
        }
    return bytes;
}

// A full-screen 2D menu as the widgets' batch draws it: one textured quad
// list per texture, streamed through the dynamic ring each frame.
class MenuScene {
public:
    struct SBatch {
        std::unique_ptr<FakeStream> stream;
        std::unique_ptr<FakeImage> image;
        bool blend;
    };

    MenuScene()
    {
        Add(256, 1, false, {{0, 0, float(WIDTH), float(HEIGHT)}});
        std::vector<std::array<float, 4>> buttons, glyphs;
        for (uint32_t i = 0; i < 8; ++i) {
            float top = 150.0f + 50.0f * float(i);
            buttons.push_back({250, top, 550, top + 40});
            buttons.push_back({254, top + 4, 546, top + 36});
        }
        for (uint32_t i = 0; i < 600; ++i) {
            float left = 40.0f + 9.0f * float(i % 80), top = 20.0f + 14.0f * float(i / 80);
            if (i >= 480)
                top += 420.0f; // a status line at the bottom
            glyphs.push_back({left, top, left + 8, top + 12});
        }
        Add(128, 2, true, buttons);
        Add(256, 3, true, glyphs);
        Add(32, 4, true, {{400, 300, 432, 332}});
    }

    void Draw(Drawcore& kernel)
    {
        kernel.Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000, 1.0f, 0);
        CMatrix4 identity;
        for (uint32_t kind : {0u, 1u, 2u})
            kernel.SetTransform(kind, &identity);
        kernel.SetCullMode(1);
        kernel.SetLighting(0, 1);
        kernel.SetDepth(0, 0, 8);
        kernel.SetBlend(5, 6);
        kernel.SetColorOp(0, 4, 1, 2, 0);
        kernel.SetAlphaOp(0, 4, 1, 2, 0);
        kernel.SetFilter(0, 1, 1, 0);
        kernel.SetStreamDeclaration(m_declaration);
        for (SBatch& batch : m_batches) {
            kernel.SetAlphaTestBlend(0, batch.blend ? 1 : 0, 0, 8);
            kernel.SetTexture(0, batch.image.get());
            uint32_t first = kernel.SetDynamicVertices(batch.stream.get());
            uint32_t vertices = uint32_t(batch.stream->bytes.size() / sizeof(SOverlayVertex));
            kernel.Draw(3, 0, first, vertices / 3, 0, vertices);
        }
    }

    size_t DrawCount() const { return m_batches.size(); }
    const std::vector<SBatch>& Batches() const { return m_batches; }

    MenuScene(const MenuScene&) = delete;
    MenuScene& operator=(const MenuScene&) = delete;
    ~MenuScene() { m_declaration->Release(); }

private:
    void Add(uint32_t textureSize, uint64_t id, bool blend, const std::vector<std::array<float, 4>>& rects)
    {
        std::vector<SOverlayVertex> vertices;
        for (const auto& r : rects) {
            // Pixel rectangles to clip space, edges half a pixel before the centres.
            float l = (r[0] - 0.5f) / float(WIDTH) * 2 - 1, right = (r[2] - 0.5f) / float(WIDTH) * 2 - 1;
            float t = 1 - (r[1] - 0.5f) / float(HEIGHT) * 2, b = 1 - (r[3] - 0.5f) / float(HEIGHT) * 2;
            const SOverlayVertex corners[4] = {{l, t, 0.5f, 0xFFFFFFFF, 0, 0}, {right, t, 0.5f, 0xFFFFFFFF, 1, 0},
                                               {right, b, 0.5f, 0xFFFFFFFF, 1, 1}, {l, b, 0.5f, 0xFFFFFFFF, 0, 1}};
            for (int index : {0, 1, 2, 0, 2, 3})
                vertices.push_back(corners[index]);
        }
        SBatch batch;
        batch.stream = std::make_unique<FakeStream>(0, uint32_t(vertices.size() * sizeof(SOverlayVertex)),
                                                    uint32_t(sizeof(SOverlayVertex)));
        std::memcpy(batch.stream->bytes.data(), vertices.data(), batch.stream->bytes.size());
        batch.image = std::make_unique<FakeImage>(0x411 + (id << 8), textureSize, textureSize, FORMAT_A8R8G8B8,
                                                  std::vector<std::vector<uint8_t>>{Pattern(textureSize, uint32_t(id))});
        batch.blend = blend;
        m_batches.push_back(std::move(batch));
        if (!m_declaration) {
            const SStreamComponent flat[] = {
                {COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_COLOR, USAGE_DIFFUSE}, {COMPONENT_FLOAT2, USAGE_TEX1}};
            m_declaration = new CStreamDeclaration;
            m_declaration->AddComponents(0, 3, flat);
        }
    }

    std::vector<SBatch> m_batches;
    CStreamDeclaration* m_declaration = nullptr;
};

bench::SPeerTexture PeerTexture(const FakeImage& image, bool linear)
{
    bench::SPeerTexture texture;
    texture.width = image.width;
    texture.height = image.height;
    texture.dxt1 = image.format == FORMAT_DXT1;
    texture.linear = linear;
    texture.bytes = image.levels[0];
    return texture;
}

bench::SPeerScene PeerOf(const BoardScene& scene)
{
    bench::SPeerScene peer;
    peer.width = WIDTH;
    peer.height = HEIGHT;
    peer.clearColor = scene.ClearColor();
    SBoardFrame frame = scene.FrameAt(WIDTH, HEIGHT);
    std::memcpy(peer.view, frame.view.m, sizeof peer.view);
    std::memcpy(peer.projection, frame.projection.m, sizeof peer.projection);
    std::memcpy(peer.lightPosition, frame.light.position, sizeof peer.lightPosition);
    std::memcpy(peer.lightDiffuse, frame.light.diffuse, sizeof peer.lightDiffuse);
    peer.lightRange = frame.light.range;
    peer.lightAttenuation[0] = frame.light.attenuation0;
    peer.lightAttenuation[1] = frame.light.attenuation1;
    peer.lightAttenuation[2] = frame.light.attenuation2;
    peer.ambient = scene.Ambient();
    peer.textures = {PeerTexture(scene.FloorImage(), true), PeerTexture(scene.BoxImage(), true),
                     PeerTexture(scene.OverlayImage(), false)};
    for (size_t i = 0; i < scene.Strips().size(); ++i) {
        const FakeStream& strip = *scene.Strips()[i];
        peer.meshes.push_back({strip.bytes.data(), uint32_t(strip.bytes.size()), i < scene.FirstBoxStrip() ? 0u : 1u});
    }
    if (const FakeStream* overlay = scene.Overlay())
        peer.batches.push_back({overlay->bytes.data(), uint32_t(overlay->bytes.size()), 2, true});
    return peer;
}

bench::SPeerScene PeerOf(const MenuScene& scene)
{
    bench::SPeerScene peer;
    peer.width = WIDTH;
    peer.height = HEIGHT;
    uint32_t texture = 0;
    for (const MenuScene::SBatch& batch : scene.Batches()) {
        peer.textures.push_back(PeerTexture(*batch.image, false));
        peer.batches.push_back(
            {batch.stream->bytes.data(), uint32_t(batch.stream->bytes.size()), texture++, batch.blend});
    }
    return peer;
}

template <class TScene>
std::unique_ptr<TScene> NewScene(const benchmark::State& state);
// The board of the argument's size, with as many boxes per cell as the
// 20 x 20 one, and the same overlay.
template <>
std::unique_ptr<BoardScene> NewScene(const benchmark::State& state)
{
    SBoardSceneOptions options = BOARD;
    options.cells = uint32_t(state.range(0));
    options.boxes = BOARD.boxes * options.cells * options.cells / (BOARD.cells * BOARD.cells);
    return std::make_unique<BoardScene>(options);
}
template <>
std::unique_ptr<MenuScene> NewScene(const benchmark::State&)
{
    return std::make_unique<MenuScene>();
}

std::string BoardName(const benchmark::State& state)
{
    return "board " + std::to_string(state.range(0)) + "x" + std::to_string(state.range(0));
}

// Frames per second of a timed loop, kept for the closing ratio; and frames
// per second of the process's processor time (the rasteriser's threads
// included), which other work on the machine disturbs far less.
template <class TFrame>
uint64_t TimedFrames(benchmark::State& state, const std::string& result, TFrame frame)
{
    uint64_t frames = 0;
    auto start = std::chrono::steady_clock::now();
    std::clock_t processorStart = std::clock();
    for (auto _ : state) {
        frame();
        ++frames;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double processorSeconds = double(std::clock() - processorStart) / CLOCKS_PER_SEC;
    // The library's short runs that size the loop are left out.
    if (seconds >= 0.1 && processorSeconds > 0) {
        Results()[result].push_back(double(frames) / seconds);
        Results()[result + " processor"].push_back(double(frames) / processorSeconds);
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    return frames;
}

// The scene through the kernel on the OpenGL device.
template <class TScene, class TDraw>
void RunOnDevice(benchmark::State& state, const std::string& sceneName, TDraw draw)
{
    FakeSystem system;
    SPlugInDescriptor descriptor = *PlugInList()[0];
    auto* kernel = static_cast<Drawcore*>(CreateKernel(&system, &descriptor, CreateGlDirect3D));
    if (!kernel || kernel->Init() != 1 || kernel->SetDisplayMode(WIDTH, HEIGHT, 32, 0, 0, 0) != 1) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    {
        std::unique_ptr<TScene> made = NewScene<TScene>(state);
        TScene& scene = *made;
        auto frame = [&] {
            kernel->BeginFrame();
            draw(scene, *kernel);
            kernel->EndFrame();
            kernel->Present();
        };
        frame();
        uint64_t before = GlCallCount();
        frame();
        double secondFrameCalls = double(GlCallCount() - before);
        before = GlCallCount();
        uint64_t frames = TimedFrames(state, sceneName + " device", frame);
        double callsPerFrame = double(GlCallCount() - before) / double(frames ? frames : 1);
        state.counters["gl_calls_per_frame"] = callsPerFrame;
        state.counters["gl_calls_second_frame"] = secondFrameCalls;
        state.counters["gl_calls_per_draw"] = secondFrameCalls / double(scene.DrawCount());
        state.counters["draws_per_frame"] = double(scene.DrawCount());
        state.counters["window_back_buffer"] = DrawsIntoWindow(kernel->GetDevice()) ? 1 : 0;
        kernel->Shutdown();
    }
    kernel->Release();
    SetModuleMemory(nullptr);
}

template <class TScene>
void RunPlainGl(benchmark::State& state, const std::string& sceneName)
{
    // The scene's engine objects take their memory from a manager of their own.
    FakeSystem system;
    SetModuleMemory(&system.memory);
    {
        std::unique_ptr<TScene> scene = NewScene<TScene>(state);
        bench::SPeerScene description = PeerOf(*scene);
        bench::PlainGlPeer peer;
        if (peer.Open(description)) {
            peer.Frame();
            TimedFrames(state, sceneName + " plain", [&] { peer.Frame(); });
            state.counters["draws_per_frame"] = double(description.meshes.size() + description.batches.size());
        } else {
            state.SkipWithError("no OpenGL");
        }
    }
    SetModuleMemory(nullptr);
}

void BM_BoardFrameOnOpenGl(benchmark::State& state)
{
    RunOnDevice<BoardScene>(state, BoardName(state), [](BoardScene& scene, Drawcore& kernel) {
        scene.Draw(kernel, WIDTH, HEIGHT);
    });
}

void BM_BoardFrameOnPlainGl(benchmark::State& state) { RunPlainGl<BoardScene>(state, BoardName(state)); }

void BM_MenuFrameOnOpenGl(benchmark::State& state)
{
    RunOnDevice<MenuScene>(state, "menu", [](MenuScene& scene, Drawcore& kernel) { scene.Draw(kernel); });
}

void BM_MenuFrameOnPlainGl(benchmark::State& state) { RunPlainGl<MenuScene>(state, "menu"); }

// 9 x 9 is the size of the largest shipped level, which the game's scene
// benchmark draws.
BENCHMARK(BM_BoardFrameOnOpenGl)->Arg(20)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(REPETITIONS);
BENCHMARK(BM_BoardFrameOnPlainGl)->Arg(20)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(REPETITIONS);
BENCHMARK(BM_MenuFrameOnOpenGl)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(REPETITIONS);
BENCHMARK(BM_MenuFrameOnPlainGl)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(REPETITIONS);

void BM_BoardFrameKernelOnly(benchmark::State& state)
{
    KernelHarness fixture;
    Drawcore& kernel = fixture.KernelWithDevice();
    fixture.recorder->keepText = false;
    BoardScene scene(BOARD);
    auto frame = [&] {
        kernel.BeginFrame();
        scene.Draw(kernel, 640, 480);
        kernel.EndFrame();
        kernel.Present();
    };
    fixture.recorder->Clear();
    frame();
    double firstFrameCalls = double(fixture.recorder->callCount);
    fixture.recorder->Clear();
    frame();
    double secondFrameCalls = double(fixture.recorder->callCount);
    fixture.recorder->Clear();
    uint64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["device_calls_first_frame"] = firstFrameCalls;
    state.counters["device_calls_second_frame"] = secondFrameCalls;
    state.counters["device_calls_per_frame"] = double(fixture.recorder->callCount) / double(frames ? frames : 1);
}
BENCHMARK(BM_BoardFrameKernelOnly)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kv::render::testing

int main(int argc, char** argv)
{
    // The device's and the plain program's repetitions alternate unless asked otherwise.
    std::vector<char*> arguments(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    bool asked = false;
    for (char* argument : arguments)
        asked |= std::strncmp(argument, "--benchmark_enable_random_interleaving", 38) == 0;
    if (!asked)
        arguments.insert(arguments.begin() + 1, interleave);
    argc = int(arguments.size());
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Mesa's llvmpipe rasterises on this many threads (unset: one per core).
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("LP_NUM_THREADS=%s\n", threads ? threads : "(unset)");
    for (const char* scene : {"board 20x20", "board 9x9", "menu"}) {
        auto& results = kv::render::testing::Results();
        double device = kv::render::testing::Median(results[std::string(scene) + " device"]);
        double plain = kv::render::testing::Median(results[std::string(scene) + " plain"]);
        if (device > 0 && plain > 0)
            std::printf("%s: device %.1f frames/s, plain GL %.1f frames/s (medians), ratio %.3f\n", scene, device,
                        plain, device / plain);
        device = kv::render::testing::Median(results[std::string(scene) + " device processor"]);
        plain = kv::render::testing::Median(results[std::string(scene) + " plain processor"]);
        if (device > 0 && plain > 0)
            std::printf("%s: per processor second, device %.1f frames, plain GL %.1f frames, ratio %.3f\n", scene,
                        device, plain, device / plain);
    }
    return 0;
}
