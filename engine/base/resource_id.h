#pragma once
// UniqueResourceId: counter × 256 + kind, from a counter that each
// deliverable linking the engine library keeps for itself. The render kernel
// keys its device copies by the id alone, so each deliverable counts from its
// own base: ids of objects made by the game and by the GUI module never meet.

#include <cstdint>

namespace kv {

enum ResourceKind : uint32_t {
    RESOURCE_IMAGE = 17,
    RESOURCE_INDEX_BUFFER = 49,
    RESOURCE_VERTEX_STREAM = 81,
    RESOURCE_VERTEX_SHADER_CONSTANTS = 97,
    RESOURCE_STREAM_DECLARATION = 129,
};

// The number each deliverable counts under; its counter starts at the
// number shifted left by 40.
enum ResourceOwner : uint32_t {
    RESOURCE_OWNER_GAME = 0,
    RESOURCE_OWNER_RENDER = 1,
    RESOURCE_OWNER_GUI = 2,
    RESOURCE_OWNER_IMAGE_LOADER = 3,
    RESOURCE_OWNER_TESTS = 255,
};

constexpr uint32_t RESOURCE_OWNER_SHIFT = 40;

// Moves this deliverable's counter to its owner's base; a module calls it
// each time it makes its system object. A counter that already counts for
// that owner goes on, so ids are never handed out twice while the
// deliverable stays loaded.
void SetResourceOwner(uint32_t owner);
// The current counter value × 256 + kind; the counter then advances.
uint64_t NewResourceId(uint32_t kind);

} // namespace kv
