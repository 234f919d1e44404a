// The difference of two map documents in cells: the tile-set name and sizes
// that changed, the pages added or removed, and per layer and page the changed
// cells gathered into rectangles. Pure: documents in, values and text out.
#pragma once

#include "model/map_document.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Cells first_row..first_row + rows - 1 by first_column..first_column + columns - 1.
struct CellRect {
    int row = 0, column = 0, rows = 0, columns = 0;
    long long cells() const { return static_cast<long long>(rows) * columns; }
    bool operator==(const CellRect&) const = default;
};

// Covers the set cells of `changed` (rows x columns, row by row) with whole
// rectangles of set cells, greedily: at each set cell not yet covered, taken
// row by row from the top left, the run of uncovered set cells to its right,
// grown down while the run's every cell in the next row is set and uncovered.
// Largest first; equal sizes top to bottom, then left to right.
std::vector<CellRect> changed_rectangles(const std::vector<std::uint8_t>& changed, int rows, int columns);

// What became of one cell.
enum class CellChange { same, painted, emptied, replaced };
constexpr CellChange cell_change(std::int32_t before, std::int32_t after) {
    if (before == after) return CellChange::same;
    if (before == -1) return CellChange::painted;
    if (after == -1) return CellChange::emptied;
    return CellChange::replaced;
}

struct LayerPageChanges {
    int layer = 0, page = 0;
    long long cells = 0;
    std::vector<CellRect> rectangles;  // largest first
};

struct MapDiff {
    bool tileset_changed = false, tile_size_changed = false, map_size_changed = false;
    // The area compared on every page: the widest and tallest of the two maps.
    // A cell outside one side's map reads as empty there, so cells painted in an
    // area the other side added count as painted, those of an area it removed as emptied.
    int rows = 0, columns = 0;
    int common_rows = 0, common_columns = 0;             // the area both maps have
    long long outside_painted = 0, outside_emptied = 0;  // changed cells outside the common area
    int pages = 0;                                       // pages 1..pages compared (those in use on either side)
    std::vector<int> pages_added, pages_removed;
    std::vector<LayerPageChanges> changes;  // by layer, then page
    bool differs() const {
        return tileset_changed || tile_size_changed || map_size_changed || !pages_added.empty() ||
               !pages_removed.empty() || !changes.empty();
    }
    // The first page with a changed cell or added or removed; 0 when none.
    int first_page_differing() const;
};

// Compares pages 1 to the larger page count of the two, over the widest and
// tallest area of the two; a page past a document's pages, and a cell outside
// its map, read as empty.
MapDiff diff_documents(const MapDocument& before, const MapDocument& after);

// The summary, a line each: tile-set name, tile size and map size where they
// differ, pages added and removed, then the rectangles per layer and page.
std::vector<std::string> diff_summary_lines(const MapDocument& before, const MapDocument& after, const MapDiff& diff);

// Calls `cell` for every changed cell, by layer, page, row and column (those
// of areas and pages one side added or removed among them).
void for_each_changed_cell(
    const MapDocument& before, const MapDocument& after, const MapDiff& diff,
    const std::function<void(int layer, int page, int row, int column, std::int32_t was, std::int32_t is)>& cell);

// One changed cell as a line: "layer 1, page 3, row 10, column 4: 12 -> empty".
std::string changed_cell_line(int layer, int page, int row, int column, std::int32_t was, std::int32_t is);
