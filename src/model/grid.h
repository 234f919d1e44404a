// The layer grids and their geometry: 100 page slots of 200 rows by 1000
// cells, where a cell is a tile number (0 or more) or -1 for empty. How the
// cells are stored is this file's business; everything else reads and writes
// them through get_cell, set_cell and fill_cells (or grid[index]).
#pragma once

#include <cstdint>

// Grid geometry: 100 page slots (page 0 unused), 200 rows of 1000 cells each.
constexpr int grid_pages = 100;
constexpr int grid_rows = 200;
constexpr int grid_cols = 1000;
constexpr int page_cells = grid_rows * grid_cols;    // 200000
constexpr int grid_cells = grid_pages * page_cells;  // 20000000
constexpr int max_page = 99;
constexpr int max_map_rows = 1000;
constexpr int max_map_cols = 1000;
constexpr int tall_map_cols = 200;  // maps of more than 200 rows have at most this many columns

// Where cell (page, row, column) lives in a layer grid. Maps of up to 200 rows use
// page x 200000 + row x 1000 + column. Rows from 200 on (possible only while the map
// has at most 200 columns) are stored in the unused columns 200..999 of the page's
// first 200 rows: row r goes to slot row r mod 200, at column (r div 200) x 200 + c.
constexpr int cell_index(int page, int row, int column) {
    return page * page_cells + (row % grid_rows) * grid_cols + (row / grid_rows) * tall_map_cols + column;
}

// Whether (row, column) has a slot of its own in a page: the whole 200 x 1000 page,
// and rows 200..999 of the first 200 columns.
constexpr bool cell_addressable(int row, int column) {
    if (row < 0 || column < 0) return false;
    if (row < grid_rows) return column < grid_cols;
    return row < max_map_rows && column < tall_map_cols;
}

// How many cells of map row `row` (from column 0) of a map `cols` wide have a
// slot of their own: a map can only be more than 200 rows tall while it is at
// most 200 columns wide, and even a map size that broke that rule must not
// write into other rows or past the grid.
constexpr int map_row_cells(int row, int cols) {
    if (row < 0) return 0;
    if (row < grid_rows) return cols < grid_cols ? cols : grid_cols;
    if (row < max_map_rows) return cols < tall_map_cols ? cols : tall_map_cols;
    return 0;
}

// A cell is kept as its value plus 1, modulo 2^32, so that 0 stands for empty
// (-1) and every int value survives the round trip.
constexpr std::uint32_t stored_cell(std::int32_t value) { return static_cast<std::uint32_t>(value) + 1u; }
constexpr std::int32_t cell_value(std::uint32_t stored) { return static_cast<std::int32_t>(stored - 1u); }

// One layer: grid_cells cells, all empty when made. The cells live in memory
// that the system commits page by page as it is written; memory never written
// reads as 0, that is empty, so a grid costs only the pages its cells use.
class LayerGrid {
public:
    LayerGrid();
    ~LayerGrid();
    LayerGrid(const LayerGrid&) = delete;
    LayerGrid& operator=(const LayerGrid&) = delete;

    // What grid[index] gives: reads as the cell's value, assigns through set_cell.
    class Ref {
    public:
        Ref(LayerGrid& grid, int index) : grid_(grid), index_(index) {}
        operator std::int32_t() const;
        Ref& operator=(std::int32_t value);
        Ref& operator=(const Ref& other) { return *this = static_cast<std::int32_t>(other); }

    private:
        LayerGrid& grid_;
        int index_;
    };
    Ref operator[](int index) { return Ref(*this, index); }
    std::int32_t operator[](int index) const;

    // The cells as stored (stored_cell of each value), for the model's own bulk code (the map files).
    std::uint32_t* stored() { return cells_; }
    const std::uint32_t* stored() const { return cells_; }

private:
    std::uint32_t* cells_;
};

inline std::int32_t get_cell(const LayerGrid& grid, int index) { return cell_value(grid.stored()[index]); }
inline void set_cell(LayerGrid& grid, int index, std::int32_t value) { grid.stored()[index] = stored_cell(value); }
// Asks the system to back the grid with huge pages (2 MB) where it can: for a
// grid that a short-lived process fills whole, as the command line does when it
// reads or builds a map set, this saves a page fault for every 4 kB written.
// The editor keeps small pages (see LayerGrid): there a huge page would commit
// 2 MB for the first cell written in it. The cells are not changed.
void use_huge_pages(LayerGrid& grid);
// Sets cells first .. first + count - 1 to value. Emptying whole pages of memory
// hands them back to the system instead of writing them.
void fill_cells(LayerGrid& grid, int first, int count, std::int32_t value);
