/*
 * Holds a shader's variables and techniques and replays a pass into the render kernel as state
 * calls. The setters find a variable by name and type and change only its stored value. ApplyPass
 * then reads the variables through indexes kept in the pass and its stages, or falls back to the
 * literals beside them, so a value set after ApplyPass takes effect at the next one. Validate
 * applies the current technique's passes in turn until the device rejects one. Variables,
 * techniques, passes and stages are owned through plain pointers and freed by hand.
 */
#include "engine/shader/shader.h"

#include <cstring>

#include "kv/IDrawcore.h"
#include "kv/IImage.h"
#include "kv/IMemory.h"
#include "kv/IVertexShaderConstants.h"

namespace kv {
namespace {

// Turns a type number into a mask bit, so that one lookup can accept several types. The number has
// to be below 32 for the shift to be defined.
constexpr uint32_t Bit(uint32_t type)
{
    return 1u << type;
}

constexpr uint32_t FOUR_BYTE_TYPES = Bit(SHADER_VAR_ULONG) | Bit(SHADER_VAR_FLOAT) | Bit(SHADER_VAR_CONST);

} // namespace

// Gives the address of the first four bytes of the value: x for a vector, the first element for a
// matrix. Types that hold objects give null, so that a pointer is never read as a number.
const void* SShaderVar::FourByteCell() const
{
    switch (type) {
    case SHADER_VAR_ULONG:
    case SHADER_VAR_CONST:
        return &cell;
    case SHADER_VAR_FLOAT:
        return &value;
    case SHADER_VAR_VECTOR:
        return &vector.x;
    case SHADER_VAR_MATRIX:
        return &matrix.m[0];
    default:
        return nullptr;
    }
}

CShader::CShader(IDrawcore* kernel) : m_kernel(kernel) {}

CShader::~CShader()
{
    ClearVars();
    ClearTechniques();
}

void CShader::ClearVars()
{
    for (uint32_t i = 0; i < m_vars.GetCount(); ++i) {
        SShaderVar* var = m_vars.At(i);
        // The name comes from the module memory and the variable from new, so each is freed its
        // own way.
        if (var->name)
            ModuleMemory()->Free(var->name);
        delete var;
    }
    m_vars.Clear();
}

void CShader::ClearTechniques()
{
    // Works from the stages up to the technique, because the arrays hold plain pointers and
    // deleting a parent first would lose its children.
    for (uint32_t t = 0; t < m_techniques.GetCount(); ++t) {
        SShaderTechnique* technique = m_techniques.At(t);
        for (uint32_t p = 0; p < technique->passes.GetCount(); ++p) {
            SShaderPass* pass = technique->passes.At(p);
            for (uint32_t s = 0; s < pass->stages.GetCount(); ++s)
                delete pass->stages.At(s);
            delete pass;
        }
        delete technique;
    }
    m_techniques.Clear();
}

// The range check also covers an empty shader: once the techniques are cleared, any index gives
// null and GetPassCount gives 0.
const SShaderTechnique* CShader::CurrentTechnique() const
{
    return m_technique < m_techniques.GetCount() ? m_techniques.At(m_technique) : nullptr;
}

uint32_t CShader::GetPassCount()
{
    const SShaderTechnique* technique = CurrentTechnique();
    return technique ? technique->passes.GetCount() : 0;
}

const SShaderVar* CShader::GetVar(uint32_t index) const
{
    return index < m_vars.GetCount() ? m_vars.At(index) : nullptr;
}

// Takes a signed index because passes and stages mark an unused variable slot with a value that
// finds nothing; a negative index gives null.
SShaderVar* CShader::VarAt(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_vars.GetCount() ? m_vars.At(uint32_t(index)) : nullptr;
}

const SShaderPass* CShader::GetPass(uint32_t technique, uint32_t pass) const
{
    if (technique >= m_techniques.GetCount())
        return nullptr;
    const CArrayOf<SShaderPass*>& passes = m_techniques.At(technique)->passes;
    return pass < passes.GetCount() ? passes.At(pass) : nullptr;
}

const SShaderStage* CShader::GetStage(const SShaderPass* pass, uint32_t stage) const
{
    return pass && stage < pass->stages.GetCount() ? pass->stages.At(stage) : nullptr;
}

int32_t CShader::Validate()
{
    // A technique without passes never enters the loop and counts as valid. EndPass runs whether
    // or not a pass was rejected.
    int32_t result = 1;
    const uint32_t passes = GetPassCount();
    for (uint32_t i = 0; i < passes && result == 1; ++i) {
        ApplyPass(i);
        result = m_kernel->ValidateDevice();
    }
    EndPass();
    return result;
}

// A variable that is missing or holds an object gives the literal. Otherwise its four bytes are
// copied unchanged: a float variable of 1.0 gives 0x3F800000, not 1.
uint32_t CShader::CellOr(int32_t var, uint32_t literal) const
{
    const SShaderVar* named = VarAt(var);
    const void* cell = named ? named->FourByteCell() : nullptr;
    if (!cell)
        return literal;
    uint32_t bits;
    std::memcpy(&bits, cell, sizeof(bits));
    return bits;
}

// Sends the literal through CellOr as bits and turns the result back, so neither path converts a
// number. An integer variable is therefore read as a float's bit pattern, and has to be set as
// one.
float CShader::FloatCellOr(int32_t var, float literal) const
{
    uint32_t literalBits;
    std::memcpy(&literalBits, &literal, sizeof(literalBits));
    const uint32_t bits = CellOr(var, literalBits);
    float result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

// The color, alpha and result settings are sent for every stage. A stage that names no texture
// variable leaves the kernel's image, filter, coordinate and wrap settings untouched.
void CShader::ApplyStage(uint32_t stageNumber, const SShaderStage& stage)
{
    m_kernel->SetColorOp(stageNumber, stage.colorOp, stage.colorArg[0], stage.colorArg[1], stage.colorArg[2]);
    m_kernel->SetAlphaOp(stageNumber, stage.alphaOp, stage.alphaArg[0], stage.alphaArg[1], stage.alphaArg[2]);
    if (stage.textureVar != NO_SHADER_VAR) {
        // A stage that names a variable of another type binds no image
        // rather than handing the kernel a cell as an object.
        const SShaderVar* texture = VarAt(stage.textureVar);
        IImage* image = texture && texture->type == SHADER_VAR_TEXTURE ? texture->image.Get() : nullptr;
        m_kernel->SetTexture(stageNumber, image);
        m_kernel->SetFilter(stageNumber, stage.minFilter, stage.magFilter, stage.mipFilter);
        const SShaderVar* matrix = VarAt(stage.textureMatrixVar);
        // Without a matrix variable the texture transform is left as it was, not reset.
        if (matrix && matrix->type == SHADER_VAR_MATRIX)
            m_kernel->SetTransform(TRANSFORM_TEXTURE0 + stageNumber, &matrix->matrix);
        m_kernel->SetTexCoords(stageNumber, stage.transformFlags, stage.texCoordGeneration | stage.texCoordIndex);
        m_kernel->SetWrap(stageNumber, stage.addressU, stage.addressV, stage.addressW);
    }
    m_kernel->SetResultArg(stageNumber, stage.result);
}

// Returns 0 without calling the kernel if the pass does not exist, otherwise the device's verdict.
// Each group is sent only when its flag is set, so state from an earlier pass stays in force for
// the groups this one leaves out.
int32_t CShader::ApplyPass(uint32_t passIndex)
{
    const SShaderPass* pass = GetPass(m_technique, passIndex);
    if (!pass)
        return 0;
    // A stage's position in the array is the kernel's stage number.
    for (uint32_t n = 0; n < pass->stages.GetCount(); ++n)
        ApplyStage(n, *pass->stages.At(n));
    if (pass->alphaGroup)
        m_kernel->SetAlphaTestBlend(pass->alphaTest, pass->alphaBlending, CellOr(pass->alphaRefVar, pass->alphaRef),
                                    pass->alphaCompare);
    if (pass->depthGroup)
        m_kernel->SetDepth(pass->depthTest, pass->depthWrite, pass->depthCompare);
    if (pass->cullGroup)
        m_kernel->SetCullMode(pass->cullMode);
    if (pass->blendGroup)
        m_kernel->SetBlend(pass->sourceBlend, pass->destinationBlend);
    if (pass->lightGroup)
        m_kernel->SetLighting(pass->lighting, pass->vertexColors);
    if (pass->textureFactorGroup)
        m_kernel->SetTextureFactor(CellOr(pass->textureFactorVar, pass->textureFactor));
    if (pass->fogGroup)
        m_kernel->SetFog(pass->fogMode, FloatCellOr(pass->fogStartVar, pass->fogStart),
                         FloatCellOr(pass->fogEndVar, pass->fogEnd), CellOr(pass->fogColorVar, pass->fogColor));
    // Unlike the groups, this is sent for every pass, null included.
    m_kernel->SetVertexShader(pass->vertexShader.Get());
    return m_kernel->ValidateDevice();
}

int32_t CShader::GetVarDesc(SShaderVarDesc* desc)
{
    // The index in desc is input: it picks the variable, and is then overwritten with the one
    // stored in it.
    const SShaderVar* var = desc ? GetVar(desc->index) : nullptr;
    if (!var)
        return 0;
    desc->type = var->type;
    desc->name = var->name;
    desc->index = var->index;
    return 1;
}

SShaderVar* CShader::FindVar(const char* name, uint32_t typeMask) const
{
    if (!name)
        return nullptr;
    for (uint32_t i = 0; i < m_vars.GetCount(); ++i) {
        SShaderVar* var = m_vars.At(i);
        // The first variable of that name decides: if its type is not in the mask the result is
        // null, even if a later one would fit. The range check comes first, as it guards the shift
        // in Bit.
        if (var->name && std::strcmp(var->name, name) == 0)
            return var->type < SHADER_VAR_UNKNOWN && (typeMask & Bit(var->type)) ? var : nullptr;
    }
    return nullptr;
}

template <class Value>
int32_t CShader::SetCell(const char* name, Value value)
{
    static_assert(sizeof(Value) == 4);
    SShaderVar* var = FindVar(name, FOUR_BYTE_TYPES);
    if (!var)
        return 0;
    // The mask admits only types for which FourByteCell returns an address, so no null check is
    // needed. Bits are stored as given: SetULong with 0x3F800000 on a float variable makes it 1.0.
    std::memcpy(const_cast<void*>(var->FourByteCell()), &value, sizeof(value));
    return 1;
}

int32_t CShader::SetULong(const char* name, uint32_t value)
{
    return SetCell(name, value);
}

int32_t CShader::SetFloat(const char* name, float value)
{
    return SetCell(name, value);
}

int32_t CShader::SetVector(const char* name, const CVector3* vector)
{
    SShaderVar* var = FindVar(name, Bit(SHADER_VAR_VECTOR));
    if (!var || !vector)
        return 0;
    // Stores a copy, so the caller's vector need not outlive the call.
    var->vector = *vector;
    return 1;
}

int32_t CShader::SetMatrix(const char* name, const CMatrix4* matrix)
{
    SShaderVar* var = FindVar(name, Bit(SHADER_VAR_MATRIX));
    if (!var || !matrix)
        return 0;
    var->matrix.Copy(*matrix);
    return 1;
}

// Keeps a reference to the new object before releasing the held one, so
// setting the same object again keeps it alive.
template <class Object>
int32_t CShader::SetObject(const char* name, uint32_t type, CRef<Object> SShaderVar::*storage, Object* object)
{
    SShaderVar* var = FindVar(name, Bit(type));
    if (!var)
        return 0;
    var->*storage = CRef<Object>::Share(object);
    return 1;
}

int32_t CShader::SetTexture(const char* name, IImage* image)
{
    return SetObject(name, SHADER_VAR_TEXTURE, &SShaderVar::image, image);
}

int32_t CShader::SetVertexShader(const char* name, IVertexShaderConstants* shader)
{
    // Vertex and pixel shader variables share one storage member. The type passed here keeps them
    // apart: naming a pixel shader variable returns 0 and changes nothing.
    return SetObject(name, SHADER_VAR_VERTEX_SHADER, &SShaderVar::program, shader);
}

int32_t CShader::SetPixelShader(const char* name, IVertexShaderConstants* shader)
{
    return SetObject(name, SHADER_VAR_PIXEL_SHADER, &SShaderVar::program, shader);
}

} // namespace kv
