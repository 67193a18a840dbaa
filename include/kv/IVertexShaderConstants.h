#pragma once
// A shader pass's block of float4 vertex-shader constant registers.

#include <cstdint>

struct IVertexShaderConstants {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the object and its registers are freed and 0 is returned.
    virtual int32_t Release() = 0;
    // "IVSH" or 0 gives the object with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0;
    // 0: no vertex-shader program; the kernel uses the fixed-function pipeline.
    virtual uint32_t GetShaderKind() = 0;
    // The text the kernel keys its device shaders by; null selects none.
    virtual const char* GetShaderText() = 0;
    // Copies count registers of 16 bytes to the block from register first on.
    virtual void SetConstants(uint32_t first, const void* source, uint32_t count) = 0;

protected:
    virtual ~IVertexShaderConstants() = default;
};
