// Recovery sets: the map set of a run with unsaved work, kept under
// .tarvilo-recovery/<start time>-<process>/ in the usual three-file format,
// apart from the user's own map files. Each set carries a marker that says the
// program made it and a lock its editor holds while it runs: only marked sets
// that no running editor holds are ever removed, and removal never follows a
// link nor leaves the folder. Plain file code, no display.
#pragma once

#include "model/map_document.h"
#include "model/map_set.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

extern const char* const recovery_root;        // ".tarvilo-recovery"
extern const char* const recovery_set_marker;  // in each set: the program made this folder
extern const char* const recovery_set_lock;    // in each set: locked by the editor whose set it is

// The set name of a run started at `start` (local time) by process `pid`:
// "YYYYMMDD-HHMMSS-pid", so that names sort in the order the runs started.
std::string recovery_set_name(std::time_t start, long pid);
std::string recovery_set_dir(const std::string& name);
// "YYYY-MM-DD HH:MM:SS" from a set name; the name itself when it has no such start.
std::string recovery_set_time_text(const std::string& name);

// Why .tarvilo-recovery cannot hold sets (a link, a plain file, ...), or ""
// when it can or is not there yet.
std::string recovery_root_problem();

// The sets holding a map1.txt or the journal of a save that will make one,
// newest first; a set a running editor holds is not among them (it is not kept work yet).
std::vector<std::string> list_recovery_sets();
// Whether the set still holds its map (map1.txt, or a journal that makes one).
bool recovery_set_present(const std::string& name);
// Removes a set the program made: only its own files, relative to the folder
// and never through a link. A set another editor holds is kept, unless `ours`
// says the caller holds it. False when the set (or part of it) stays.
bool remove_recovery_set(const std::string& name, bool ours = false);
// Removes all but the newest `count` sets, and any set directory without a map1.txt
// that is older than them; a set held by a running editor is neither counted nor removed.
void keep_newest_recovery_sets(std::size_t count);

// Makes the folder of the set `name` when missing, with its marker, and locks
// it for this process: the descriptor to keep open while the set is this
// run's (the lock ends with it, or with the process), or -1 with the cause
// noted (model/file_failure.h).
int hold_recovery_set(const std::string& name);

// save_map_set into the set `name` (its directory made when missing), with the
// same writing through temporaries and a journal.
bool save_recovery_set(const std::string& name, const std::string& tileset_name, const MapSize& size,
                       const LayerGrid* const grids[3], bool sync);
// The same for a whole document; false also when its pages do not all lie inside the grids.
bool save_recovery_set(const std::string& name, const MapDocument& map, bool sync);
