#pragma once
// The PNG image loader: every PNG layout decodes to one A8R8G8B8 level
// (bytes blue, green, red, alpha, not premultiplied), rows top-down.

#include <cstdint>

#include "engine/image/image_loader_object.h"
#include "kv/PlugIn.h"

namespace kv::png {

extern SPlugInDescriptor g_descriptor;
extern SPlugInDescriptor* g_plugInList[];

class CPngLoader final : public CImageLoaderObject<CPngLoader> {
public:
    static constexpr const char* EXTENSION = ".png";
    static SPlugInDescriptor** PlugInList() { return g_plugInList; }

    explicit CPngLoader(ISystem* system) : CImageLoaderObject(system) {}

    // On any failure the descriptor is left without levels.
    int32_t Load(IStream* stream, SImageDesc* descriptor) override;

    // The decoding of a file held in memory.
    static int32_t Decode(const uint8_t* file, uint32_t size, SImageDesc* descriptor);

private:
    ~CPngLoader() override = default;
};

} // namespace kv::png
