#include "core/tests/modules/test_archive.h"

// Registers a handler descriptor but never makes a handler.
namespace {
SPlugInDescriptor g_descriptor = ArchiveDescriptor("ARCN", "archive-none");
}

SPlugInDescriptor* g_archiveDescriptors[] = {&g_descriptor, nullptr};
const bool g_archiveMakesHandlers = false;
