// The render-state cache: each setter sends only the states whose value
// differs from the mirror, in the order the mirror lists them.

#include <cstring>

#include "kv/Light.h"
#include "plugins/render/drawcore.h"

namespace kv::render {

using namespace gfx9;

void SStateBlock::Reset()
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    stencilCompare = D3DCMP_ALWAYS;
    stencilFail = stencilDepthFail = stencilPass = D3DSTENCILOP_KEEP;
    stencilMask = stencilWriteMask = 0xFFFFFFFF;
    for (CMatrix4& matrix : matrices)
        matrix.SetIdentity();
    cullMode = D3DCULL_CCW;
    shadeMode = D3DSHADE_GOURAUD;
    lighting = vertexColors = 1;
    fogEnd = 1.0f;
    alphaCompare = D3DCMP_ALWAYS;
    depthTest = depthWrite = 1;
    depthCompare = D3DCMP_LESSEQUAL;
    fillMode = D3DFILL_SOLID;
    textureFactor = 0xFFFFFFFF;
    sourceBlend = D3DBLEND_ONE;
    destinationBlend = D3DBLEND_ZERO;
    for (uint32_t i = 0; i < KERNEL_TEXTURE_STAGES; ++i) {
        STextureStageRecord& stage = stages[i];
        stage.addressU = stage.addressV = stage.addressW = D3DTADDRESS_WRAP;
        stage.colorOp = stage.alphaOp = D3DTOP_DISABLE;
        stage.colorArgs[0] = stage.alphaArgs[0] = D3DTA_CURRENT;
        stage.colorArgs[1] = stage.alphaArgs[1] = D3DTA_TEXTURE;
        stage.colorArgs[2] = stage.alphaArgs[2] = D3DTA_CURRENT;
        stage.resultArg = D3DTA_CURRENT;
        stage.minFilter = stage.magFilter = D3DTEXF_POINT;
        stage.mipFilter = D3DTEXF_NONE;
        stage.coordinateIndex = i;
    }
}

void SStateBlock::ClearBindings()
{
    std::memset(boundStreams, 0, sizeof boundStreams);
    std::memset(boundStrides, 0, sizeof boundStrides);
    boundStreamCount = 0;
    boundIndices = nullptr;
    for (STextureStageRecord& stage : stages)
        stage.boundTexture = nullptr;
}

namespace {

// Stores the value and says whether it changed.
template <class T>
bool Update(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

ColorValue Opaque(const float (&rgb)[3], float scale = 1.0f)
{
    return {rgb[0] * scale, rgb[1] * scale, rgb[2] * scale, 1.0f};
}

Light ToDeviceLight(const SLight& record)
{
    Light light{};
    const Vector3 position{record.position[0], record.position[1], record.position[2]};
    const Vector3 direction{record.direction[0], record.direction[1], record.direction[2]};
    switch (record.type) {
    case LIGHT_POINT:
        light.type = D3DLIGHT_POINT;
        light.position = position;
        light.diffuse = Opaque(record.diffuse);
        light.range = record.range;
        break;
    case LIGHT_SPOT:
        light.type = D3DLIGHT_SPOT;
        light.position = position;
        light.direction = direction;
        light.diffuse = Opaque(record.diffuse);
        light.range = record.range;
        light.falloff = record.falloff;
        light.theta = record.theta;
        light.phi = record.phi;
        break;
    case LIGHT_DIRECTIONAL:
        // Directional lights were authored for a brighter look than the
        // device gives them: their diffuse colour is raised 3.5 times.
        light.type = D3DLIGHT_DIRECTIONAL;
        light.direction = direction;
        light.diffuse = Opaque(record.diffuse, 3.5f);
        light.specular = Opaque(record.specular);
        light.range = record.range;
        light.falloff = record.falloff;
        break;
    default:
        // No device type: an all-zero light, which the device refuses.
        return light;
    }
    light.attenuation0 = record.attenuation0;
    light.attenuation1 = record.attenuation1;
    light.attenuation2 = record.attenuation2;
    return light;
}

} // namespace

void Drawcore::SetCullMode(uint32_t mode)
{
    if (Update(m_states.cullMode, mode))
        SendRenderState(D3DRS_CULLMODE, mode);
}

void Drawcore::SetShading(uint32_t mode)
{
    if (Update(m_states.shadeMode, mode))
        SendRenderState(D3DRS_SHADEMODE, mode);
}

void Drawcore::SetAmbient(uint32_t color)
{
    if (Update(m_states.ambient, color))
        SendRenderState(D3DRS_AMBIENT, color);
}

void Drawcore::ForceTextureFactor(uint32_t color)
{
    m_states.textureFactor = color;
    SendRenderState(D3DRS_TEXTUREFACTOR, color);
}

void Drawcore::SetLighting(int32_t lighting, int32_t vertexColors)
{
    if (Update(m_states.lighting, lighting))
        SendRenderState(D3DRS_LIGHTING, uint32_t(lighting));
    if (Update(m_states.vertexColors, vertexColors))
        SendRenderState(D3DRS_COLORVERTEX, uint32_t(vertexColors));
}

void Drawcore::SetLight(uint32_t index, const SLight* light)
{
    if (index >= KERNEL_LIGHTS)
        return;
    if (!light) {
        if (m_states.lightEnabled[index]) {
            m_device->LightEnable(index, 0);
            m_states.lightEnabled[index] = 0;
        }
        return;
    }
    SLight& stored = m_states.lights[index];
    if (!m_states.lightSent[index] || std::memcmp(&stored, light, sizeof stored) != 0) {
        Light deviceLight = ToDeviceLight(*light);
        m_device->SetLight(index, &deviceLight);
        stored = *light;
        m_states.lightSent[index] = 1;
    }
    if (!m_states.lightEnabled[index]) {
        m_device->LightEnable(index, 1);
        m_states.lightEnabled[index] = 1;
    }
}

void Drawcore::SetFog(uint32_t mode, float start, float end, uint32_t color)
{
    if (Update(m_states.fogMode, mode)) {
        SendRenderState(D3DRS_FOGTABLEMODE, mode);
        SendRenderState(D3DRS_FOGENABLE, mode != D3DFOG_NONE);
    }
    if (m_states.fogStart != start || m_states.fogEnd != end || m_states.fogColor != color) {
        m_states.fogStart = start;
        m_states.fogEnd = end;
        m_states.fogColor = color;
        SendRenderState(D3DRS_FOGCOLOR, color);
        SendRenderState(D3DRS_FOGSTART, FloatBits(start));
        SendRenderState(D3DRS_FOGEND, FloatBits(end));
    }
}

void Drawcore::SetColorOp(uint32_t stage, uint32_t operation, uint32_t argument0, uint32_t argument1,
                          uint32_t argument2)
{
    // The kernel mirrors eight stages; others are ignored rather than
    // written past the mirror.
    if (stage >= KERNEL_TEXTURE_STAGES)
        return;
    STextureStageRecord& record = m_states.stages[stage];
    if (Update(record.colorOp, operation))
        SendStageState(stage, D3DTSS_COLOROP, operation);
    if (Update(record.colorArgs[0], argument0))
        SendStageState(stage, D3DTSS_COLORARG0, argument0);
    if (Update(record.colorArgs[1], argument1))
        SendStageState(stage, D3DTSS_COLORARG1, argument1);
    if (Update(record.colorArgs[2], argument2))
        SendStageState(stage, D3DTSS_COLORARG2, argument2);
}

void Drawcore::SetAlphaOp(uint32_t stage, uint32_t operation, uint32_t argument0, uint32_t argument1,
                          uint32_t argument2)
{
    if (stage >= KERNEL_TEXTURE_STAGES)
        return;
    STextureStageRecord& record = m_states.stages[stage];
    if (Update(record.alphaOp, operation))
        SendStageState(stage, D3DTSS_ALPHAOP, operation);
    if (Update(record.alphaArgs[0], argument0))
        SendStageState(stage, D3DTSS_ALPHAARG0, argument0);
    if (Update(record.alphaArgs[1], argument1))
        SendStageState(stage, D3DTSS_ALPHAARG1, argument1);
    if (Update(record.alphaArgs[2], argument2))
        SendStageState(stage, D3DTSS_ALPHAARG2, argument2);
}

void Drawcore::SetStencil(uint32_t compare, uint32_t reference, uint32_t mask, uint32_t passOp, uint32_t failOp,
                          uint32_t depthFailOp, uint32_t writeMask)
{
    // Reference and masks are kept in full but the device takes 8 bits.
    if (Update(m_states.stencilCompare, compare))
        SendRenderState(D3DRS_STENCILFUNC, compare);
    if (Update(m_states.stencilReference, reference))
        SendRenderState(D3DRS_STENCILREF, reference & 0xFF);
    if (Update(m_states.stencilMask, mask))
        SendRenderState(D3DRS_STENCILMASK, mask & 0xFF);
    if (Update(m_states.stencilFail, failOp))
        SendRenderState(D3DRS_STENCILFAIL, failOp);
    if (Update(m_states.stencilDepthFail, depthFailOp))
        SendRenderState(D3DRS_STENCILZFAIL, depthFailOp);
    if (Update(m_states.stencilPass, passOp))
        SendRenderState(D3DRS_STENCILPASS, passOp);
    if (Update(m_states.stencilWriteMask, writeMask))
        SendRenderState(D3DRS_STENCILWRITEMASK, writeMask & 0xFF);
}

void Drawcore::SetTransform(uint32_t kind, const CMatrix4* matrix)
{
    if (kind >= TRANSFORM_KINDS)
        return;
    m_states.matrices[kind].Copy(*matrix);
    uint32_t state = kind == TRANSFORM_WORLD        ? D3DTS_WORLD
                     : kind == TRANSFORM_VIEW       ? D3DTS_VIEW
                     : kind == TRANSFORM_PROJECTION ? D3DTS_PROJECTION
                                                    : D3DTS_TEXTURE0 + (kind - TRANSFORM_TEXTURE0);
    // CMatrix4 and the device matrix are the same 16 row-major floats.
    static_assert(sizeof(Matrix) == sizeof(CMatrix4));
    Matrix deviceMatrix;
    std::memcpy(deviceMatrix.m, matrix->m, sizeof deviceMatrix.m);
    m_device->SetTransform(state, &deviceMatrix);
}

void Drawcore::SetFillMode(uint32_t mode)
{
    if (Update(m_states.fillMode, mode))
        SendRenderState(D3DRS_FILLMODE, mode);
}

void Drawcore::SetDepth(int32_t test, int32_t write, uint32_t compare)
{
    if (Update(m_states.depthTest, test))
        SendRenderState(D3DRS_ZENABLE, uint32_t(test));
    if (Update(m_states.depthWrite, write))
        SendRenderState(D3DRS_ZWRITEENABLE, uint32_t(write));
    if (Update(m_states.depthCompare, compare))
        SendRenderState(D3DRS_ZFUNC, compare);
}

void Drawcore::SetAlphaTestBlend(int32_t test, int32_t blend, uint32_t reference, uint32_t compare)
{
    if (Update(m_states.alphaTest, test))
        SendRenderState(D3DRS_ALPHATESTENABLE, uint32_t(test));
    if (Update(m_states.alphaBlending, blend))
        SendRenderState(D3DRS_ALPHABLENDENABLE, uint32_t(blend));
    if (Update(m_states.alphaReference, reference))
        SendRenderState(D3DRS_ALPHAREF, reference);
    if (Update(m_states.alphaCompare, compare))
        SendRenderState(D3DRS_ALPHAFUNC, compare);
}

void Drawcore::SetWrap(uint32_t stage, uint32_t u, uint32_t v, uint32_t w)
{
    // The callers pass texture addressing modes (wrap, mirror, clamp, ...),
    // which belong in the sampler's address states; the stage's wrap render
    // state is a different thing (cylindrical coordinate wrapping).
    if (stage >= KERNEL_TEXTURE_STAGES)
        return;
    STextureStageRecord& record = m_states.stages[stage];
    if (Update(record.addressU, u))
        m_device->SetSamplerState(stage, D3DSAMP_ADDRESSU, u);
    if (Update(record.addressV, v))
        m_device->SetSamplerState(stage, D3DSAMP_ADDRESSV, v);
    if (Update(record.addressW, w))
        m_device->SetSamplerState(stage, D3DSAMP_ADDRESSW, w);
}

void Drawcore::SetFilter(uint32_t stage, uint32_t minification, uint32_t magnification, uint32_t mip)
{
    if (stage >= KERNEL_TEXTURE_STAGES)
        return;
    STextureStageRecord& record = m_states.stages[stage];
    if (Update(record.minFilter, minification))
        m_device->SetSamplerState(stage, D3DSAMP_MINFILTER, minification);
    if (Update(record.magFilter, magnification))
        m_device->SetSamplerState(stage, D3DSAMP_MAGFILTER, magnification);
    if (Update(record.mipFilter, mip))
        m_device->SetSamplerState(stage, D3DSAMP_MIPFILTER, mip);
}

void Drawcore::SetTexCoords(uint32_t stage, uint32_t transformFlags, uint32_t coordinateIndex)
{
    if (stage >= KERNEL_TEXTURE_STAGES)
        return;
    STextureStageRecord& record = m_states.stages[stage];
    if (Update(record.transformFlags, transformFlags))
        SendStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, transformFlags);
    if (Update(record.coordinateIndex, coordinateIndex))
        SendStageState(stage, D3DTSS_TEXCOORDINDEX, coordinateIndex);
}

void Drawcore::SetTextureFactor(uint32_t color)
{
    if (Update(m_states.textureFactor, color))
        SendRenderState(D3DRS_TEXTUREFACTOR, color);
}

void Drawcore::SetResultArg(uint32_t stage, uint32_t argument)
{
    if (stage >= KERNEL_TEXTURE_STAGES)
        return;
    if (Update(m_states.stages[stage].resultArg, argument))
        SendStageState(stage, D3DTSS_RESULTARG, argument);
}

void Drawcore::SetBlend(uint32_t source, uint32_t destination)
{
    if (Update(m_states.sourceBlend, source))
        SendRenderState(D3DRS_SRCBLEND, source);
    if (Update(m_states.destinationBlend, destination))
        SendRenderState(D3DRS_DESTBLEND, destination);
}

int32_t Drawcore::ValidateDevice()
{
    uint32_t passes = 0;
    return Failed(m_device->ValidateDevice(&passes)) ? 0 : 1;
}

} // namespace kv::render
