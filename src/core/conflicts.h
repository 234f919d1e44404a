// The cells a merge left in conflict, as the editor knows them: read from the
// set's ".tarvilo-conflicts" when the map set is loaded (not at start, where
// the editor holds a new map they do not belong to), outlined by the map view,
// visited one by one with N, and gone once a Save has put the settled map in place.
#pragma once

#include <vector>

struct ConflictCell {
    int layer = 0, page = 0, row = 0, column = 0;
};

// The cells listed for map1.txt to map3.txt, in the list's order. Entries of
// other files, of another layer than their file's, or of no page are passed over;
// those outside the map's current size are kept but neither outlined nor visited.
extern std::vector<ConflictCell> conflict_cells;

// Reads the list of the working directory; none when it is missing.
void read_conflict_cells();
// After a successful Save: the list file is removed and the cells forgotten.
void drop_conflict_cells();
// Whether the cell lies in the map of map_rows x map_cols cells.
bool conflict_in_map(const ConflictCell& cell);
// The next conflict inside the map after the last one visited, from the first
// again after the last; false when there is none.
bool next_conflict_cell(ConflictCell& cell);
