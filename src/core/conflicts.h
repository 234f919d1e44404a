// The cells a merge left in conflict, as the editor knows them: read from the
// set's ".tarvilo-conflicts" when the map set is loaded (not at start, where
// the editor holds a new map they do not belong to) and only while the files
// are still as the merge (or the editor's last Save) wrote them; outlined by
// the map view, visited one by one with N, settled with Ctrl+1, 2, 3 (base,
// ours, theirs), and written back by Save with those still open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ConflictCell {
    int layer = 0, page = 0, row = 0, column = 0;
    std::int32_t base = -1, ours = -1, theirs = -1;
    // The step of the undo history that took a side for the cell (0: none);
    // the cell is settled while that step is applied.
    std::uint64_t taken_by = 0;
    bool taken = false;
};

// The cells listed for map1.txt to map3.txt, in the list's order. Entries of
// other files, of another layer than their file's, or of no page are passed over;
// those outside the map's current size are kept but neither outlined nor visited.
extern std::vector<ConflictCell> conflict_cells;

// What the last reading of the list has to tell the user, once, in a box:
// whole-file conflicts with what to do, and lists found stale and removed.
// Emptied when the box is closed.
extern std::vector<std::string> conflict_notices;

// Reads the list of the working directory; none when it is missing. The lines
// of a file that changed since the list was written for it (a merge aborted,
// a checkout, an edit elsewhere) are removed from it, and said once in
// conflict_notices (and on stderr), as are whole-file conflicts.
void read_conflict_cells();
// After a successful Save: the list is written again with the cells still
// open, each file's record made anew from the saved file; whole-file conflicts
// are settled (ours kept), as are cells taken or painted to another tile than
// ours. None left: the list file goes.
void write_conflicts_after_save();
// Whether the cell lies in the map of map_rows x map_cols cells.
bool conflict_in_map(const ConflictCell& cell);
// Whether the cell is still in conflict: no side taken and in the map.
bool conflict_open(const ConflictCell& cell);
// The next open conflict after the last one visited, from the first again
// after the last; false when there is none.
bool next_conflict_cell(ConflictCell& cell);
// The open conflicts, and the place among them (1..) of the one N went to
// last, 0 when it is settled or none was visited.
int open_conflict_count();
int current_conflict_place();
// The cell N went to last while it is open; null otherwise.
const ConflictCell* current_conflict();
// Takes base (1), ours (2) or theirs (3) for the current conflict, as one step
// of the undo history; false when there is no current conflict.
bool take_conflict_side(int side);
// Undo or redo of a step: a cell whose side that step took is open again, or settled again.
void conflict_step_undone(std::uint64_t serial);
void conflict_step_redone(std::uint64_t serial);
