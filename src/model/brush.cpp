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
    const int width = brush.width;
    if (width <= 0 || brush.height <= 0 || brush.cells.size() != static_cast<std::size_t>(width) * brush.height)
        return 0;
    // The brush as stored cells; a hole is stored 0, which no tile is.
    thread_local std::vector<std::uint32_t> stored, line;
    stored.resize(brush.cells.size());
    bool holes = false;
    for (std::size_t i = 0; i < brush.cells.size(); ++i) {
        holes |= brush.cells[i] < 0;
        stored[i] = brush.cells[i] < 0 ? 0u : stored_cell(brush.cells[i]);
    }
    std::uint32_t* cells = grid.stored();
    std::int64_t changed = 0;
    int last_row = 0, last_column = 0, brush_line = 0, start = 0;
    bool first_run = true;
    for (const CellRun& run : runs) {
        int row, column;
        row_and_column(area, run.first, row, column);
        // The brush row over this map row and the brush column of the run's
        // first cell; runs of a rectangle follow each other row by row, which
        // needs no division.
        if (!first_run && row == last_row + 1) {
            brush_line = brush_line + 1 == brush.height ? 0 : brush_line + 1;
        } else if (first_run || row != last_row) {
            brush_line = floor_mod(row - row0, brush.height);
        }
        if (first_run || column != last_column) start = floor_mod(column - column0, width);
        first_run = false;
        last_row = row;
        last_column = column;
        const std::uint32_t* brush_row = stored.data() + static_cast<std::size_t>(brush_line) * width;
        // The run's values: within one period of the brush row they are that
        // row itself; otherwise one period is copied and then doubled.
        const std::uint32_t* values = brush_row + start;
        if (run.count > width - start) {
            line.resize(static_cast<std::size_t>(run.count));
            const int first_period = std::min(width, run.count);
            const int head = width - start;
            std::copy_n(brush_row + start, head, line.data());
            std::copy_n(brush_row, first_period - head, line.data() + head);
            for (int done = first_period; done < run.count;) {
                const int copy = std::min(done, run.count - done);
                std::copy_n(line.data(), copy, line.data() + done);
                done += copy;
            }
            values = line.data();
        }
        std::uint32_t* target = cells + run.first;
        std::int64_t run_changes = 0;
        if (holes) {
            for (int i = 0; i < run.count; ++i) run_changes += values[i] != 0 && target[i] != values[i];
        } else {
            for (int i = 0; i < run.count; ++i) run_changes += target[i] != values[i];
        }
        if (run_changes == 0) continue;
        if (before_write) before_write(run);
        if (holes) {
            for (int i = 0; i < run.count; ++i)
                if (values[i] != 0) target[i] = values[i];
        } else {
            std::copy_n(values, run.count, target);
        }
        mark_cells_written(grid, run.first, run.count);
        changed += run_changes;
    }
    return changed;
}
