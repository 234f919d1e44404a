// The area tools over one page of a layer grid: the cells of a rectangle
// between two cells and the region a flood fill reaches, both given as runs of
// neighbouring cells, so that a caller can record them before it writes them.
#pragma once

#include "model/grid.h"

#include <cstdint>
#include <vector>

// Cells first .. first + count - 1 of a layer grid, all in one map row.
struct CellRun {
    int first = 0;
    int count = 0;
    bool operator==(const CellRun&) const = default;
};

// The map's cells on one page: rows 0 .. rows - 1, and in each row the columns
// from 0 that map_row_cells(row, cols) allows.
struct PageArea {
    int page = 1;
    int rows = 0;
    int cols = 0;
};

// Whether (row, column) is a cell of the map on the area's page.
bool area_has_cell(const PageArea& area, int row, int column);

// (row, column) moved to the nearest cell of the map: what a pointer anywhere
// on or off the map stands for. The area must hold at least one cell.
void clamp_to_area(const PageArea& area, int& row, int& column);

// The rectangle with corners (row0, column0) and (row1, column1), in any
// order, cut to the map: one run per map row it crosses, top row first.
std::vector<CellRun> rectangle_runs(const PageArea& area, int row0, int column0, int row1, int column1);

// What a flood fill with `value` from (row, column) writes: the cells that hold
// the same value as that cell (every value below 0 counting as one, empty)
// and are joined to it through their four sides inside the map, in no set
// order. Nothing when the cell is not in the map or already holds a value of
// that kind, since the fill would then change nothing. Scans row spans with an
// explicit stack; its memory grows with the map's cells, never with the depth
// of the region.
std::vector<CellRun> flood_fill_runs(const LayerGrid& grid, const PageArea& area, int row, int column,
                                     std::int32_t value);
// The same into `runs`, whose room is kept for the next fill.
void flood_fill_runs(const LayerGrid& grid, const PageArea& area, int row, int column, std::int32_t value,
                     std::vector<CellRun>& runs);

// Writes `value` into every cell of the runs.
void fill_runs(LayerGrid& grid, const std::vector<CellRun>& runs, std::int32_t value);
// How many cells of the runs hold something other than `value`.
std::int64_t cells_differing(const LayerGrid& grid, const std::vector<CellRun>& runs, std::int32_t value);
