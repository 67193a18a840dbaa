#include "platform/os/os.h"

#include <stdlib.h>

namespace kv::os {

void SetEnvironment(const char* name, const char* value)
{
    setenv(name, value, 1);
}

} // namespace kv::os
