#pragma once
// A small board scene drawn through the kernel only: floor strips and boxes
// as static lit, textured geometry, and a batch of textured 2D quads
// through the dynamic ring. Golden-frame tests and the frame benchmark draw it.

#include <memory>
#include <vector>

#include "engine/geometry/stream_declaration.h"
#include "plugins/render/drawcore.h"
#include "plugins/render/tests/engine_fakes.h"

namespace kv::render::testing {

struct SBoardSceneOptions {
    uint32_t cells = 20;    // board cells along each side
    uint32_t boxes = 40;    // boxes spread over the board
    uint32_t quads = 200;   // 2D quads of the overlay
    uint32_t lightType = LIGHT_POINT;
    uint32_t fogMode = 0;
    bool blendQuads = true;
};

class BoardScene {
public:
    explicit BoardScene(const SBoardSceneOptions& options);
    ~BoardScene();
    BoardScene(const BoardScene&) = delete;
    BoardScene& operator=(const BoardScene&) = delete;

    // One frame between BeginFrame and EndFrame: clear, 3D board, 2D overlay.
    void Draw(Drawcore& kernel, uint32_t width, uint32_t height);
    size_t TriangleCount() const;
    size_t DrawCount() const { return m_strips.size() + 1; }

private:
    SBoardSceneOptions m_options;
    std::vector<std::unique_ptr<FakeStream>> m_strips;
    std::unique_ptr<FakeStream> m_overlay;
    std::unique_ptr<FakeImage> m_floorImage, m_boxImage, m_overlayImage;
    CStreamDeclaration* m_litDeclaration;
    CStreamDeclaration* m_overlayDeclaration;
    size_t m_boxStrips = 0;
};

} // namespace kv::render::testing
