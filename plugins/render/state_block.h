#pragma once
// The mirror of every state the kernel has sent to the device: a setter
// sends a state only when the new value differs from the one kept here.

#include <cstdint>

#include "engine/base/math.h"
#include "kv/IDrawcore.h"
#include "kv/Light.h"

namespace kv::render {

constexpr uint32_t KERNEL_STREAMS = 16;
constexpr uint32_t TRANSFORM_KINDS = 11;

struct STextureStageRecord {
    const void* boundTexture;
    uint32_t addressU, addressV, addressW;
    uint32_t colorOp;
    uint32_t alphaOp;
    uint32_t colorArgs[3];
    uint32_t alphaArgs[3];
    uint32_t resultArg;
    uint32_t minFilter, magFilter, mipFilter;
    uint32_t coordinateIndex;
    uint32_t transformFlags;
};

struct SStateBlock {
    uint32_t stencilCompare;
    uint32_t stencilFail;
    uint32_t stencilDepthFail;
    uint32_t stencilPass;
    uint32_t stencilReference;
    uint32_t stencilMask;
    uint32_t stencilWriteMask;
    CMatrix4 matrices[TRANSFORM_KINDS]; // world, view, projection, texture 0 to 7
    const void* boundStreams[KERNEL_STREAMS];
    uint32_t boundStrides[KERNEL_STREAMS];
    uint32_t boundStreamCount;
    const void* boundIndices;
    uint32_t cullMode;
    uint32_t shadeMode;
    int32_t lighting;
    int32_t vertexColors;
    uint32_t ambient;
    SLight lights[KERNEL_LIGHTS];
    int32_t lightEnabled[KERNEL_LIGHTS];
    // Whether the record of an index has reached the device since the last
    // reset: a first light equal to the all-zero start record is still sent.
    int32_t lightSent[KERNEL_LIGHTS];
    uint32_t fogMode;
    float fogStart;
    float fogEnd;
    uint32_t fogColor;
    int32_t alphaBlending;
    int32_t alphaTest;
    uint32_t alphaReference;
    uint32_t alphaCompare;
    int32_t depthTest;
    int32_t depthWrite;
    uint32_t depthCompare;
    uint32_t fillMode;
    uint32_t textureFactor;
    uint32_t sourceBlend;
    uint32_t destinationBlend;
    STextureStageRecord stages[KERNEL_TEXTURE_STAGES];

    SStateBlock() { Reset(); }

    // The start values, which match the default state a new or reset device
    // is sent, except stage 0's colour and alpha operations.
    void Reset();
    // Forgets the bindings of device copies that were dropped.
    void ClearBindings();
};

} // namespace kv::render
