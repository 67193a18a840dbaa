#pragma once
// The archive format the test handlers serve, little-endian:
//   "TARC", 32-bit flags, 32-bit member count,
//   per member: 32-bit name length, the name (no terminator), 32-bit offset
//   and 32-bit size of its bytes in the file,
//   then the members' bytes.

#include <cstdint>

#include "kv/PlugIn.h"

constexpr char TEST_ARCHIVE_MAGIC[4] = {'T', 'A', 'R', 'C'};
// The handler lists the members, then declines the archive anyway.
constexpr uint32_t TEST_ARCHIVE_LIST_THEN_DECLINE = 1;

// Each archive test module defines its descriptor list and whether its
// CreatePlugIn makes handlers at all.
extern SPlugInDescriptor* g_archiveDescriptors[];
extern const bool g_archiveMakesHandlers;

constexpr SPlugInDescriptor ArchiveDescriptor(const char (&id)[5], const char* name)
{
    return {kv::FourCC(id), kv::FourCC("l3d "), PLUGIN_KIND_INTERFACE, PLUGIN_API_VERSION, "KV", name,
            "test archive handler", "", 1};
}
