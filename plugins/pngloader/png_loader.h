#pragma once
// The PNG image loader: every PNG layout decodes to one A8R8G8B8 level
// (bytes blue, green, red, alpha, not premultiplied), rows top-down.

#include <cstdint>

#include "engine/image_loader_object.h"
#include "kv/PlugIn.h"

namespace kv::png {

constexpr int32_t RESULT_NULL_STREAM = 2;
constexpr int32_t RESULT_OUT_OF_MEMORY = 5;
// Not a PNG file, a damaged or truncated one, or a size that is refused.
constexpr int32_t RESULT_BAD_FILE = 8;

constexpr uint32_t MAX_SIDE = 16384;

extern SPlugInDescriptor g_descriptor;
extern SPlugInDescriptor* g_plugInList[];

class CPngLoader final : public CImageLoaderObject<CPngLoader> {
public:
    explicit CPngLoader(ISystem* system) : CImageLoaderObject(system) {}

    int32_t CanLoad(const char* extension) override;
    // On any failure the descriptor is left without levels.
    int32_t Load(IStream* stream, SImageDesc* descriptor) override;

    // The decoding of a file held in memory.
    static int32_t Decode(const uint8_t* file, uint32_t size, SImageDesc* descriptor);

private:
    ~CPngLoader() override = default;
};

} // namespace kv::png
