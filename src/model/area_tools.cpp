// The rectangle and flood-fill regions of one page, as runs of cells. A map row
// is one stretch of the grid whatever the map's height (rows from 200 on keep
// their columns side by side too), so a span of a row is always one run.
#include "model/area_tools.h"

#include <algorithm>

namespace {

// The map's rows on the page, 0 when the page is not in the grid.
int area_rows(const PageArea& area) {
    if (area.page < 0 || area.page >= grid_pages) return 0;
    return std::clamp(area.rows, 0, max_map_rows);
}

int row_cells(const PageArea& area, int row) { return map_row_cells(row, area.cols); }

// Every cell below 0 is empty, and all empty cells are alike. Tested on the
// cells as stored: a tile by its stored form, emptiness by the value.
struct Kind {
    std::uint32_t stored;
    bool empty;
    bool operator()(std::uint32_t cell) const { return empty ? cell_value(cell) < 0 : cell == stored; }
};

Kind kind_of(std::int32_t value) { return {stored_cell(value), value < 0}; }

// One mark per map cell, rows one after another at their own widths, so a
// tall map's marks take no more room than its cells. The storage is the
// caller's, kept from fill to fill: a large region then needs no fresh pages.
class Marks {
public:
    Marks(std::vector<std::uint8_t>& storage, const PageArea& area, int rows)
        : wide_(row_cells(area, 0)), tall_(row_cells(area, grid_rows)), marks_(storage) {
        const int wide_rows = std::min(rows, grid_rows);
        marks_.assign(static_cast<std::size_t>(wide_rows) * wide_ + static_cast<std::size_t>(rows - wide_rows) * tall_,
                      0);
    }
    std::uint8_t* row(int r) {
        if (r < grid_rows) return marks_.data() + static_cast<std::size_t>(r) * wide_;
        return marks_.data() + static_cast<std::size_t>(grid_rows) * wide_ +
               static_cast<std::size_t>(r - grid_rows) * tall_;
    }

private:
    int wide_;  // cells of the rows below 200
    int tall_;  // cells of the rows from 200 on
    std::vector<std::uint8_t>& marks_;
};

struct Seed {
    int row;
    int column;
};

// What a flood fill works in, kept between fills; at most one byte per cell of
// a page for the marks and two seeds per cell for the stack.
struct FloodScratch {
    std::vector<std::uint8_t> marks;
    std::vector<Seed> seeds;
};

FloodScratch& flood_scratch() {
    thread_local FloodScratch scratch;
    return scratch;
}

}  // namespace

bool area_has_cell(const PageArea& area, int row, int column) {
    return row >= 0 && row < area_rows(area) && column >= 0 && column < row_cells(area, row);
}

void clamp_to_area(const PageArea& area, int& row, int& column) {
    row = std::clamp(row, 0, std::max(area_rows(area) - 1, 0));
    column = std::clamp(column, 0, std::max(row_cells(area, row) - 1, 0));
}

std::vector<CellRun> rectangle_runs(const PageArea& area, int row0, int column0, int row1, int column1) {
    std::vector<CellRun> runs;
    const int top = std::max(std::min(row0, row1), 0);
    const int bottom = std::min(std::max(row0, row1), area_rows(area) - 1);
    const int left = std::max(std::min(column0, column1), 0);
    const int right = std::max(column0, column1);
    for (int row = top; row <= bottom; ++row) {
        const int last = std::min(right, row_cells(area, row) - 1);
        if (last >= left) runs.push_back({cell_index(area.page, row, left), last - left + 1});
    }
    return runs;
}

std::vector<CellRun> flood_fill_runs(const LayerGrid& grid, const PageArea& area, int row, int column,
                                     std::int32_t value) {
    std::vector<CellRun> runs;
    flood_fill_runs(grid, area, row, column, value, runs);
    return runs;
}

void flood_fill_runs(const LayerGrid& grid, const PageArea& area, int row, int column, std::int32_t value,
                     std::vector<CellRun>& runs) {
    runs.clear();
    if (!area_has_cell(area, row, column)) return;
    const std::uint32_t* cells = grid.stored();
    const Kind kind = kind_of(get_cell(grid, cell_index(area.page, row, column)));
    if (kind(stored_cell(value))) return;

    const int rows = area_rows(area);
    FloodScratch& scratch = flood_scratch();
    Marks marks(scratch.marks, area, rows);
    std::vector<Seed>& seeds = scratch.seeds;
    seeds.clear();
    seeds.push_back({row, column});
    while (!seeds.empty()) {
        const Seed seed = seeds.back();
        seeds.pop_back();
        const std::uint32_t* line = cells + cell_index(area.page, seed.row, 0);
        std::uint8_t* marked = marks.row(seed.row);
        if (marked[seed.column] || !kind(line[seed.column])) continue;

        // The whole span of the row through the seed; no cell of it is marked,
        // since a marked span always reaches as far as its kind does.
        const int width = row_cells(area, seed.row);
        int left = seed.column;
        while (left > 0 && kind(line[left - 1])) --left;
        int right = seed.column;
        while (right + 1 < width && kind(line[right + 1])) ++right;
        std::fill(marked + left, marked + right + 1, std::uint8_t{1});
        runs.push_back({cell_index(area.page, seed.row, left), right - left + 1});

        // One seed for each stretch of unmarked cells of the kind in the rows
        // above and below, within the span's columns.
        for (int next : {seed.row - 1, seed.row + 1}) {
            if (next < 0 || next >= rows) continue;
            const std::uint32_t* next_line = cells + cell_index(area.page, next, 0);
            const std::uint8_t* next_marked = marks.row(next);
            const int last = std::min(right, row_cells(area, next) - 1);
            for (int c = left; c <= last; ++c) {
                if (next_marked[c] || !kind(next_line[c])) continue;
                seeds.push_back({next, c});
                while (c + 1 <= last && !next_marked[c + 1] && kind(next_line[c + 1])) ++c;
            }
        }
    }
}

void fill_runs(LayerGrid& grid, const std::vector<CellRun>& runs, std::int32_t value) {
    for (const CellRun& run : runs) fill_cells(grid, run.first, run.count, value);
}

std::int64_t cells_differing(const LayerGrid& grid, const std::vector<CellRun>& runs, std::int32_t value) {
    const std::uint32_t* cells = grid.stored();
    const std::uint32_t stored = stored_cell(value);
    std::int64_t count = 0;
    for (const CellRun& run : runs)
        count += std::count_if(cells + run.first, cells + run.first + run.count,
                               [stored](std::uint32_t cell) { return cell != stored; });
    return count;
}
