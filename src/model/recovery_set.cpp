// Recovery sets on disk: naming them by the run's start, listing, pruning and
// removing them (the marker and the lock decide what may go), and writing and
// reading a map set inside one.
#include "model/recovery_set.h"

#include "model/file_calls.h"
#include "model/file_failure.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const recovery_root = ".tarvilo-recovery";
const char* const recovery_set_marker = ".tarvilo-set";
const char* const recovery_set_lock = ".tarvilo-lock";

namespace {

constexpr char marker_text[] = "tarvilo recovery set\n";

// What the program writes into a set, and so all it ever removes from one.
bool written_by_a_set(const std::string& name) {
    for (const char* map : map_file_names) {
        const std::string file = map;
        if (name == file || name == file + temporary_suffix || name == file + backup_suffix) return true;
    }
    return name == save_journal_name || name == recovery_set_marker || name == recovery_set_lock;
}

// A name in a directory that is a real directory, not a link to one.
bool is_real_directory(int dir_fd, const char* name) {
    struct stat status;
    return ::fstatat(dir_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

bool is_regular(int dir_fd, const char* name) {
    struct stat status;
    return ::fstatat(dir_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

// The recovery folder opened without following a link, or -1.
int open_root() { return file_calls.open(recovery_root, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0); }

int open_set(int root_fd, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return -1;
    return ::openat(root_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether a running editor holds the set: its lock file is locked by another open of it.
bool held_by_an_editor(int set_fd) {
    const int fd = ::openat(set_fd, recovery_set_lock, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// A set directory: whether it holds a map1.txt, and whether a running editor holds it.
struct SetDirectory {
    std::string name;
    bool complete = false;
    bool held = false;
};

// Every set directory, newest first.
std::vector<SetDirectory> set_directories() {
    std::vector<SetDirectory> sets;
    const int root_fd = open_root();
    if (root_fd < 0) return sets;
    const int listing = ::dup(root_fd);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir && listing >= 0) ::close(listing);
    while (dir) {
        const dirent* entry = ::readdir(dir);
        if (!entry) break;
        SetDirectory set;
        set.name = entry->d_name;
        if (set.name == "." || set.name == ".." || !is_real_directory(root_fd, set.name.c_str())) continue;
        // A set whose save was cut short after its journal was written is
        // complete too: reading it finishes the save.
        const std::string path = recovery_set_dir(set.name);
        const int set_fd = open_set(root_fd, set.name);
        if (set_fd >= 0) {
            set.complete = is_regular(set_fd, map_file_names[0]) || interrupted_save_pending(path.c_str());
            set.held = held_by_an_editor(set_fd);
            ::close(set_fd);
        }
        sets.push_back(set);
    }
    if (dir) ::closedir(dir);
    ::close(root_fd);
    std::sort(sets.begin(), sets.end(), [](const SetDirectory& a, const SetDirectory& b) { return a.name > b.name; });
    return sets;
}

bool write_marker(int set_fd, const std::string& dir) {
    if (is_regular(set_fd, recovery_set_marker)) return true;
    const std::string path = dir + "/" + recovery_set_marker;
    const int fd = file_calls.open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        note_file_error(errno);
        return false;
    }
    const bool written =
        file_calls.write(fd, marker_text, sizeof marker_text - 1) == static_cast<ssize_t>(sizeof marker_text - 1);
    if (!written) note_file_error(errno ? errno : EIO);
    return file_calls.close(fd) == 0 && written;
}

}  // namespace

std::string recovery_set_name(std::time_t start, long pid) {
    std::tm local{};
    localtime_r(&start, &local);
    char text[64];
    // Zero padding keeps every field at a fixed width, so hour 9 is written 09 and sorts before
    // 10.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%ld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, pid);
    return text;
}

std::string recovery_set_dir(const std::string& name) { return std::string(recovery_root) + "/" + name; }

std::string recovery_set_time_text(const std::string& name) {
    // Eight date digits, a dash and six time digits make 15; testing the size first keeps the
    // indexing below in range.
    if (name.size() < 15 || name[8] != '-') return name;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14})
        if (name[i] < '0' || name[i] > '9') return name;
    return name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + " " + name.substr(9, 2) + ":" +
           name.substr(11, 2) + ":" + name.substr(13, 2);
}

std::string recovery_root_problem() {
    struct stat status;
    if (::lstat(recovery_root, &status) != 0)
        return errno == ENOENT ? std::string() : std::string(recovery_root) + ": " + std::strerror(errno);
    if (S_ISLNK(status.st_mode)) return std::string(recovery_root) + " is a symbolic link, not a folder of its own";
    if (!S_ISDIR(status.st_mode)) return std::string(recovery_root) + " is not a folder";
    return {};
}

std::vector<std::string> list_recovery_sets() {
    std::vector<std::string> names;
    for (const SetDirectory& set : set_directories())
        if (set.complete && !set.held) names.push_back(set.name);
    return names;
}

bool recovery_set_present(const std::string& name) {
    const int root_fd = open_root();
    if (root_fd < 0) return false;
    const int set_fd = open_set(root_fd, name);
    ::close(root_fd);
    if (set_fd < 0) return false;
    const bool present =
        is_regular(set_fd, map_file_names[0]) || interrupted_save_pending(recovery_set_dir(name).c_str());
    ::close(set_fd);
    return present;
}

bool remove_recovery_set(const std::string& name, bool ours) {
    const int root_fd = open_root();
    if (root_fd < 0) return false;
    const int set_fd = open_set(root_fd, name);
    bool removed = false;
    if (set_fd >= 0 && is_regular(set_fd, recovery_set_marker) && (ours || !held_by_an_editor(set_fd))) {
        std::vector<std::string> names;
        const int listing = ::dup(set_fd);
        DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!dir && listing >= 0) ::close(listing);
        while (dir) {
            const dirent* entry = ::readdir(dir);
            if (!entry) break;
            names.push_back(entry->d_name);
        }
        if (dir) ::closedir(dir);
        // The marker and the lock go last: a removal cut short leaves a set that is still known as the program's.
        std::stable_partition(names.begin(), names.end(),
                              [](const std::string& n) { return n != recovery_set_marker && n != recovery_set_lock; });
        for (const std::string& file : names) {
            if (!written_by_a_set(file)) continue;  // not the program's: it stays, and so does the set
            struct stat status;
            if (::fstatat(set_fd, file.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(status.st_mode)) continue;
            file_calls.unlinkat(set_fd, file.c_str(), 0);  // a link goes itself, never what it names
        }
        removed = file_calls.unlinkat(root_fd, name.c_str(), AT_REMOVEDIR) == 0;
    }
    if (set_fd >= 0) ::close(set_fd);
    ::close(root_fd);
    return removed;
}

void keep_newest_recovery_sets(std::size_t count) {
    std::size_t kept = 0;
    for (const SetDirectory& set : set_directories()) {
        if (set.held) continue;  // a running editor's: neither counted nor removed
        if (set.complete && kept < count) {
            ++kept;
            continue;
        }
        if (kept >= count) remove_recovery_set(set.name);
    }
}

int hold_recovery_set(const std::string& name) {
    const std::string problem = recovery_root_problem();
    if (!problem.empty()) {
        note_file_problem(problem);
        return -1;
    }
    if (file_calls.mkdir(recovery_root, 0755) != 0 && errno != EEXIST) {
        note_file_error(errno);
        return -1;
    }
    const int root_fd = open_root();
    if (root_fd < 0) {
        note_file_problem(recovery_root_problem().empty() ? std::string(recovery_root) + " cannot be opened"
                                                          : recovery_root_problem());
        return -1;
    }
    const std::string dir = recovery_set_dir(name);
    if (file_calls.mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        note_file_error(errno);
        ::close(root_fd);
        return -1;
    }
    const int set_fd = open_set(root_fd, name);
    ::close(root_fd);
    if (set_fd < 0) {
        note_file_problem(dir + " is not a folder");
        return -1;
    }
    // The lock first, then the marker: a set is marked only once it is held.
    const std::string lock_path = dir + "/" + recovery_set_lock;
    const int lock_fd = file_calls.open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lock_fd < 0) note_file_error(errno);
    bool held = lock_fd >= 0 && ::flock(lock_fd, LOCK_EX | LOCK_NB) == 0;
    if (lock_fd >= 0 && !held) note_file_problem(dir + " is held by another running editor");
    held = held && write_marker(set_fd, dir);
    ::close(set_fd);
    if (!held) {
        if (lock_fd >= 0) ::close(lock_fd);
        return -1;
    }
    return lock_fd;
}

bool save_recovery_set(const std::string& name, const std::string& tileset_name, const MapSize& size,
                       const LayerGrid* const grids[3], bool sync) {
    const std::string problem = recovery_root_problem();
    if (!problem.empty()) {
        note_file_problem(problem);
        return false;
    }
    struct stat status;
    const std::string dir = recovery_set_dir(name);
    const std::string marker = dir + "/" + recovery_set_marker;
    if (::lstat(marker.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        // Made and marked here when no editor did (a set written apart from a run).
        const int lock = hold_recovery_set(name);
        if (lock < 0) return false;
        ::close(lock);
    }
    return save_map_set(tileset_name, size, grids, sync, dir);
}

bool save_recovery_set(const std::string& name, const MapDocument& map, bool sync) {
    const LayerGrid* const grids[3] = {&map.layers[0], &map.layers[1], &map.layers[2]};
    return map_region_addressable(map.size) && save_recovery_set(name, map.tileset_name, map.size, grids, sync);
}
