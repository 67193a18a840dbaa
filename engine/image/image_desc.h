#pragma once
// Level lists of image loaders: made by the loader, freed by whoever holds
// them last, both through the module's IMemory.

#include <cstdint>

#include "kv/ImageDesc.h"

namespace kv {

// A zeroed array of count levels stored in the descriptor with its count;
// false (and the descriptor unchanged) when no memory could be had.
bool AllocateImageLevels(SImageDesc* descriptor, uint32_t count);
// A pixel block for the level, of byteSize bytes plus spare bytes behind
// them; the level keeps byteSize. False when no memory could be had.
bool AllocateLevelPixels(SImageLevel* level, uint64_t byteSize, uint32_t spare = 0);
// Frees every pixel block and the level array and zeroes the level fields,
// leaving the spare word and the format as they were.
void FreeImageLevels(SImageDesc* descriptor);

} // namespace kv
