#pragma once
// The render kernel: the one interface through which the game, the engine
// library and the GUI module draw ("IRKL", version 20). Values named after
// Direct3D 9 (cull, shade and fill modes, compare functions, blend factors,
// fog modes, stencil and texture operations, texture arguments, filters,
// texture-transform flags, formats) keep the Direct3D 9 numbering and reach
// the device unchanged. Colours are packed 0xAARRGGBB.

#include <cstdint>

#include "kv/ImageFormat.h"

namespace kv {
class CDynamicArray;
class CMatrix4;
} // namespace kv

struct IImage;
struct IIndexBuffer;
struct IStreamDeclaration;
struct IVertexShaderConstants;
struct IVertexStream;
struct SLight;
struct SScreenRect;

// One display mode; the element of the caller's array (element size 16).
struct SDisplayMode {
    uint32_t width;
    uint32_t height;
    uint32_t refreshRate; // Hz; 0 is the adapter default
    uint32_t format;      // D3DFORMAT of the mode
};
static_assert(sizeof(SDisplayMode) == 16);

// The Direct3D 9 formats a display mode comes in (SDisplayMode::format).
enum DisplayFormat : uint32_t {
    DISPLAY_FORMAT_X8R8G8B8 = 22,
    DISPLAY_FORMAT_R5G6B5 = 23,
    DISPLAY_FORMAT_X1R5G5B5 = 24,
};

// A world-space ray; the direction has unit length.
struct SRay {
    float origin[3];
    float direction[3];
};
static_assert(sizeof(SRay) == 24);

enum PrimitiveType : uint32_t {
    PRIMITIVE_POINT_LIST = 0,
    PRIMITIVE_LINE_LIST = 1,
    PRIMITIVE_LINE_STRIP = 2,
    PRIMITIVE_TRIANGLE_LIST = 3, // also every value above 5
    PRIMITIVE_TRIANGLE_STRIP = 4,
    PRIMITIVE_TRIANGLE_FAN = 5,
};

enum TransformKind : uint32_t {
    TRANSFORM_WORLD = 0,
    TRANSFORM_VIEW = 1,
    TRANSFORM_PROJECTION = 2,
    TRANSFORM_TEXTURE0 = 3, // 3 to 10: texture stage kind - 3; above 10 ignored
    TRANSFORM_TEXTURE7 = 10,
};

enum ClearFlags : uint32_t {
    CLEAR_TARGET = 1,
    CLEAR_DEPTH = 2,
    CLEAR_STENCIL = 4,
};

enum KernelCapability : uint32_t {
    CAPABILITY_MAX_SIMULTANEOUS_TEXTURES = 0,
    CAPABILITY_MAX_TEXTURE_BLEND_STAGES = 1,
    CAPABILITY_MAX_ACTIVE_LIGHTS = 2,
    CAPABILITY_MAX_USER_CLIP_PLANES = 3,
    CAPABILITY_MAX_VERTEX_BLEND_MATRICES = 4,
    CAPABILITY_MAX_VERTEX_BLEND_MATRIX_INDEX = 5,
    CAPABILITY_MAX_STREAMS = 6,
    CAPABILITY_MAX_VERTEX_BLEND_MATRIX_INDEX_AGAIN = 7,
    CAPABILITY_VERTEX_SHADER_VERSION = 8,
    CAPABILITY_VERTEX_SHADER_CONSTANTS = 9,
    CAPABILITY_PIXEL_SHADER_VERSION = 10,
    CAPABILITY_CACHED_TEXTURE_STAGES = 11, // always 8
    CAPABILITY_COUNT = 12,                 // this and above answer 0
};

constexpr uint32_t KERNEL_TEXTURE_STAGES = 8;
constexpr uint32_t KERNEL_LIGHTS = 8;

struct IDrawcore {
    // Adds a reference to the module-wide count; returns it.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the kernel is destroyed and 0 is returned (Shutdown it first).
    virtual int32_t Release() = 0;
    // "IRKL" or 0 gives the kernel with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0;

    // 0 when the file system or the configuration reader is missing.
    // Reads "Drawcore.cfg", opens the display layer and builds the mode list; 1 on success.
    virtual int32_t Init() = 0;
    // Drops every device copy and the device; the engine objects stay the caller's. Returns 1.
    virtual int32_t Shutdown() = 0;
    // The device's value for a KernelCapability; 0 from CAPABILITY_COUNT on.
    virtual uint32_t GetCapability(uint32_t index) = 0;
    // bitsPerPixel 0 keeps the current setting; refreshRate 0 takes the
    // adapter's default rate; window is the window's id.
    // Creates or resets the device in that mode; returns 1, a failure is fatal.
    virtual int32_t SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                   uint32_t refreshRate, int32_t fullscreen, uint32_t window) = 0;
    // Appends SDisplayMode records; 0 when the kernel's list is empty.
    // The caller owns the array; returns 1 when modes were appended.
    virtual int32_t GetDisplayModes(kv::CDynamicArray* modes) = 0;
    // 0 while the device is lost: skip the frame.
    // Restores a lost device, sets the full-screen viewport and begins the scene; 1 to draw.
    virtual int32_t BeginFrame() = 0;
    // Ends the scene; returns 1.
    virtual int32_t EndFrame() = 0;
    // Shows the back buffer; returns 1.
    virtual int32_t Present() = 0;
    // No effect; returns 1.
    virtual int32_t ReservedA(uint32_t value) = 0;
    // The viewport of that rectangle with the depth range 0 to 1.
    virtual void SetViewport(const SScreenRect* rect) = 0;
    // Clears the whole target as the ClearFlags say (stencil only when the device has one); 1.
    virtual int32_t Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil) = 0;
    // The world ray through a screen point; the ray starts at the origin given.
    // From the current view and projection; returns 1.
    virtual int32_t PickRay(uint32_t x, uint32_t y, SRay* ray, float originX, float originY,
                            float originZ) = 0;

    // The cull mode. This and the state calls below keep what they set and send the device only
    // the values that changed, unless noted.
    virtual void SetCullMode(uint32_t mode) = 0;
    // Flat or Gouraud shading.
    virtual void SetShading(uint32_t mode) = 0;
    // The ambient light colour.
    virtual void SetAmbient(uint32_t color) = 0;
    // Sent without the cache test.
    virtual void ForceTextureFactor(uint32_t color) = 0;
    // Lighting on or off, and whether vertex colours feed the material.
    virtual void SetLighting(int32_t lighting, int32_t vertexColors) = 0;
    // Index 0 to 7; null disables the light.
    // The record is copied; index 8 and above is ignored.
    virtual void SetLight(uint32_t index, const SLight* light) = 0;
    // Mode 0 switches fog off.
    virtual void SetFog(uint32_t mode, float start, float end, uint32_t color) = 0;
    // The colour operation and its three arguments of texture stage 0 to 7.
    virtual void SetColorOp(uint32_t stage, uint32_t operation, uint32_t argument0,
                            uint32_t argument1, uint32_t argument2) = 0;
    // The alpha operation and its three arguments of texture stage 0 to 7.
    virtual void SetAlphaOp(uint32_t stage, uint32_t operation, uint32_t argument0,
                            uint32_t argument1, uint32_t argument2) = 0;
    // The stencil function, masks and operations; the kernel never switches the test on.
    virtual void SetStencil(uint32_t compare, uint32_t reference, uint32_t mask, uint32_t passOp,
                            uint32_t failOp, uint32_t depthFailOp, uint32_t writeMask) = 0;
    // Always sent; the kernel keeps a copy of the matrix for a TransformKind.
    virtual void SetTransform(uint32_t kind, const kv::CMatrix4* matrix) = 0;
    // Point, wireframe or solid.
    virtual void SetFillMode(uint32_t mode) = 0;
    // Depth test, depth writes and the compare function.
    virtual void SetDepth(int32_t test, int32_t write, uint32_t compare) = 0;
    // Alpha test on or off, blending on or off, the reference 0 to 255 and the compare function.
    virtual void SetAlphaTestBlend(int32_t test, int32_t blend, uint32_t reference,
                                   uint32_t compare) = 0;
    // The wrap flags of texture coordinate set 0 to 7.
    virtual void SetWrap(uint32_t stage, uint32_t u, uint32_t v, uint32_t w) = 0;
    // The sampler filters of stage 0 to 7.
    virtual void SetFilter(uint32_t stage, uint32_t minification, uint32_t magnification,
                           uint32_t mip) = 0;
    // The texture-transform flags and the coordinate index of stage 0 to 7.
    virtual void SetTexCoords(uint32_t stage, uint32_t transformFlags, uint32_t coordinateIndex) = 0;
    // The texture factor colour.
    virtual void SetTextureFactor(uint32_t color) = 0;
    // Where stage 0 to 7 writes its result.
    virtual void SetResultArg(uint32_t stage, uint32_t argument) = 0;
    // The source and destination blend factors.
    virtual void SetBlend(uint32_t source, uint32_t destination) = 0;
    // Null selects no vertex shader (fixed function).
    // Otherwise the device shader made from the object's text, or none when it has no text.
    virtual void SetVertexShader(IVertexShaderConstants* constants) = 0;
    // No effect.
    virtual void ReservedB(uint32_t value) = 0;
    // 1 when the device renders the current states in one pass.
    virtual int32_t ValidateDevice() = 0;

    // Selects the device layout equal to the declaration (never null), made on first use; the
    // kernel keeps a reference on the declarations it has made a layout for.
    virtual void SetStreamDeclaration(IStreamDeclaration* declaration) = 0;
    // Binds stream i to streams[i] and unbinds the streams from count up.
    // The device copies are keyed by id and uploaded again when the version changed; no reference
    // is taken on the streams.
    virtual void SetStreams(uint32_t count, IVertexStream* const* streams) = 0;
    // Copies all the stream's vertices into the shared dynamic vertex buffer,
    // binds it as stream 0 and returns the index of the first vertex there.
    virtual uint32_t SetDynamicVertices(IVertexStream* stream) = 0;
    // Null unbinds.
    // Otherwise binds the buffer's device copy, uploaded again when its version changed.
    virtual void SetIndices(IIndexBuffer* indices) = 0;
    // Copies all the indices into the shared dynamic index buffer, binds it
    // and returns the index of the first index there.
    virtual uint32_t SetDynamicIndices(IIndexBuffer* indices) = 0;
    // Null unbinds.
    // Otherwise binds the image's texture on stage 0 to 7, uploaded again when its version changed;
    // no reference is taken on the image.
    virtual void SetTexture(uint32_t stage, IImage* image) = 0;
    // Indexed when an index buffer is bound; the device's result code.
    virtual int32_t Draw(uint32_t type, int32_t baseVertex, uint32_t start, uint32_t primitiveCount,
                         uint32_t minimumVertex, uint32_t vertexEnd) = 0;

    // For DXT1 to DXT5 the probe made at Init; 1 for every other format.
    virtual int32_t IsFormatSupported(ImageFormat format) = 0;
    // 1 when the device takes the format as a texture on the back-buffer format.
    virtual int32_t CheckTextureFormat(ImageFormat format) = 0;
    // No effect; returns 0.
    virtual int32_t ReservedC(uint32_t a, uint32_t b) = 0;

protected:
    virtual ~IDrawcore() = default;
};
