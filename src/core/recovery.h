// The run's recovery set: the map written under .tarvilo-recovery/ when the
// program ends with unsaved work, and every minute while work is unsaved (in a
// child process that writes a copy-on-write image of the grids, so the editor
// never waits for it). Earlier runs' sets are offered on the menu.
#pragma once

#include <string>
#include <vector>

// Names this run's set after its start; call once before the first frame.
void start_recovery();
// The name of the set this run writes.
const std::string& current_recovery_set();
// Makes a restored earlier set the one this run writes (and a Save removes).
void adopt_recovery_set(const std::string& name);
// Earlier runs' complete sets, newest first (this run's own is not among them).
std::vector<std::string> earlier_recovery_sets();

// Writes this run's set now if the map is unsaved and the set does not hold it
// already (or has vanished), after any autosave still running; keeps the
// newest five sets. True when nothing needed writing or it was written; false
// with the cause noted (model/file_failure.h).
bool write_recovery_if_unsaved();
// After a Save: this run's set is no longer needed, and what autosave said is over.
void drop_recovery_set();
// Why the last autosave failed or gave way (shown over the map view until an
// autosave or a Save succeeds), or "" when it did not; and a number that
// changes whenever that text does.
const std::string& autosave_problem();
int autosave_problem_version();
// Called every editor frame: starts an autosave a minute after the first change
// since the last one while the map is unsaved, and takes up a finished one.
void run_autosave();
// Waits until an autosave that is running has finished.
void wait_for_autosave();
// Seconds between autosaves: 60, or TARVILO_AUTOSAVE_SECONDS from the
// environment when that is a number of at least 1, read by start_recovery.
extern double autosave_interval;
// The process of the autosave under way, or -1.
int autosave_process();
