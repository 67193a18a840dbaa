#pragma once
// Engine data objects whose id, version and contents a test sets freely
// (hash collisions, version steps, levels that hold exactly their bytes).

#include <cstring>
#include <vector>

#include "kv/IImage.h"
#include "kv/IIndexBuffer.h"
#include "kv/IVertexShaderConstants.h"
#include "kv/IVertexStream.h"

namespace kv::render::testing {

template <class TInterface>
struct FakeObject : TInterface {
    int32_t references = 1;
    uint64_t id = 0;
    uint32_t version = 1;
    int32_t AddRef() override { return ++references; }
    int32_t Release() override { return --references; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    uint64_t GetId() override { return id; }
    uint32_t GetVersion() override { return version; }
};

struct FakeStream : FakeObject<IVertexStream> {
    uint32_t stride = 24;
    std::vector<uint8_t> bytes;
    FakeStream(uint64_t streamId, uint32_t byteSize, uint32_t vertexStride = 24)
    {
        id = streamId;
        stride = vertexStride;
        bytes.assign(byteSize, 0x5A);
    }
    uint32_t GetStride() override { return stride; }
    uint32_t GetByteSize() override { return uint32_t(bytes.size()); }
    uint32_t GetData(void* destination, uint32_t first, uint32_t count) override
    {
        size_t from = size_t(first) * stride, n = std::min(bytes.size() - std::min(bytes.size(), from),
                                                             size_t(count) * stride);
        std::memcpy(destination, bytes.data() + from, n);
        return uint32_t(n);
    }
};

struct FakeIndices : FakeObject<IIndexBuffer> {
    std::vector<uint16_t> indices;
    FakeIndices(uint64_t bufferId, uint32_t count)
    {
        id = bufferId;
        indices.assign(count, 7);
    }
    uint32_t GetByteSize() override { return uint32_t(indices.size() * 2); }
    uint32_t GetData(void* destination) override
    {
        std::memcpy(destination, indices.data(), indices.size() * 2);
        return GetByteSize();
    }
};

// Each level a separate block of exactly the bytes the level holds.
struct FakeImage : FakeObject<IImage> {
    uint32_t width, height;
    ImageFormat format;
    std::vector<std::vector<uint8_t>> levels;
    FakeImage(uint64_t imageId, uint32_t w, uint32_t h, ImageFormat imageFormat,
              std::vector<std::vector<uint8_t>> levelBytes)
        : width(w), height(h), format(imageFormat), levels(std::move(levelBytes))
    {
        id = imageId;
    }
    uint32_t GetWidth() override { return width; }
    uint32_t GetHeight() override { return height; }
    ImageFormat GetFormat() override { return format; }
    uint32_t GetMipCount() override { return uint32_t(levels.size()); }
    void* GetMip(uint32_t level) override { return levels[level].empty() ? nullptr : levels[level].data(); }
    void CopyMipOut(uint32_t, void*, uint32_t, ImageFormat) override {}
};

struct FakeShaderConstants : IVertexShaderConstants {
    uint32_t kind;
    const char* text;
    FakeShaderConstants(uint32_t shaderKind, const char* shaderText) : kind(shaderKind), text(shaderText) {}
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    void* QueryInterface(uint32_t) override { return nullptr; }
    uint32_t GetShaderKind() override { return kind; }
    const char* GetShaderText() override { return text; }
    void SetConstants(uint32_t, const void*, uint32_t) override {}
};

} // namespace kv::render::testing
