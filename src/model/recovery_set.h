// Recovery sets: the map set of a run with unsaved work, kept under
// .tarvilo-recovery/<start time>-<process>/ in the usual three-file format,
// apart from the user's own map files. Plain file code, no display.
#pragma once

#include "model/map_document.h"
#include "model/map_set.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

extern const char* const recovery_root;  // ".tarvilo-recovery"

// The set name of a run started at `start` (local time) by process `pid`:
// "YYYYMMDD-HHMMSS-pid", so that names sort in the order the runs started.
std::string recovery_set_name(std::time_t start, long pid);
std::string recovery_set_dir(const std::string& name);
// "YYYY-MM-DD HH:MM:SS" from a set name; the name itself when it has no such start.
std::string recovery_set_time_text(const std::string& name);

// The sets holding a map1.txt or the journal of a save that will make one, newest first.
std::vector<std::string> list_recovery_sets();
void remove_recovery_set(const std::string& name);
// Removes all but the newest `count` sets, and any set directory without a map1.txt
// that is older than them.
void keep_newest_recovery_sets(std::size_t count);

// save_map_set into the set `name` (its directory made when missing), with the
// same writing through temporaries and a journal.
bool save_recovery_set(const std::string& name, const std::string& tileset_name, const MapSize& size,
                       const LayerGrid* const grids[3], bool sync);
// The same for a whole document; false also when its pages do not all lie inside the grids.
bool save_recovery_set(const std::string& name, const MapDocument& map, bool sync);
