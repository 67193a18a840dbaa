#pragma once
// A Direct3D-9-shaped device: exactly the subset the render kernel calls,
// taking and giving the values of types.h. Two implementations: gl/ (OpenGL
// 3.3 core through SDL2) and recording/ (a scripted fake for tests).

#include <cstdint>

#include "kv/RefCounted.h"
#include "platform/gfx9/types.h"

namespace kv::gfx9 {

// COM-style lifetime: created with one reference, destroyed at zero.
class Object : public CCounted<ICounted<uint32_t>> {
protected:
    Object() = default;
    ~Object() override = default;
};

class Surface : public Object {};

class Texture : public Object {
public:
    virtual Result GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
    virtual Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
};

// Vertex and index buffers lock the same way; they stay two types so that
// one cannot be bound where the other belongs.
class LockableBuffer : public Object {
public:
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
};

class VertexBuffer : public LockableBuffer {};
class IndexBuffer : public LockableBuffer {};

class VertexDeclaration : public Object {};
class VertexShader : public Object {};

// Assembled shader code (the D3DX buffer object).
class Buffer : public Object {
public:
    virtual const void* GetBufferPointer() = 0;
    virtual uint32_t GetBufferSize() = 0;
};

class Device : public Object {
public:
    virtual Result TestCooperativeLevel() = 0;
    virtual Result Reset(PresentParameters* parameters) = 0;
    virtual Result Present(const Rect* source, const Rect* destination, WindowHandle destinationWindow,
                           const void* dirtyRegion) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                         uint32_t stencil) = 0;
    virtual Result SetViewport(const Viewport* viewport) = 0;

    virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual Result SetTransform(uint32_t state, const Matrix* matrix) = 0;
    virtual Result SetLight(uint32_t index, const Light* light) = 0;
    virtual Result LightEnable(uint32_t index, int32_t enable) = 0;
    virtual Result SetMaterial(const Material* material) = 0;
    virtual Result ValidateDevice(uint32_t* passes) = 0;

    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                 uint32_t pool, Texture** texture) = 0;
    virtual Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                             uint32_t multiSample, uint32_t quality, int32_t discard,
                                             Surface** surface) = 0;
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                      VertexBuffer** buffer) = 0;
    virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                     IndexBuffer** buffer) = 0;
    virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
    virtual Result SetIndices(IndexBuffer* buffer) = 0;
    virtual Result SetTexture(uint32_t stage, Texture* texture) = 0;
    virtual Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minVertex,
                                        uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) = 0;
    virtual Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) = 0;
    virtual Result SetVertexDeclaration(VertexDeclaration* declaration) = 0;
    virtual Result CreateVertexShader(const uint32_t* code, VertexShader** shader) = 0;
    virtual Result SetVertexShader(VertexShader* shader) = 0;
};

// The Direct3D 9 object: adapters, their modes and formats, device creation.
class Direct3D : public Object {
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) = 0;
    virtual Result EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, DisplayMode* mode) = 0;
    virtual Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) = 0;
    virtual Result CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                                     uint32_t resourceType, uint32_t format) = 0;
    virtual Result CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                          uint32_t renderTargetFormat, uint32_t depthStencilFormat) = 0;
    virtual Result GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) = 0;
    virtual Result CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle window, uint32_t behaviourFlags,
                                PresentParameters* parameters, Device** device) = 0;
};

// Direct3DCreate9: null when no Direct3D object can be made.
using CreateDirect3DFunction = Direct3D* (*)(uint32_t sdkVersion);
constexpr uint32_t SDK_VERSION = 31;

// The D3DX assembler of vertex-shader text. This layer has none: it answers
// D3DERR_NOTAVAILABLE, so a resource built from text gets no device shader.
Result AssembleShader(const char* text, uint32_t length, Buffer** code);

} // namespace kv::gfx9
