// Directory listing with POSIX opendir/readdir.
#include "platform/directory.h"

#include <dirent.h>

#include <algorithm>

// Collects every name readdir returns, then sorts them bytewise; a directory that cannot be opened
// gives an empty list.
std::vector<std::string> read_directory_names(const char* path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path);
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}
