#pragma once
// The engine's material ("ISHD"): typed variables and techniques of passes
// built from a shader script. A pass is drawn as ApplyPass(i), the caller's
// stream, index and draw calls, and EndPass after the last pass.

#include <cstdint>

namespace kv {
class CMatrix4;
struct CVector3;
} // namespace kv
struct IImage;
struct IVertexShaderConstants;

// Variable types, numbered as the script's "type" keywords.
enum ShaderVarType : uint32_t {
    SHADER_VAR_ULONG = 0,
    SHADER_VAR_FLOAT = 1,
    SHADER_VAR_VECTOR = 2,
    SHADER_VAR_MATRIX = 3,
    SHADER_VAR_TEXTURE = 4,
    SHADER_VAR_VERTEX_SHADER = 5,
    SHADER_VAR_PIXEL_SHADER = 6,
    SHADER_VAR_CONST = 7,
    SHADER_VAR_UNKNOWN = 8, // a keyword outside the table; no storage
};

// What GetVarDesc fills. The caller sets the index it asks for.
struct SShaderVarDesc {
    uint32_t type;
    const char* name; // owned by the shader
    uint32_t index;
};

struct IShader {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the shader lets go of the objects its variables hold and is
    // destroyed, and 0 is returned.
    virtual int32_t Release() = 0;
    // "ISHD" or 0 gives the shader with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0;
    // Number of techniques the script defined.
    virtual uint32_t GetTechniqueCount() = 0;
    // A technique at or past the count has no passes.
    virtual void SetTechnique(uint32_t index) = 0;
    // Applies every pass of the current technique until the kernel refuses
    // one; 1 when it takes them all.
    virtual int32_t Validate() = 0;
    // Number of passes of the current technique.
    virtual uint32_t GetPassCount() = 0;
    // Sends the pass's states to the kernel; the kernel's ValidateDevice.
    virtual int32_t ApplyPass(uint32_t pass) = 0;
    // Ends the last pass drawn; the kernel's states stay as the pass left them.
    virtual void EndPass() = 0;
    // Number of variables the script declared.
    virtual uint32_t GetVarCount() = 0;
    // 0 when desc->index is not below the count, the record untouched.
    virtual int32_t GetVarDesc(SShaderVarDesc* desc) = 0;
    // Setters find the first variable of the name (exact, case-sensitive)
    // and return 0 when there is none or its storage is of another kind.
    virtual int32_t SetULong(const char* name, uint32_t value) = 0;
    // 1 when set.
    virtual int32_t SetFloat(const char* name, float value) = 0;
    // The vector is copied.
    virtual int32_t SetVector(const char* name, const kv::CVector3* vector) = 0;
    // The matrix is copied.
    virtual int32_t SetMatrix(const char* name, const kv::CMatrix4* matrix) = 0;
    // Object setters keep a reference to the new object (or null) and
    // release the one held before.
    virtual int32_t SetTexture(const char* name, IImage* image) = 0;
    // The constants object of a "vs" variable.
    virtual int32_t SetVertexShader(const char* name, IVertexShaderConstants* shader) = 0;
    // The object of a "ps" variable (kept, never drawn with).
    virtual int32_t SetPixelShader(const char* name, IVertexShaderConstants* shader) = 0;

protected:
    virtual ~IShader() = default;
};
