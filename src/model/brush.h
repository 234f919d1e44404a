// What painting lays down: one tile, or a block of tiles taken from the
// palette or from the map, with holes where a block taken from the map was
// empty. The block is stamped, or repeated as a pattern over a rectangle or a
// flood-fill region; a hole leaves the map's cell as it was.
#pragma once

#include "model/area_tools.h"
#include "model/grid.h"

#include <cstdint>
#include <functional>
#include <vector>

// width x height tile numbers row by row; a value below 0 is a hole. A brush
// of one cell paints the selected tile, so its cells are not kept.
struct Brush {
    int width = 1;
    int height = 1;
    std::vector<std::int32_t> cells;
    bool block() const { return width * height > 1; }
    std::int32_t at(int row, int column) const { return cells[static_cast<std::size_t>(row) * width + column]; }
    bool operator==(const Brush&) const = default;
};

// Division and remainder rounding toward minus infinity: the remainder is
// never negative, so a pattern repeats the same way left and above its origin.
constexpr int floor_div(int a, int m) { return a / m - (a % m != 0 && (a < 0) != (m < 0)); }
constexpr int floor_mod(int a, int m) { return a - floor_div(a, m) * m; }

// Along one axis: where the stamp that covers `pointer` starts on the lattice
// of stamps `size` apart that starts at `anchor`.
constexpr int lattice_origin(int anchor, int size, int pointer) {
    return anchor + floor_div(pointer - anchor, size) * size;
}

// The value a pattern from (row0, column0) gives cell (row, column):
// block[(row - row0) mod height][(column - column0) mod width].
inline std::int32_t pattern_value(const Brush& brush, int row, int column, int row0, int column0) {
    return brush.at(floor_mod(row - row0, brush.height), floor_mod(column - column0, brush.width));
}

// First and last index of a span, both included.
struct IndexSpan {
    int first = 0;
    int last = -1;
    bool operator==(const IndexSpan&) const = default;
};

// Along one axis of the palette: the tiles between the one pressed and the one
// under the pointer, the pointer's end kept to the tiles that exist (0 ..
// count - 1) and that the palette shows (`visible`). The pressed tile is always
// one of them.
constexpr IndexSpan block_span(int pressed, int pointer, int count, IndexSpan visible) {
    int low = visible.first > 0 ? visible.first : 0;
    int high = visible.last < count - 1 ? visible.last : count - 1;
    if (low > pressed) low = pressed;
    if (high < pressed) high = pressed;
    const int end = pointer < low ? low : pointer > high ? high : pointer;
    return pressed <= end ? IndexSpan{pressed, end} : IndexSpan{end, pressed};
}

// The tiles of the tile-set (`tileset_cols` wide) in rows `rows` and columns
// `columns`: a block, or the brush of one cell when that is all they are.
Brush brush_of_tiles(IndexSpan rows, IndexSpan columns, int tileset_cols);

// The cells of a layer's page in the rectangle between two cells, cut to the
// map, as a block whose empty cells are holes.
Brush brush_of_cells(const LayerGrid& grid, const PageArea& area, int row0, int column0, int row1, int column1);

// The brush's first tile in reading order, or -1 when it is all holes.
std::int32_t first_tile(const Brush& brush);

// A brush's cells as the grid stores them, made once each time the brush
// changes rather than at every stamp: a hole is stored 0, which no tile is.
struct StoredBrush {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> cells;
    bool holes = false;
};
StoredBrush stored_brush(const Brush& brush);

// Paints the brush as a pattern from (row0, column0) into the cells of the
// runs (all on the area's page), holes leaving cells as they are. Before a
// run is written, `before_write` is called with it, once per run that changes,
// so the caller can keep what it held. Returns the number of cells changed.
std::int64_t paint_pattern(LayerGrid& grid, const PageArea& area, const std::vector<CellRun>& runs,
                           const StoredBrush& brush, int row0, int column0,
                           const std::function<void(const CellRun&)>& before_write = {});
// The same with a brush not yet stored.
std::int64_t paint_pattern(LayerGrid& grid, const PageArea& area, const std::vector<CellRun>& runs, const Brush& brush,
                           int row0, int column0, const std::function<void(const CellRun&)>& before_write = {});
