#pragma once
// The shader object: variables and techniques read from a shader script,
// and the fixed-function states of a pass sent to the render kernel.

#include <cstdint>

#include "core/dynamic_array.h"
#include "engine/base/data_object.h"
#include "engine/shader/shader_script.h"
#include "kv/IShader.h"
#include "kv/Types.h"

struct IConfigNode;
struct IDrawcore;

namespace kv {

class CShader : public CDataObject<IShader, FourCC("ISHD")> {
public:
    // Holds no reference to the kernel: the kernel outlives every shader.
    explicit CShader(IDrawcore* kernel);

    // Fills the shader from a parsed script document (its top element
    // "shaderdeclaration"); 1 when the script held at least one technique.
    // A null document gives 0.
    int32_t ParseDeclaration(IConfigNode* document);

    uint32_t GetTechniqueCount() override { return m_techniques.GetCount(); }
    void SetTechnique(uint32_t index) override { m_technique = index; }
    int32_t Validate() override;
    uint32_t GetPassCount() override;
    // A pass at or past the count sends nothing and gives 0.
    int32_t ApplyPass(uint32_t pass) override;
    void EndPass() override {}
    uint32_t GetVarCount() override { return m_vars.GetCount(); }
    int32_t GetVarDesc(SShaderVarDesc* desc) override;
    int32_t SetULong(const char* name, uint32_t value) override;
    int32_t SetFloat(const char* name, float value) override;
    int32_t SetVector(const char* name, const CVector3* vector) override;
    int32_t SetMatrix(const char* name, const CMatrix4* matrix) override;
    int32_t SetTexture(const char* name, IImage* image) override;
    int32_t SetVertexShader(const char* name, IVertexShaderConstants* shader) override;
    int32_t SetPixelShader(const char* name, IVertexShaderConstants* shader) override;

    // What the script filled, for the loaders' callers and the tests.
    const SShaderVar* GetVar(uint32_t index) const;
    const SShaderPass* GetPass(uint32_t technique, uint32_t pass) const;
    const SShaderStage* GetStage(const SShaderPass* pass, uint32_t stage) const;

    void ClearVars();

protected:
    ~CShader() override;

private:
    // The first variable of the name when its type is in the mask of
    // (1 << type) bits, else null.
    SShaderVar* FindVar(const char* name, uint32_t typeMask) const;
    SShaderVar* VarAt(int32_t index) const;
    const SShaderTechnique* CurrentTechnique() const;
    void ApplyStage(uint32_t stageNumber, const SShaderStage& stage);
    // The variable's 4-byte cell when it names one, else the literal.
    uint32_t CellOr(int32_t var, uint32_t literal) const;
    float FloatCellOr(int32_t var, float literal) const;
    void ClearTechniques();
    template <class Value>
    int32_t SetCell(const char* name, Value value);
    template <class Object>
    int32_t SetObject(const char* name, uint32_t type, CRef<Object> SShaderVar::*storage, Object* object);

    // Script reading (shader_script.cpp).
    SShaderPass* ReadPass(IConfigNode* element);
    SShaderStage* ReadStage(IConfigNode* element);
    template <class Value>
    int32_t ReadNumberOrVar(IConfigNode* element, const char* key, Value& value, int32_t& var,
                            Value (*parse)(const char*));
    int32_t ReadIntegerOrVar(IConfigNode* element, const char* key, uint32_t& value, int32_t& var);
    int32_t ReadFloatOrVar(IConfigNode* element, const char* key, float& value, int32_t& var);
    int32_t ReadVarRef(IConfigNode* element, const char* key, int32_t& var);
    // The index of the first or the last variable of the name; -1 for none.
    int32_t IndexOfVar(const char* name, bool last) const;

    IDrawcore* m_kernel;
    CArrayOf<SShaderVar*> m_vars;
    CArrayOf<SShaderTechnique*> m_techniques;
    uint32_t m_technique = 0;
};

} // namespace kv
