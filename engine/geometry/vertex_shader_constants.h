#pragma once
// The float4 vertex-shader constant registers of one shader pass. The
// kernel builds no vertex-shader program: the kind is 0 and the text null.

#include <cstdint>

#include "engine/base/data_object.h"
#include "kv/IVertexShaderConstants.h"
#include "kv/Ref.h"
#include "kv/Types.h"

struct IDrawcore;
struct IStreamDeclaration;

namespace kv {

class CVertexShaderConstants : public CDataObject<IVertexShaderConstants, FourCC("IVSH")> {
public:
    // Holds a reference to the declaration, none to the kernel.
    CVertexShaderConstants(IDrawcore* kernel, IStreamDeclaration* declaration);

    uint32_t GetShaderKind() override { return 0; }
    const char* GetShaderText() override { return nullptr; }
    // A range reaching past the kernel's registers copies nothing.
    void SetConstants(uint32_t first, const void* source, uint32_t count) override;

    uint64_t GetId() const { return m_id; }
    uint32_t GetRegisterCount() const { return m_registerCount; }
    const float* GetRegisters() const { return m_registers; }
    IStreamDeclaration* GetDeclaration() const { return m_declaration.Get(); }

protected:
    ~CVertexShaderConstants() override;

private:
    // As many zeroed registers as the kernel has.
    void AllocateRegisters();

    float* m_registers = nullptr;
    CRef<IStreamDeclaration> m_declaration;
    uint64_t m_id;
    IDrawcore* m_kernel;
    uint32_t m_registerCount = 0;
};

} // namespace kv
