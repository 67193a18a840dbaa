#include "engine/base/resource_id.h"

namespace kv {
namespace {

// One per deliverable: modules are linked with hidden symbols and
// --exclude-libs, so each has its own copy.
uint64_t s_resourceCounter = 0;

} // namespace

void SetResourceOwner(uint32_t owner)
{
    // A counter already inside the owner's range goes on: objects made
    // before (and the kernel's copies of them) keep ids nothing else gets.
    if ((s_resourceCounter >> RESOURCE_OWNER_SHIFT) != owner)
        s_resourceCounter = uint64_t(owner) << RESOURCE_OWNER_SHIFT;
}

uint64_t NewResourceId(uint32_t kind)
{
    return s_resourceCounter++ * 256 + kind;
}

} // namespace kv
