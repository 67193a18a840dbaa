#pragma once
// The DDS image loader: DXT1 to DXT5 surfaces and uncompressed 16-, 24- and
// 32-bit surfaces with their mip chains.

#include <cstdint>

#include "engine/image/image_loader_object.h"
#include "kv/PlugIn.h"

namespace kv::dds {

extern SPlugInDescriptor g_descriptor;
extern SPlugInDescriptor* g_plugInList[];

class CDdsLoader final : public CImageLoaderObject<CDdsLoader> {
public:
    static constexpr const char* EXTENSION = ".dds";
    static SPlugInDescriptor** PlugInList() { return g_plugInList; }

    explicit CDdsLoader(ISystem* system) : CImageLoaderObject(system) {}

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
