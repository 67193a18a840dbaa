#pragma once
// A vertex layout: up to 16 streams of up to 8 components each.

#include <cstdint>

namespace kv {
class CDynamicArray;
}

enum ComponentType : uint32_t {
    COMPONENT_FLOAT4 = 0,
    COMPONENT_FLOAT3 = 1,
    COMPONENT_FLOAT2 = 2,
    COMPONENT_FLOAT1 = 3,
    COMPONENT_COLOR = 4,
    COMPONENT_USHORT = 5,
    COMPONENT_ULONG = 6,
};

enum ComponentUsage : uint32_t {
    USAGE_POSITION = 0x1,
    USAGE_NORMAL = 0x2,
    USAGE_DIFFUSE = 0x4,
    USAGE_SPECULAR = 0x8,
    USAGE_TEX1 = 0x10,
    USAGE_TEX2 = 0x20,
    USAGE_TEX3 = 0x40,
    USAGE_TEX4 = 0x80,
    USAGE_TEX5 = 0x100,
    USAGE_TEX6 = 0x200,
    USAGE_TEX7 = 0x400,
    USAGE_TEX8 = 0x800,
    USAGE_BLEND = 0x1000,
};

struct SStreamComponent {
    uint32_t type;  // ComponentType
    uint32_t usage; // ComponentUsage
};
static_assert(sizeof(SStreamComponent) == 8);

constexpr uint32_t MAX_DECLARATION_STREAMS = 16;
constexpr uint32_t MAX_STREAM_COMPONENTS = 8;

struct IStreamDeclaration {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the declaration is destroyed and 0 is returned.
    virtual int32_t Release() = 0;
    // "I3SD" or 0 gives the declaration with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0;
    // The resource id, unique per declaration.
    virtual uint64_t GetId() = 0;
    // Raised by every change of the streams.
    virtual uint32_t GetVersion() = 0;
    // Highest stream index used + 1.
    virtual uint32_t GetStreamCount() = 0;
    // Replaces the contents of out, an array of SStreamComponent (element
    // size 8), with a copy of the stream's components; the caller clears it.
    virtual void GetStream(kv::CDynamicArray* out, uint32_t stream) = 0;
    // 1 when other has the same streams with the same components in order.
    virtual int32_t Equals(IStreamDeclaration* other) = 0;

protected:
    virtual ~IStreamDeclaration() = default;
};
