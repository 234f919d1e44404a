// Recovery sets on disk: naming them by the run's start, listing, pruning and
// removing them, and writing and reading a map set inside one.
#include "model/recovery_set.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

// Each set is one directory below this root, and the disk itself is the only record of which sets
// exist. The name does double duty: it starts with a fixed-width time, so plain string order is
// time order, and listing and pruning both take that order from one shared scan. The path is
// relative, so sets are looked up from the working directory.
const char* const recovery_root = ".tarvilo-recovery";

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

// Every set directory, newest first, with whether it holds a map1.txt.
static std::vector<std::pair<std::string, bool>> set_directories() {
    std::vector<std::pair<std::string, bool>> sets;
    std::error_code error;
    // When the root is missing the iterator starts at its end, so the result is empty.
    for (const fs::directory_entry& entry : fs::directory_iterator(recovery_root, error)) {
        if (!entry.is_directory(error)) continue;
        // A set whose save was cut short after its journal was written is
        // complete too: reading it finishes the save.
        const bool complete =
            fs::exists(entry.path() / map_file_names[0], error) || interrupted_save_pending(entry.path().c_str());
        sets.emplace_back(entry.path().filename().string(), complete);
    }
    // Names with the same second compare by process number as text, so -99 comes ahead of -100.
    std::sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return sets;
}

std::vector<std::string> list_recovery_sets() {
    std::vector<std::string> names;
    for (const auto& [name, complete] : set_directories())
        if (complete) names.push_back(name);
    return names;
}

void remove_recovery_set(const std::string& name) {
    std::error_code error;
    fs::remove_all(recovery_set_dir(name), error);
}

void keep_newest_recovery_sets(std::size_t count) {
    std::size_t kept = 0;
    for (const auto& [name, complete] : set_directories()) {
        if (complete && kept < count) {
            ++kept;
            continue;
        }
        // With count 1 and, newest first, incomplete A, complete B, incomplete C: A stays because
        // kept is still 0, B is kept, C is removed. A count of 0 removes all.
        if (kept >= count) remove_recovery_set(name);
    }
}

bool save_recovery_set(const std::string& name, const std::string& tileset_name, const MapSize& size,
                       const LayerGrid* const grids[3], bool sync) {
    std::error_code error;
    // An existing directory gives no error, though the call returns false, so the error code is
    // what gets tested.
    fs::create_directories(recovery_set_dir(name), error);
    return !error && save_map_set(tileset_name, size, grids, sync, recovery_set_dir(name));
}

bool save_recovery_set(const std::string& name, const MapDocument& map, bool sync) {
    const LayerGrid* const grids[3] = {&map.layers[0], &map.layers[1], &map.layers[2]};
    return map_region_addressable(map.size) && save_recovery_set(name, map.tileset_name, map.size, grids, sync);
}
