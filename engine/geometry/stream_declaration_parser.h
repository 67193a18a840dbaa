#pragma once
// Reading a "streamdecl" element of a shader script into a declaration.

#include <cstdint>

struct IConfigNode;

namespace kv {

class CStreamDeclaration;

// The element must be named exactly "streamdecl"; its "stream" children are
// streams 0, 1, ... and their "component" children the components, each
// {"comp" usage keyword, "type" keyword}. Returns 1, or 0 for another element
// (nothing added). Components the declaration refuses are dropped.
int32_t ParseStreamDecl(CStreamDeclaration* declaration, IConfigNode* element);

} // namespace kv
