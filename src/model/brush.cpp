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

StoredBrush stored_brush(const Brush& brush) {
    StoredBrush stored{brush.width, brush.height, {}, false};
    if (brush.width <= 0 || brush.height <= 0 ||
        brush.cells.size() != static_cast<std::size_t>(brush.width) * brush.height)
        return {};
    stored.cells.reserve(brush.cells.size());
    for (std::int32_t cell : brush.cells) {
        stored.holes |= cell < 0;
        stored.cells.push_back(cell < 0 ? 0u : stored_cell(cell));
    }
    return stored;
}

std::int64_t paint_pattern(LayerGrid& grid, const PageArea& area, const std::vector<CellRun>& runs, const Brush& brush,
                           int row0, int column0, const std::function<void(const CellRun&)>& before_write) {
    return paint_pattern(grid, area, runs, stored_brush(brush), row0, column0, before_write);
}

std::int64_t paint_pattern(LayerGrid& grid, const PageArea& area, const std::vector<CellRun>& runs,
                           const StoredBrush& brush, int row0, int column0,
                           const std::function<void(const CellRun&)>& before_write) {
    const int width = brush.width;
    if (width <= 0 || brush.height <= 0) return 0;
    // For runs longer than what is left of a brush row after their first
    // column: each brush row repeated to the longest run plus one period, made
    // once for all runs, so a run's values start `start` cells into its line.
    thread_local std::vector<std::uint32_t> lines;
    std::size_t line_length = 0;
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
        const std::uint32_t* values = brush.cells.data() + static_cast<std::size_t>(brush_line) * width + start;
        if (run.count > width - start) {
            if (line_length == 0) {
                int longest = 0;
                for (const CellRun& r : runs) longest = std::max(longest, r.count);
                line_length = static_cast<std::size_t>(longest) + width;
                lines.resize(line_length * brush.height);
                for (int h = 0; h < brush.height; ++h)
                    for (std::size_t i = 0; i < line_length; ++i)
                        lines[h * line_length + i] = brush.cells[static_cast<std::size_t>(h) * width + i % width];
            }
            values = lines.data() + brush_line * line_length + start;
        }
        // Up to the first cell that changes nothing is written; from there on
        // the cells are written and counted in one pass. The count is held
        // apart from the run, which the compiler cannot tell from the cells.
        std::uint32_t* const target = cells + run.first;
        const int count = run.count;
        int first_change = 0;
        if (brush.holes) {
            while (first_change < count && (values[first_change] == 0 || target[first_change] == values[first_change]))
                ++first_change;
        } else {
            while (first_change < count && target[first_change] == values[first_change]) ++first_change;
        }
        if (first_change == count) continue;
        if (before_write) before_write(run);
        std::int64_t run_changes = 0;
        if (brush.holes) {
            for (int i = first_change; i < count; ++i) {
                const std::uint32_t value = values[i] != 0 ? values[i] : target[i];
                run_changes += target[i] != value;
                target[i] = value;
            }
        } else {
            for (int i = first_change; i < count; ++i) {
                run_changes += target[i] != values[i];
                target[i] = values[i];
            }
        }
        mark_cells_written(grid, run.first, run.count);
        changed += run_changes;
    }
    return changed;
}
