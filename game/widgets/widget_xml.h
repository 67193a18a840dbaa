#pragma once
// Attribute reading shared by the widget loaders.

#include <cstdint>

struct IConfigNode;

namespace kv {

// The screen files' string reads: the attribute's text cut to size - 1 bytes
// into the buffer, and whether the attribute is present at all (an empty
// value is present).
bool ReadAttribute(IConfigNode* element, const char* key, char* buffer, int32_t size);

} // namespace kv
