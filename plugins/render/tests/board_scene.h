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

// The camera and the light of a frame of the scene.
struct SBoardFrame {
    CMatrix4 view, projection;
    SLight light;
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

    // What a frame draws, for a program that draws the same scene itself.
    SBoardFrame FrameAt(uint32_t width, uint32_t height) const;
    const std::vector<std::unique_ptr<FakeStream>>& Strips() const { return m_strips; }
    // Strips from this index on are boxes (box image), the others floor.
    size_t FirstBoxStrip() const { return m_strips.size() - m_boxStrips; }
    const FakeStream* Overlay() const { return m_overlay.get(); }
    const FakeImage& FloorImage() const { return *m_floorImage; }
    const FakeImage& BoxImage() const { return *m_boxImage; }
    const FakeImage& OverlayImage() const { return *m_overlayImage; }
    uint32_t ClearColor() const { return 0xFF203040; }
    uint32_t Ambient() const { return 0xFF303030; }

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
