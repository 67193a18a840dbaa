#include "platform/os/folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace kv::os {
namespace {

int Fold(char c)
{
    return std::tolower(static_cast<unsigned char>(c));
}

bool Matches(const char* pattern, const char* name)
{
    if (*pattern == 0)
        return *name == 0;
    if (*pattern == '*')
        return Matches(pattern + 1, name) || (*name != 0 && Matches(pattern, name + 1));
    if (*name == 0)
        return false;
    if (*pattern != '?' && Fold(*pattern) != Fold(*name))
        return false;
    return Matches(pattern + 1, name + 1);
}

bool LessFolded(const FolderEntry& a, const FolderEntry& b)
{
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char l, char r) { return Fold(l) < Fold(r); });
}

} // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& pattern)
{
    std::vector<FolderEntry> entries;
    const std::string base = folder.empty() ? "." : folder;
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return entries;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !Matches(pattern.c_str(), name.c_str()))
            continue;
        struct stat info {};
        const std::string path = base + (base.back() == '/' ? "" : "/") + name;
        const bool isFolder = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        entries.push_back({name, isFolder});
    }
    closedir(dir);
    std::stable_sort(entries.begin(), entries.end(), LessFolded);
    return entries;
}

std::string FullPath(const std::string& name)
{
    std::string text = name;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty() || text[0] != '/') {
        std::string current(4096, '\0');
        if (!getcwd(current.data(), current.size()))
            return text;
        current.resize(current.find('\0'));
        text = current + "/" + text;
    }
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& part : parts)
        full += "/" + part;
    // A trailing separator names a folder and stays, as Windows kept it.
    if (!text.empty() && text.back() == '/' && !parts.empty())
        full += "/";
    return full.empty() ? "/" : full;
}

} // namespace kv::os
