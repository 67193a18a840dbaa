#include "plugins/render/tests/board_scene.h"

#include <cmath>
#include <cstring>

namespace kv::render::testing {
namespace {

struct SLitVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(SLitVertex) == 32);

struct SOverlayVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(SOverlayVertex) == 24);

void AddQuad(std::vector<SLitVertex>* to, const float (&corners)[4][3], const float (&normal)[3])
{
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int index : {0, 1, 2, 0, 2, 3})
        to->push_back({corners[index][0], corners[index][1], corners[index][2], normal[0], normal[1], normal[2],
                       uv[index][0], uv[index][1]});
}

std::unique_ptr<FakeStream> StreamOf(uint64_t id, const void* data, size_t bytes, uint32_t stride)
{
    auto stream = std::make_unique<FakeStream>(id, uint32_t(bytes), stride);
    std::memcpy(stream->bytes.data(), data, bytes);
    return stream;
}

CMatrix4 LookAt(const float (&eye)[3], const float (&at)[3])
{
    auto normalize = [](float (&v)[3]) {
        float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (float& c : v)
            c /= length;
    };
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    normalize(z);
    float x[3] = {z[2], 0, -z[0]}; // up (0, 1, 0) cross z
    normalize(x);
    float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    CMatrix4 view;
    for (int row = 0; row < 3; ++row) {
        view.m[row * 4 + 0] = x[row];
        view.m[row * 4 + 1] = y[row];
        view.m[row * 4 + 2] = z[row];
    }
    auto dot = [&eye](const float (&axis)[3]) { return axis[0] * eye[0] + axis[1] * eye[1] + axis[2] * eye[2]; };
    view.m[12] = -dot(x);
    view.m[13] = -dot(y);
    view.m[14] = -dot(z);
    return view;
}

CMatrix4 Perspective(float fovDegrees, float aspect, float nearZ, float farZ)
{
    float yScale = 1.0f / std::tan(fovDegrees * 3.14159265f / 360.0f);
    CMatrix4 projection(false);
    projection.SetZero();
    projection.m[0] = yScale / aspect;
    projection.m[5] = yScale;
    projection.m[10] = farZ / (farZ - nearZ);
    projection.m[11] = 1.0f;
    projection.m[14] = -nearZ * farZ / (farZ - nearZ);
    return projection;
}

std::vector<uint8_t> Checker(uint32_t size, uint32_t a, uint32_t b)
{
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            uint32_t argb = ((x / 2 + y / 2) & 1) ? a : b;
            for (int shift : {0, 8, 16, 24})
                bytes.push_back(uint8_t(argb >> shift));
        }
    return bytes;
}

// 8 x 8 DXT1: four blocks of two colours in stripes.
std::vector<uint8_t> StripedDxt1()
{
    std::vector<uint8_t> bytes;
    const uint16_t colours[4][2] = {{0xFC00, 0x001F}, {0x07E0, 0xF800}, {0xFFE0, 0x0010}, {0xF81F, 0x0400}};
    for (const auto& pair : colours) {
        for (uint16_t c : pair) {
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
        for (uint8_t row : {0x00, 0x55, 0x00, 0x55})
            bytes.push_back(row);
    }
    return bytes;
}

} // namespace

BoardScene::BoardScene(const SBoardSceneOptions& options) : m_options(options)
{
    const float half = float(options.cells) / 2;
    uint32_t strips = std::max(1u, options.cells / 2);
    uint64_t id = 0x151;
    for (uint32_t strip = 0; strip < strips; ++strip) {
        std::vector<SLitVertex> vertices;
        for (uint32_t row = strip * options.cells / strips; row < (strip + 1) * options.cells / strips; ++row)
            for (uint32_t column = 0; column < options.cells; ++column) {
                float x0 = float(column) - half, z0 = float(row) - half;
                AddQuad(&vertices, {{x0, 0, z0}, {x0 + 1, 0, z0}, {x0 + 1, 0, z0 + 1}, {x0, 0, z0 + 1}},
                        {0, 1, 0});
            }
        m_strips.push_back(StreamOf(id, vertices.data(), vertices.size() * sizeof(SLitVertex), sizeof(SLitVertex)));
        id += 0x100;
    }
    std::vector<SLitVertex> boxes[2];
    for (uint32_t i = 0; i < options.boxes; ++i) {
        float x0 = float((i * 7) % options.cells) - half, z0 = float((i * 11 + 3) % options.cells) - half;
        float x1 = x0 + 0.8f, z1 = z0 + 0.8f, h = 0.8f;
        x0 += 0.1f;
        z0 += 0.1f;
        x1 += 0.1f;
        z1 += 0.1f;
        std::vector<SLitVertex>& to = boxes[i % 2];
        AddQuad(&to, {{x0, h, z0}, {x1, h, z0}, {x1, h, z1}, {x0, h, z1}}, {0, 1, 0});
        AddQuad(&to, {{x0, 0, z0}, {x1, 0, z0}, {x1, h, z0}, {x0, h, z0}}, {0, 0, -1});
        AddQuad(&to, {{x1, 0, z1}, {x0, 0, z1}, {x0, h, z1}, {x1, h, z1}}, {0, 0, 1});
        AddQuad(&to, {{x0, 0, z1}, {x0, 0, z0}, {x0, h, z0}, {x0, h, z1}}, {-1, 0, 0});
        AddQuad(&to, {{x1, 0, z0}, {x1, 0, z1}, {x1, h, z1}, {x1, h, z0}}, {1, 0, 0});
    }
    for (const auto& list : boxes)
        if (!list.empty()) {
            m_strips.push_back(StreamOf(id, list.data(), list.size() * sizeof(SLitVertex), sizeof(SLitVertex)));
            id += 0x100;
            ++m_boxStrips;
        }

    std::vector<SOverlayVertex> overlay;
    const uint32_t columns = 20;
    for (uint32_t i = 0; i < options.quads; ++i) {
        float left = -0.95f + 0.095f * float(i % columns), top = -0.3f - 0.07f * float(i / columns);
        float right = left + 0.08f, bottom = top - 0.06f;
        uint32_t color = 0xC0000000u | (i * 0x0B3D17u & 0xFFFFFFu);
        const SOverlayVertex corners[4] = {{left, top, 0.5f, color, 0, 0},
                                           {right, top, 0.5f, color, 1, 0},
                                           {right, bottom, 0.5f, color, 1, 1},
                                           {left, bottom, 0.5f, color, 0, 1}};
        for (int index : {0, 1, 2, 0, 2, 3})
            overlay.push_back(corners[index]);
    }
    if (!overlay.empty())
        m_overlay = StreamOf(0, overlay.data(), overlay.size() * sizeof(SOverlayVertex), sizeof(SOverlayVertex));

    m_floorImage = std::make_unique<FakeImage>(0x111, 8, 8, FORMAT_A8R8G8B8,
                                               std::vector<std::vector<uint8_t>>{Checker(8, 0xFFE0D0B0, 0xFF806040)});
    m_boxImage = std::make_unique<FakeImage>(0x211, 8, 8, FORMAT_DXT1,
                                             std::vector<std::vector<uint8_t>>{StripedDxt1()});
    // 4 x 4 becomes an 8 x 8 texture: the image fills its top-left quarter.
    m_overlayImage = std::make_unique<FakeImage>(0x311, 4, 4, FORMAT_A8R8G8B8,
                                                 std::vector<std::vector<uint8_t>>{Checker(4, 0xFFFFFFFF, 0x80FFFFFF)});

    const SStreamComponent lit[] = {
        {COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_FLOAT3, USAGE_NORMAL}, {COMPONENT_FLOAT2, USAGE_TEX1}};
    m_litDeclaration = new CStreamDeclaration;
    m_litDeclaration->AddComponents(0, 3, lit);
    const SStreamComponent flat[] = {
        {COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_COLOR, USAGE_DIFFUSE}, {COMPONENT_FLOAT2, USAGE_TEX1}};
    m_overlayDeclaration = new CStreamDeclaration;
    m_overlayDeclaration->AddComponents(0, 3, flat);
}

BoardScene::~BoardScene()
{
    m_litDeclaration->Release();
    m_overlayDeclaration->Release();
}

size_t BoardScene::TriangleCount() const
{
    size_t triangles = m_overlay ? m_overlay->bytes.size() / sizeof(SOverlayVertex) / 3 : 0;
    for (const auto& strip : m_strips)
        triangles += strip->bytes.size() / sizeof(SLitVertex) / 3;
    return triangles;
}

SBoardFrame BoardScene::FrameAt(uint32_t width, uint32_t height) const
{
    float size = float(m_options.cells);
    SBoardFrame frame{LookAt({0, size * 0.8f, -size * 0.9f}, {0, 0, size * 0.05f}),
                      Perspective(60.0f, float(width) / float(height), 0.5f, 200.0f), SLight{}};
    SLight& light = frame.light;
    light.type = m_options.lightType;
    light.position[1] = size * 0.3f;
    light.position[2] = -size * 0.1f;
    light.direction[0] = 0.3f;
    light.direction[1] = -1.0f;
    light.direction[2] = 0.2f;
    light.diffuse[0] = 1.0f;
    light.diffuse[1] = 0.9f;
    light.diffuse[2] = 0.7f;
    light.range = size * 2;
    light.attenuation0 = 0.5f;
    light.attenuation1 = 0.5f / size;
    light.falloff = 1.0f;
    light.theta = 0.6f;
    light.phi = 1.4f;
    if (m_options.lightType == LIGHT_DIRECTIONAL)
        light.diffuse[0] = light.diffuse[1] = light.diffuse[2] = 0.2f;
    return frame;
}

void BoardScene::Draw(Drawcore& kernel, uint32_t width, uint32_t height)
{
    kernel.Clear(CLEAR_TARGET | CLEAR_DEPTH, ClearColor(), 1.0f, 0);
    float size = float(m_options.cells);
    SBoardFrame frame = FrameAt(width, height);
    CMatrix4 world;
    kernel.SetTransform(0, &world);
    kernel.SetTransform(1, &frame.view);
    kernel.SetTransform(2, &frame.projection);
    kernel.SetCullMode(1);
    kernel.SetDepth(1, 1, 4);
    kernel.SetAlphaTestBlend(0, 0, 0, 8);
    kernel.SetLighting(1, 0);
    kernel.SetAmbient(Ambient());
    kernel.SetLight(0, &frame.light);
    kernel.SetFog(m_options.fogMode, size * 0.6f, size * 2.0f, 0xFF203040);
    kernel.SetColorOp(0, 4, 1, 2, 0);
    kernel.SetAlphaOp(0, 2, 1, 0, 1);
    kernel.SetFilter(0, 2, 2, 0);
    kernel.SetStreamDeclaration(m_litDeclaration);
    kernel.SetIndices(nullptr);
    for (size_t i = 0; i < m_strips.size(); ++i) {
        kernel.SetTexture(0, i + m_boxStrips < m_strips.size() ? m_floorImage.get() : m_boxImage.get());
        IVertexStream* streams[] = {m_strips[i].get()};
        kernel.SetStreams(1, streams);
        uint32_t vertices = uint32_t(m_strips[i]->bytes.size() / sizeof(SLitVertex));
        kernel.Draw(3, 0, 0, vertices / 3, 0, vertices);
    }
    if (!m_overlay)
        return;
    CMatrix4 identity;
    kernel.SetTransform(1, &identity);
    kernel.SetTransform(2, &identity);
    kernel.SetFog(0, 0.0f, 1.0f, 0);
    kernel.SetLighting(0, 1);
    kernel.SetDepth(0, 0, 8);
    kernel.SetAlphaTestBlend(0, m_options.blendQuads ? 1 : 0, 0, 8);
    kernel.SetBlend(5, 6);
    kernel.SetColorOp(0, 4, 1, 2, 0);
    kernel.SetAlphaOp(0, 4, 1, 2, 0);
    kernel.SetFilter(0, 1, 1, 0);
    kernel.SetStreamDeclaration(m_overlayDeclaration);
    kernel.SetTexture(0, m_overlayImage.get());
    uint32_t first = kernel.SetDynamicVertices(m_overlay.get());
    uint32_t vertices = uint32_t(m_overlay->bytes.size() / sizeof(SOverlayVertex));
    kernel.Draw(3, 0, first, vertices / 3, 0, vertices);
}

} // namespace kv::render::testing
