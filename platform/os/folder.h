#pragma once
// Folder listings and full paths as the game's Win32 original saw them:
// FindFirstFileA listings come back sorted by name without regard to case
// (NTFS order), and GetFullPathNameA works on the text alone.

#include <string>
#include <vector>

namespace kv::os {

struct FolderEntry {
    std::string name;
    bool isFolder;
};

// Entries of folder whose names match pattern ('*' and '?', ASCII case
// folded), sorted by ASCII case-insensitive name. A missing folder lists
// nothing. "." and ".." are never listed.
std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& pattern);

// The current folder joined with a relative name, "." and ".." folded,
// backslashes turned into '/'; symbolic links are not resolved.
std::string FullPath(const std::string& name);

} // namespace kv::os
