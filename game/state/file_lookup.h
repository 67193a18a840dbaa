#pragma once
// Whether the file system would find a file, asked before a file that may
// well be missing is opened: a missing file's open writes "The file '...'
// could not be found.", and the caller's own line, which says what the game
// does without the file, would be a second line for one fault.

struct IFileSystem;

namespace kv::game {

// True when name is a file (not a folder) as given, from the current
// folder, or under one of the file system's root folders, found as the file
// layer finds names, letter case ignored. Where the file system names no
// root folder, where it looks cannot be told: true, and the open says.
bool FileIsThere(IFileSystem* fileSystem, const char* name);

} // namespace kv::game
