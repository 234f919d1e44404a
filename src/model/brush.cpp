// Blocks of tiles as brushes: made from the palette's tiles or the map's
// cells, and painted as a pattern over runs of cells.
#include "model/brush.h"

#include <algorithm>

Brush brush_of_tiles(IndexSpan rows, IndexSpan columns, int tileset_cols) {
    Brush brush{columns.last - columns.first + 1, rows.last - rows.first + 1, {}};
    if (!brush.block()) return {};
    for (int r = rows.first; r <= rows.last; ++r)
        for (int c = columns.first; c <= columns.last; ++c) brush.cells.push_back(r * tileset_cols + c);
    return brush;
}

Brush brush_of_cells(const LayerGrid& grid, const PageArea& area, int row0, int column0, int row1, int column1) {
    clamp_to_area(area, row0, column0);
    clamp_to_area(area, row1, column1);
    const int top = std::min(row0, row1), left = std::min(column0, column1);
    Brush brush{std::max(column0, column1) - left + 1, std::max(row0, row1) - top + 1, {}};
    for (int r = top; r < top + brush.height; ++r)
        for (int c = left; c < left + brush.width; ++c)
            brush.cells.push_back(area_has_cell(area, r, c) ? get_cell(grid, cell_index(area.page, r, c)) : -1);
    return brush;
}

std::int32_t first_tile(const Brush& brush) {
    for (std::int32_t cell : brush.cells)
        if (cell >= 0) return cell;
    return -1;
}

namespace {

// Row and column of a cell of the area's page from its index (the inverse of
// cell_index for that map: rows from 200 on only exist on maps taller than that).
void row_and_column(const PageArea& area, int index, int& row, int& column) {
    const int offset = index - cell_index(area.page, 0, 0);
    row = offset / grid_cols;
    column = offset % grid_cols;
    if (area.rows > grid_rows) {
        row += column / tall_map_cols * grid_rows;
        column %= tall_map_cols;
    }
}

}  // namespace

std::int64_t paint_pattern(LayerGrid& grid, const PageArea& area, const std::vector<CellRun>& runs, const Brush& brush,
                           int row0, int column0, const std::function<void(const CellRun&)>& before_write) {
    if (brush.width <= 0 || brush.height <= 0 ||
        brush.cells.size() != static_cast<std::size_t>(brush.width) * brush.height)
        return 0;
    std::uint32_t* cells = grid.stored();
    std::int64_t changed = 0;
    for (const CellRun& run : runs) {
        int row, column;
        row_and_column(area, run.first, row, column);
        // The brush row over this map row, and the brush column of the run's first cell.
        const std::int32_t* line =
            brush.cells.data() + static_cast<std::size_t>(floor_mod(row - row0, brush.height)) * brush.width;
        const int start = floor_mod(column - column0, brush.width);
        std::int64_t run_changes = 0;
        for (int i = 0, b = start; i < run.count; ++i, b = b + 1 == brush.width ? 0 : b + 1)
            run_changes += line[b] >= 0 && cells[run.first + i] != stored_cell(line[b]);
        if (run_changes == 0) continue;
        if (before_write) before_write(run);
        for (int i = 0, b = start; i < run.count; ++i, b = b + 1 == brush.width ? 0 : b + 1)
            if (line[b] >= 0) cells[run.first + i] = stored_cell(line[b]);
        mark_cells_written(grid, run.first, run.count);
        changed += run_changes;
    }
    return changed;
}
