/*
 * Allocates and frees the level array of an image descriptor and the pixel block of each level,
 * all in the module's memory, so that one FreeImageLevels call can undo a list filled only in
 * part.
 */
#include "engine/image/image_desc.h"

#include <cstring>

#include "core/module_memory.h"
#include "kv/IMemory.h"

namespace kv {

bool AllocateImageLevels(SImageDesc* descriptor, uint32_t count)
{
    const uint64_t bytes = uint64_t(count) * sizeof(SImageLevel);
    if (count == 0 || bytes > UINT32_MAX)
        return false;
    auto* levels = static_cast<SImageLevel*>(ModuleMemory()->Alloc(uint32_t(bytes)));
    if (!levels)
        return false;
    // Null pixel pointers mark levels not yet filled, which FreeImageLevels skips.
    memset(levels, 0, bytes);
    descriptor->levels = levels;
    descriptor->levelCount = count;
    return true;
}

bool AllocateLevelPixels(SImageLevel* level, uint64_t byteSize, uint32_t spare)
{
    if (byteSize + spare > UINT32_MAX)
        return false;
    level->pixels = static_cast<uint8_t*>(ModuleMemory()->Alloc(uint32_t(byteSize + spare)));
    if (!level->pixels)
        return false;
    // The spare bytes stay out of the recorded size: 100 bytes with 4 spare allocate 104 and
    // record 100.
    level->byteSize = uint32_t(byteSize);
    return true;
}

void FreeImageLevels(SImageDesc* descriptor)
{
    if (descriptor->levels) {
        IMemory* memory = ModuleMemory();
        for (uint32_t i = 0; i < descriptor->levelCount; ++i)
            if (descriptor->levels[i].pixels)
                memory->Free(descriptor->levels[i].pixels);
        memory->Free(descriptor->levels);
    }
    // Clearing both fields makes a second call harmless.
    descriptor->levels = nullptr;
    descriptor->levelCount = 0;
}

} // namespace kv
