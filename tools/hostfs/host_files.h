#pragma once
// A file system over the host's files with the engine's IFileSystem and
// IStream shapes, for the level tool and the game's tests while the engine's
// own file system is not part of the build. It serves what the collection
// code asks for: opening files for reading or writing, byte reads and
// writes, seeking, sizes and path normalisation.

#include "kv/IFileSystem.h"

namespace kv::host {

// A new file system with reference count 1.
IFileSystem* NewHostFileSystem();
// Streams opened through any host file system and not yet released.
int OpenHostStreams();

} // namespace kv::host
