#include "core/tests/modules/test_plugin.h"

SPlugInDescriptor* g_testDescriptors[] = {nullptr};
