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

// A grid records which blocks of its cells were written since they were last
// emptied: one bit per block of 1024 cells (4 kB, a memory page on most
// systems), a few kB per grid. A block not marked holds only empty cells, so
// that clears and the undo history need neither read nor empty it.
constexpr int written_block_cells = 1024;
constexpr int written_blocks = (grid_cells + written_block_cells - 1) / written_block_cells;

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

    // The cells as stored (stored_cell of each value), for the model's own bulk
    // code (the map files, the undo history). Code that writes through it marks
    // what it wrote with mark_cells_written, or a clear may leave it behind.
    std::uint32_t* stored() { return cells_; }
    const std::uint32_t* stored() const { return cells_; }

    // Whether block `block` (cells block x written_block_cells onwards) was
    // written since it was last emptied whole.
    bool block_written(int block) const { return (written_[block >> 6] >> (block & 63)) & 1u; }
    void mark_block_written(int block) { written_[block >> 6] |= std::uint64_t{1} << (block & 63); }
    void forget_block(int block) { written_[block >> 6] &= ~(std::uint64_t{1} << (block & 63)); }

private:
    std::uint32_t* cells_;
    std::uint64_t written_[(written_blocks + 63) / 64] = {};
};

// Marks cells first .. first + count - 1 as written (their blocks, that is).
void mark_cells_written(LayerGrid& grid, int first, int count);
// Whether any block holding a cell of first .. first + count - 1 is marked written.
bool cells_written(const LayerGrid& grid, int first, int count);
// From `first` up to `end`: where the run of cells whose blocks share the
// state of first's block ends (at most `end`), and that state in `written`.
int written_run_end(const LayerGrid& grid, int first, int end, bool& written);

inline std::int32_t get_cell(const LayerGrid& grid, int index) { return cell_value(grid.stored()[index]); }
inline void set_cell(LayerGrid& grid, int index, std::int32_t value) {
    grid.mark_block_written(index / written_block_cells);
    grid.stored()[index] = stored_cell(value);
}
// Asks the system to back the grid with huge pages (2 MB) where it can: for a
// grid that a short-lived process fills whole, as the command line does when it
// reads or builds a map set, this saves a page fault for every 4 kB written.
// The editor keeps small pages (see LayerGrid): there a huge page would commit
// 2 MB for the first cell written in it. The cells are not changed.
void use_huge_pages(LayerGrid& grid);
// The same for cells first .. first + count - 1 alone: a load of a map that
// fills its page slots writes every memory page of them anyway.
void use_huge_pages(LayerGrid& grid, int first, int count);
// Sets cells first .. first + count - 1 to value and marks them written.
// Emptying (value -1) reads and writes only blocks marked written: whole blocks
// are handed back to the system (memory pages that read as 0 again) and lose
// their mark; the cells of a block only partly in the range are emptied in place.
void fill_cells(LayerGrid& grid, int first, int count, std::int32_t value);
