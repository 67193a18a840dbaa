#pragma once
// The records a shader script fills, with their defaults, and the keyword
// tables of its values. The values are those of Direct3D 9 and reach the
// render kernel unchanged.

#include <cstdint>

#include "core/dynamic_array.h"
#include "core/module_memory.h"
#include "engine/base/math.h"
#include "kv/IImage.h"
#include "kv/IVertexShaderConstants.h"
#include "kv/Ref.h"

namespace kv {

constexpr int32_t NO_SHADER_VAR = -1;

struct SShaderVar : CAllocated {
    uint32_t type;
    char* name; // heap copy from IMemory
    uint32_t index;
    // The storage of the type; SHADER_VAR_UNKNOWN has none.
    union {
        uint32_t cell;       // ulong, const
        float value;         // float
        CVector3 vector;     // vector
        CMatrix4 matrix;     // matrix
    };
    CRef<IImage> image;                  // texture
    CRef<IVertexShaderConstants> program; // vs, ps

    SShaderVar() : type(0), name(nullptr), index(0), matrix() {}
    // The 4 bytes a pass reads as an alpha reference, texture factor or fog
    // value: null for the object types and for a type without storage.
    const void* FourByteCell() const;
};

struct SShaderStage : CAllocated {
    int32_t textureVar = NO_SHADER_VAR;
    uint32_t addressU = 1;
    uint32_t addressV = 1;
    uint32_t addressW = 1;
    uint32_t colorOp = 1;
    uint32_t alphaOp = 1;
    uint32_t colorArg[3] = {1, 2, 1};
    uint32_t alphaArg[3] = {1, 2, 1};
    uint32_t result = 1;
    uint32_t minFilter = 1;
    uint32_t magFilter = 1;
    uint32_t mipFilter = 1;
    uint32_t texCoordGeneration = 0;
    uint32_t texCoordIndex = 0;
    uint32_t transformFlags = 0;
    int32_t textureMatrixVar = NO_SHADER_VAR;
};
static_assert(sizeof(SShaderStage) == 20 * 4);

struct SShaderPass : CAllocated {
    int32_t alphaGroup = 0;
    int32_t alphaBlending = 0;
    int32_t alphaTest = 0;
    int32_t alphaRefVar = NO_SHADER_VAR;
    uint32_t alphaRef = 0;
    uint32_t alphaCompare = 8;
    int32_t depthGroup = 0;
    int32_t depthTest = 1;
    int32_t depthWrite = 1;
    uint32_t depthCompare = 4;
    int32_t cullGroup = 0;
    uint32_t cullMode = 3;
    int32_t lightGroup = 0;
    int32_t lighting = 1;
    int32_t vertexColors = 1;
    int32_t specular = 1;
    int32_t textureFactorGroup = 0;
    int32_t textureFactorVar = NO_SHADER_VAR;
    uint32_t textureFactor = 0xFFFFFFFFu;
    int32_t blendGroup = 0;
    uint32_t sourceBlend = 2;
    uint32_t destinationBlend = 1;
    int32_t fogGroup = 0;
    uint32_t fogMode = 0;
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    uint32_t fogColor = 0xFFFFFFFFu;
    int32_t fogStartVar = NO_SHADER_VAR;
    int32_t fogEndVar = NO_SHADER_VAR;
    int32_t fogColorVar = NO_SHADER_VAR;
    CRef<IVertexShaderConstants> vertexShader;
    CArrayOf<SShaderStage*> stages;
};

// A technique: its passes in order.
struct SShaderTechnique : CAllocated {
    CArrayOf<SShaderPass*> passes;
};

struct SShaderKeyword {
    const char* name;
    uint32_t value;
};

struct SShaderKeywordTable {
    const SShaderKeyword* rows;
    uint32_t count;
};

// Finds the word in exactly the table's rows, comparing with case; false
// (value untouched) for a word outside it.
bool LookUpShaderKeyword(const SShaderKeywordTable& table, const char* word, uint32_t& value);

// The tables a script's keys read.
extern const SShaderKeywordTable SHADER_VAR_TYPES;
extern const SShaderKeywordTable SHADER_ARGS;
extern const SShaderKeywordTable SHADER_TEXCOORD_GENERATION;
extern const SShaderKeywordTable SHADER_BLENDS;
extern const SShaderKeywordTable SHADER_BLEND_OPS; // read by no key
extern const SShaderKeywordTable SHADER_ADDRESSES;
extern const SShaderKeywordTable SHADER_CULL_MODES;
extern const SShaderKeywordTable SHADER_COMPARES;
extern const SShaderKeywordTable SHADER_FOG_MODES;
extern const SShaderKeywordTable SHADER_FILTERS;
extern const SShaderKeywordTable SHADER_TEXTURE_TRANSFORMS;
extern const SShaderKeywordTable SHADER_OPS;

} // namespace kv
