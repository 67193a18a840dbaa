#pragma once
// The yardstick of the frame benchmark: the same scene drawn by a minimal
// SDL2 + OpenGL program of its own, in the same window setup as the device
// (a hidden window of the mode's size, RGBA8, 24-bit depth, 8-bit stencil,
// OpenGL 3.3 core), with the same draws, textures and lighting, the 2D
// quads streamed each frame, and a swap and a flush per frame.

#include <cstdint>
#include <memory>
#include <vector>

namespace kv::gfx9::bench {

struct SPeerTexture {
    uint32_t width = 0, height = 0;
    bool dxt1 = false;
    bool linear = true; // bilinear filtering, else nearest
    std::vector<uint8_t> bytes; // B, G, R, A bytes per pixel, or DXT1 blocks
};

// Lit, textured geometry: 32-byte vertices (position, normal, u, v).
struct SPeerMesh {
    const void* vertices = nullptr;
    uint32_t bytes = 0;
    uint32_t texture = 0;
};

// 2D quads as triangles: 24-byte vertices (clip-space position, colour
// 0xAARRGGBB, u, v), streamed each frame.
struct SPeerBatch {
    const void* vertices = nullptr;
    uint32_t bytes = 0;
    uint32_t texture = 0;
    bool blend = true;
};

struct SPeerScene {
    uint32_t width = 800, height = 600;
    uint32_t clearColor = 0xFF000000;
    // Row-major matrices for row vectors, as the device takes them.
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // One point light and the ambient colour.
    float lightPosition[3] = {0, 0, 0};
    float lightDiffuse[3] = {1, 1, 1};
    float lightRange = 1.0f;
    float lightAttenuation[3] = {1, 0, 0};
    uint32_t ambient = 0;
    std::vector<SPeerTexture> textures;
    std::vector<SPeerMesh> meshes;
    std::vector<SPeerBatch> batches;
};

class PlainGlPeer {
public:
    PlainGlPeer();
    ~PlainGlPeer();
    PlainGlPeer(const PlainGlPeer&) = delete;
    PlainGlPeer& operator=(const PlainGlPeer&) = delete;

    // The window, the context and every buffer and texture; false when
    // there is no OpenGL. The scene's vertex data must outlive the peer.
    bool Open(const SPeerScene& scene);
    // One frame: clear, the meshes, the batches, swap and flush.
    void Frame();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

} // namespace kv::gfx9::bench
