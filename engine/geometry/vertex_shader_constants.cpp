/*
 * Holds a block of 16-byte constant registers sized from the kernel's capability in the
 * constructor, which SetConstants overwrites range by range. The count is raised only after the
 * block is allocated and zeroed, so with no kernel, no capability or no memory it stays 0 and
 * SetConstants copies nothing. The block belongs to this object and returns to the module's memory
 * in the destructor.
 */
#include "engine/geometry/vertex_shader_constants.h"

#include <cstring>

#include "engine/base/resource_id.h"
#include "kv/IDrawcore.h"
#include "kv/IMemory.h"
#include "kv/IStreamDeclaration.h"

namespace kv {
namespace {

constexpr uint32_t REGISTER_BYTES = 16;

} // namespace

CVertexShaderConstants::CVertexShaderConstants(IDrawcore* kernel, IStreamDeclaration* declaration)
    : m_declaration(CRef<IStreamDeclaration>::Share(declaration)), m_id(NewResourceId(RESOURCE_VERTEX_SHADER_CONSTANTS)),
      m_kernel(kernel)
{
    AllocateRegisters();
}

CVertexShaderConstants::~CVertexShaderConstants()
{
    if (m_registers)
        ModuleMemory()->Free(m_registers);
}

void CVertexShaderConstants::AllocateRegisters()
{
    if (m_registers)
        ModuleMemory()->Free(m_registers);
    m_registers = nullptr;
    m_registerCount = 0;
    const uint32_t count = m_kernel ? m_kernel->GetCapability(CAPABILITY_VERTEX_SHADER_CONSTANTS) : 0;
    // Alloc is given a 32-bit size, so a count whose product with 16 would wrap is treated like no
    // registers.
    if (count == 0 || count > UINT32_MAX / REGISTER_BYTES)
        return;
    m_registers = static_cast<float*>(ModuleMemory()->Alloc(count * REGISTER_BYTES));
    if (!m_registers)
        return;
    memset(m_registers, 0, uint64_t(count) * REGISTER_BYTES);
    m_registerCount = count;
}

void CVertexShaderConstants::SetConstants(uint32_t first, const void* source, uint32_t count)
{
    // The subtraction cannot wrap, unlike first + count: with 96 registers, first 90 and count 10
    // are refused because 10 > 6.
    if (!source || count == 0 || first > m_registerCount || count > m_registerCount - first)
        return;
    memcpy(reinterpret_cast<uint8_t*>(m_registers) + uint64_t(first) * REGISTER_BYTES, source,
           uint64_t(count) * REGISTER_BYTES);
}

} // namespace kv
