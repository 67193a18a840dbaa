#include "core/tests/modules/test_archive.h"

namespace {
SPlugInDescriptor g_descriptor = ArchiveDescriptor("ARCA", "archive-a");
}

SPlugInDescriptor* g_archiveDescriptors[] = {&g_descriptor, nullptr};
const bool g_archiveMakesHandlers = true;
