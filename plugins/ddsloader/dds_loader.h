#pragma once
// The DDS image loader: DXT1 to DXT5 surfaces and uncompressed 16-, 24- and
// 32-bit surfaces with their mip chains.

#include <cstdint>

#include "engine/image_loader_object.h"
#include "kv/PlugIn.h"

namespace kv::dds {

constexpr int32_t RESULT_NULL_STREAM = 2;
constexpr int32_t RESULT_OUT_OF_MEMORY = 5;
// Wrong tag, a header the loader refuses, or fewer bytes than the levels.
constexpr int32_t RESULT_BAD_FILE = 8;

// Sides above this are refused before anything is allocated.
constexpr uint32_t MAX_SIDE = 16384;

extern SPlugInDescriptor g_descriptor;
extern SPlugInDescriptor* g_plugInList[];

class CDdsLoader final : public CImageLoaderObject<CDdsLoader> {
public:
    explicit CDdsLoader(ISystem* system) : CImageLoaderObject(system) {}

    int32_t CanLoad(const char* extension) override;
    // On any failure the descriptor is left without levels.
    int32_t Load(IStream* stream, SImageDesc* descriptor) override;

    // Rewrite level 0 through a new block: rows in reverse order, or the
    // pixels of every row in reverse order (1 to 4 bytes per pixel).
    static bool FlipLevelVertical(SImageDesc* descriptor);
    static bool MirrorLevelHorizontal(SImageDesc* descriptor);

private:
    ~CDdsLoader() override = default;
};

} // namespace kv::dds
