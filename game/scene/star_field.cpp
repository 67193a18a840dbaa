/*
 * Simulates the stars and draws them as points. Two arrays run in parallel, the stars and their
 * vertices, and an index must mean the same star in both. Render fills them up to the limit, Move
 * advances the stars and closes the gaps left by those that passed, and Draw lends the vertex
 * array to the base class for the kernel to read. The functions at the end create the field on
 * demand and draw it for the scenes.
 */
#include "game/scene/star_field.h"

#include <ctime>

#include "engine/geometry/stream_declaration.h"
#include "engine/scene/camera.h"
#include "engine/shader/shader_loading.h"
#include "game/state/application.h"
#include "game/state/game.h"
#include "game/rules/game_random.h"
#include "kv/IDrawcore.h"
#include "kv/IShader.h"
#include "kv/Ref.h"
#include "platform/os/os.h"

namespace kv::game {

namespace {

// A whole-numbered draw of 0 to 999, centred on 0 for the coordinates.
float DrawCentred()
{
    return float(500 - GameRandom() % 1000);
}

// Headless, the failure is told once: a box per frame would only repeat the
// same line on stderr for every frame the program keeps running.
bool g_starFieldFailureTold = false;

} // namespace

CStarField::CStarField(IDrawcore* kernel, IShader* shader, uint32_t starLimit)
    : m_kernel(CRef<IDrawcore>::Share(kernel)), m_shader(CRef<IShader>::Share(shader)), m_starLimit(starLimit)
{
    const SStreamComponent components[2] = {{COMPONENT_FLOAT3, USAGE_POSITION}, {COMPONENT_COLOR, USAGE_DIFFUSE}};
    // Three floats and a colour make 12 + 4 = 16 bytes. This must equal the size of SStarVertex,
    // as Draw hands that array over as raw bytes.
    m_stride = StreamComponentSize(components[0].type) + StreamComponentSize(components[1].type);
    auto* declaration = new CStreamDeclaration;
    declaration->AddComponents(0, 2, components);
    m_declaration.Reset(declaration);
    SeedGameRandom(RandomStart(uint32_t(std::time(nullptr))));
    m_view.SetObjectFacing({0.0f, -10.0f, 500.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
}

CStarField::~CStarField()
{
    // The vertex array is destroyed before the base's destructor runs, so the borrowed pointer has
    // to be cleared here.
    ClearVertices();
}

void CStarField::ClearVertices()
{
    m_starVertices.FreeData();
    // The base only borrows the star vertices' block.
    m_count = 0;
    m_data = nullptr;
}

void CStarField::Render(float frameTime)
{
    m_kernel->SetTransform(TRANSFORM_VIEW, &m_view);
    // Spawning comes first, so new stars move and get their colour in the same frame; those that
    // pass in Move are replaced in the next.
    Spawn();
    Draw(Move(frameTime));
    CCamera* camera = Application().camera.Get();
    m_kernel->SetTransform(TRANSFORM_VIEW, camera ? camera->GetView() : &Application().view);
}

void CStarField::Spawn()
{
    while (m_stars.GetCount() < m_starLimit) {
        SStar star;
        star.y = DrawCentred();
        star.x = DrawCentred();
        // A star drawn with speed 0 does not hang in place, as Move raises the speed over time.
        star.speed = float(GameRandom() % 1000);
        star.z = STAR_SPAWN_Z;
        m_stars.Add(star);
        // Black is also what Move computes for a star at the spawn depth.
        m_starVertices.Add(SStarVertex{star.x, star.y, star.z, 0xFF000000u});
    }
}

uint32_t CStarField::Move(float frameTime)
{
    uint32_t count = m_stars.GetCount();
    uint32_t i = 0;
    while (i < count) {
        SStar& star = m_stars.At(i);
        star.z -= star.speed * frameTime;
        star.speed += frameTime;
        if (star.z < STAR_PASSED_Z) {
            // The last star takes the place and is looked at next.
            star = m_stars.At(count - 1);
            // The star taken from the end has not moved yet this frame, so looking at this index
            // again moves it exactly once. If the passed star was itself the last, the smaller
            // count ends the loop.
            --count;
            continue;
        }
        // Brightness grows from 0 at z = 500 over 0.5 at z = 100 to 1 at z = -300. The byte goes
        // into red, green and blue alike: 0x80 gives 0xFF808080.
        const uint8_t level = ColorChannelToByte(1.0f - (star.z + 300.0f) * 0.00125f);
        m_starVertices.At(i) =
            SStarVertex{star.x, star.y, star.z, 0xFF000000u + level * 0x10000u + level * 0x100u + level};
        ++i;
    }
    // The stale entries now sit at the end of both arrays: with 3 of 500 passed, 3 are cut from
    // index 497 in each.
    const uint32_t removed = m_stars.GetCount() - count;
    if (removed) {
        m_stars.RemoveAt(count, removed);
        m_starVertices.RemoveAt(count, removed);
    }
    return count;
}

void CStarField::Draw(uint32_t count)
{
    // Without stars, count - 1 below would wrap around to the largest unsigned value.
    if (count == 0)
        return;
    m_count = count;
    // Set again for every draw, because the array may move its block as Spawn adds to it.
    m_data = reinterpret_cast<uint8_t*>(m_starVertices.GetData());
    m_kernel->SetStreamDeclaration(m_declaration.Get());
    const uint32_t first = m_kernel->SetDynamicVertices(this);
    m_kernel->SetIndices(nullptr);
    const uint32_t passes = m_shader->GetPassCount();
    for (uint32_t pass = 0; pass < passes; ++pass) {
        m_shader->ApplyPass(pass);
        m_kernel->Draw(PRIMITIVE_POINT_LIST, 0, first, count, 0, count - 1);
    }
    m_shader->EndPass();
}

bool EnsureStarField(SSceneState& scene)
{
    if (scene.starField)
        return true;
    CApplication& app = Application();
    CRef<IShader> shader;
    // If one of the three is absent, the shader stays null and the failure is reported just like a
    // script that does not load.
    if (app.fileSystem && app.config && app.drawcore)
        shader.Reset(
            LoadShaderScript(app.fileSystem.Get(), app.config.Get(), app.drawcore.Get(), "Shader/Star.sha", 0));
    if (!shader) {
        if (os::CanShowMessageBox() || !g_starFieldFailureTold)
            os::ShowMessageBox("Serious error.", "Couldn't load important component (Shader).", os::BoxIcon::Error);
        g_starFieldFailureTold = true;
        return false;
    }
    // The star field keeps a reference of its own on the shader.
    scene.starField.Reset(new CStarField(app.drawcore.Get(), shader.Get(), CStarField::GAME_STAR_LIMIT));
    return bool(scene.starField);
}

bool RenderStarField(const SSceneState& scene)
{
    if (!scene.starField)
        return false;
    scene.starField->Render(Application().frameTime);
    return true;
}

void RenderOptionsScene(const CGame& game)
{
    // The result does not matter here, as nothing is drawn over the stars.
    RenderStarField(game.scene);
}

void RenderCreditsScene(const CGame& game)
{
    RenderStarField(game.scene);
}

} // namespace kv::game
