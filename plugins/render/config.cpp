// "Drawcore.cfg": the six switches of the render module.

#include "kv/IFileSystem.h"
#include "plugins/render/drawcore.h"

namespace kv::render {

void Drawcore::ReadConfiguration(IFileSystem*, void*)
{
    // The configuration reader's contract is not in this tree yet: the
    // settings keep their values.
}

} // namespace kv::render
