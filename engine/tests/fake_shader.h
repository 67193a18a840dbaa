#pragma once
// A shader of a chosen number of passes that logs what the 2D batch asks
// of it into the recording kernel's log order, beside the kernel calls.

#include <string>
#include <vector>

#include "kv/IImage.h"
#include "kv/IShader.h"

namespace kv::testing {

class CFakeShader final : public IShader {
public:
    explicit CFakeShader(uint32_t passes) : m_passes(passes) {}

    std::vector<std::string> log;
    IImage* texture = nullptr;
    int32_t references = 1;

    int32_t AddRef() override { return ++references; }
    int32_t Release() override { return --references; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    uint32_t GetTechniqueCount() override { return 1; }
    void SetTechnique(uint32_t) override {}
    int32_t Validate() override { return 1; }
    uint32_t GetPassCount() override { return m_passes; }
    int32_t ApplyPass(uint32_t pass) override
    {
        log.push_back("ApplyPass(" + std::to_string(pass) + ")");
        return 1;
    }
    void EndPass() override { log.push_back("EndPass"); }
    uint32_t GetVarCount() override { return 0; }
    int32_t GetVarDesc(SShaderVarDesc*) override { return 0; }
    int32_t SetULong(const char*, uint32_t) override { return 0; }
    int32_t SetFloat(const char*, float) override { return 0; }
    int32_t SetVector(const char*, const CVector3*) override { return 0; }
    int32_t SetMatrix(const char*, const CMatrix4*) override { return 0; }
    int32_t SetTexture(const char* name, IImage* image) override
    {
        log.push_back(std::string("SetTexture(") + name + ")");
        texture = image;
        return 1;
    }
    int32_t SetVertexShader(const char*, IVertexShaderConstants*) override { return 0; }
    int32_t SetPixelShader(const char*, IVertexShaderConstants*) override { return 0; }

private:
    uint32_t m_passes;
};

} // namespace kv::testing
