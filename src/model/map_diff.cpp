// The difference of two map documents in cells: rows compared as whole
// blocks of stored cells first, and only a page that differs gets a mask of
// its changed cells, covered greedily with rectangles.
#include "model/map_diff.h"

#include "model/cell_names.h"

#include <algorithm>
#include <cstring>

// ---- naming cells ----

std::string line_span_text(const char* word, const char* words, int first_index, int last_index) {
    // Singular or plural follows from the shown numbers: 3 and 3 with "row" and "rows" give "row
    // 3", while 3 and 7 give "rows 3-7".
    const int first = shown_line_number(first_index), last = shown_line_number(last_index);
    std::string text(first == last ? word : words);
    text.append(" ").append(std::to_string(first));
    if (first != last) text.append("-").append(std::to_string(last));
    return text;
}

std::string cell_place_text(int layer, int page, int row, int column) {
    return "layer " + std::to_string(layer) + ", page " + std::to_string(page) + ", " +
           line_span_text("row", "rows", row, row) + ", " + line_span_text("column", "columns", column, column);
}

std::string area_place_text(int layer, int page, int first_row, int last_row, int first_column, int last_column) {
    return "layer " + std::to_string(layer) + ", page " + std::to_string(page) + ", " +
           line_span_text("row", "rows", first_row, last_row) + ", " +
           line_span_text("column", "columns", first_column, last_column);
}

// ---- rectangles ----

std::vector<CellRect> changed_rectangles(const std::vector<std::uint8_t>& changed, int rows, int columns) {
    // Works on a copy, so the caller's mask stays as it was while covered cells are cleared here.
    std::vector<std::uint8_t> open(changed.begin(), changed.end());  // set and not yet covered
    std::vector<CellRect> out;
    const auto at = [columns](int row, int column) { return static_cast<std::size_t>(row) * columns + column; };
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* line = open.data() + at(row, 0);
        for (int column = 0; column < columns; ++column) {
            // Scanning row by row makes this cell the top left corner of a new rectangle. It grows
            // right first, then down at that fixed width. With rows 110 and 111, the first
            // rectangle is 2 x 2 at the corner and the last cell of the second row becomes its own
            // 1 x 1.
            if (!line[column]) continue;
            int width = 1;
            while (column + width < columns && line[column + width]) ++width;
            int height = 1;
            while (row + height < rows) {
                const std::uint8_t* below = open.data() + at(row + height, column);
                // One unset or already covered cell under the run ends the growth, so a rectangle
                // holds changed cells only.
                if (std::find(below, below + width, std::uint8_t{0}) != below + width) break;
                ++height;
            }
            // Clearing the covered cells keeps the rectangles from overlapping and stops later
            // rows from starting on them again. Their cell counts therefore add up to the number
            // of changed cells.
            for (int r = row; r < row + height; ++r) std::memset(open.data() + at(r, column), 0, width);
            out.push_back({row, column, height, width});
            // The loop's own increment adds the last step past the run.
            column += width - 1;
        }
    }
    // Largest first; equal sizes keep the scan order, top to bottom and left to right, so the
    // result is the same on each run.
    std::stable_sort(out.begin(), out.end(),
                     [](const CellRect& a, const CellRect& b) { return a.cells() > b.cells(); });
    return out;
}

// ---- comparing ----

int MapDiff::first_page_differing() const {
    // Pages count from 1, so 0 can stand for no difference. The changes are ordered by layer
    // before page, which is why the lowest page has to be searched for and is not simply the first
    // entry.
    int first = 0;
    auto take = [&first](int page) {
        if (first == 0 || page < first) first = page;
    };
    for (int page : pages_added) take(page);
    for (int page : pages_removed) take(page);
    for (const LayerPageChanges& c : changes) take(c.page);
    return first;
}

// The stored cells of one row of a page: columns 0.. of row `row`, in a row they lie side by side.
static const std::uint32_t* stored_row(const MapDocument& doc, int layer, int page, int row) {
    // The pointer may only be read as far as held_cells allows for the same page and row.
    return doc.layer(layer).stored() + cell_index(page, row, 0);
}

// How many cells of a row the document holds from column 0: none on a page
// past its pages or a row past its map, whatever its grids hold there.
static int held_cells(const MapDocument& doc, int page, int row) {
    if (page > doc.size.pages || row >= doc.size.map_rows) return 0;
    // The cell count is asked for with the row number, so map_cols must not be put in its place.
    // The lower bound keeps a negative count out of the loops and lengths built on it.
    return std::max(0, map_row_cells(row, doc.size.map_cols));
}

static std::uint32_t stored_or_empty(const MapDocument& doc, int layer, int page, int row, int column) {
    // A cell the document does not hold reads as stored 0, the same as an empty one. Growing a map
    // or adding a page therefore changes only the cells that carry a tile.
    return column < held_cells(doc, page, row) ? stored_row(doc, layer, page, row)[column] : 0u;
}

static bool any_tile(const std::uint32_t* cells, int from, int to) {
    return std::any_of(cells + from, cells + to, [](std::uint32_t c) { return c != 0; });
}

static bool row_differs(const MapDocument& before, const MapDocument& after, int layer, int page, int row) {
    const int held_before = held_cells(before, page, row), held_after = held_cells(after, page, row);
    // Compares the part both rows hold as one block, then looks for tiles in what the longer row
    // has beyond it. With 10 cells before and 12 after, the first 10 are compared and cells 10 and
    // 11 count only if not empty.
    const int both = std::min(held_before, held_after);
    // The test for a shared part comes first so that no row address is formed for a page or row
    // one document lacks.
    if (both > 0 && std::memcmp(stored_row(before, layer, page, row), stored_row(after, layer, page, row),
                                static_cast<std::size_t>(both) * sizeof(std::uint32_t)) != 0)
        return true;
    // At most one of these two tails exists, because the shared part is the shorter of both rows.
    if (held_before > both) return any_tile(stored_row(before, layer, page, row), both, held_before);
    if (held_after > both) return any_tile(stored_row(after, layer, page, row), both, held_after);
    return false;
}

MapDiff diff_documents(const MapDocument& before, const MapDocument& after) {
    MapDiff diff;
    const MapSize& a = before.size;
    const MapSize& b = after.size;
    // These flags compare the sizes as the documents state them, while the counts below are
    // clamped to the grid, so they bound the mask and the loops whatever a document claims.
    diff.tileset_changed = before.tileset_name != after.tileset_name;
    diff.tile_size_changed = a.tile_width != b.tile_width || a.tile_height != b.tile_height;
    diff.map_size_changed = a.map_cols != b.map_cols || a.map_rows != b.map_rows;
    diff.common_rows = std::clamp(std::min(a.map_rows, b.map_rows), 0, max_map_rows);
    diff.common_columns = std::clamp(std::min(a.map_cols, b.map_cols), 0, grid_cols);
    diff.rows = std::clamp(std::max(a.map_rows, b.map_rows), 0, max_map_rows);
    diff.columns = std::clamp(std::max(a.map_cols, b.map_cols), 0, grid_cols);
    diff.pages = std::clamp(std::max(a.pages, b.pages), 0, max_page);
    // From 3 pages to 5, pages 4 and 5 are added; the other way round they are removed. Their
    // tiles also show up in the changes below, compared with empty cells.
    for (int page = 1; page <= diff.pages; ++page) {
        if (page > a.pages) diff.pages_added.push_back(page);
        if (page > b.pages) diff.pages_removed.push_back(page);
    }
    std::vector<std::uint8_t> mask;
    for (int layer = 1; layer <= 3; ++layer)
        for (int page = 1; page <= diff.pages; ++page) {
            // Finds the first differing row before touching the mask, so an equal page costs only
            // the row comparisons and gets no entry.
            int first_row = 0;
            while (first_row < diff.rows && !row_differs(before, after, layer, page, first_row)) ++first_row;
            if (first_row == diff.rows) continue;
            // One mask serves all pages; assign clears what the page before left in it.
            mask.assign(static_cast<std::size_t>(diff.rows) * diff.columns, 0);
            LayerPageChanges changes{layer, page, 0, {}};
            for (int row = first_row; row < diff.rows; ++row) {
                if (!row_differs(before, after, layer, page, row)) continue;
                std::uint8_t* line = mask.data() + static_cast<std::size_t>(row) * diff.columns;
                // Runs to the longer of the two rows, so tiles that only one document holds are
                // seen too.
                const int held = std::max(held_cells(before, page, row), held_cells(after, page, row));
                for (int column = 0; column < held; ++column) {
                    const std::uint32_t was = stored_or_empty(before, layer, page, row, column);
                    const std::uint32_t is = stored_or_empty(after, layer, page, row, column);
                    // The mask byte is exactly 0 or 1, which lets the next line add it to the
                    // count.
                    line[column] = was != is;
                    changes.cells += line[column];
                    // Counts changes beyond the area both maps share. When a map shrinks from 20
                    // columns to 15, a tile in column index 17 reads as empty afterwards and
                    // counts as emptied.
                    if (line[column] && (row >= diff.common_rows || column >= diff.common_columns)) {
                        if (is == 0)
                            ++diff.outside_emptied;
                        else if (was == 0)
                            ++diff.outside_painted;
                    }
                }
            }
            changes.rectangles = changed_rectangles(mask, diff.rows, diff.columns);
            diff.changes.push_back(std::move(changes));
        }
    return diff;
}

void for_each_changed_cell(
    const MapDocument& before, const MapDocument& after, const MapDiff& diff,
    const std::function<void(int layer, int page, int row, int column, std::int32_t was, std::int32_t is)>& cell) {
    // The diff must come from these same two documents: only the layers and pages it lists are
    // visited, and its row count bounds the walk. Calls come by layer, page, row and column, and
    // the callback gets values converted by cell_value, not stored ones.
    for (const LayerPageChanges& c : diff.changes)
        for (int row = 0; row < diff.rows; ++row) {
            const int held = std::max(held_cells(before, c.page, row), held_cells(after, c.page, row));
            for (int column = 0; column < held; ++column) {
                const std::uint32_t was = stored_or_empty(before, c.layer, c.page, row, column);
                const std::uint32_t is = stored_or_empty(after, c.layer, c.page, row, column);
                if (was != is) cell(c.layer, c.page, row, column, cell_value(was), cell_value(is));
            }
        }
}

// ---- text ----

static std::string tile_text(std::int32_t value) { return value == -1 ? "empty" : std::to_string(value); }

std::string changed_cell_line(int layer, int page, int row, int column, std::int32_t was, std::int32_t is) {
    // Takes converted values, where -1 means empty; a stored 0 would be printed as tile 0.
    return cell_place_text(layer, page, row, column) + ": " + tile_text(was) + " -> " + tile_text(is);
}

// "page 4" or "pages 2, 4-6".
static std::string pages_text(const std::vector<int>& pages) {
    std::string text = pages.size() == 1 ? "page " : "pages ";
    // Joins neighbouring pages into spans and needs them in ascending order, as diff_documents
    // lists them. For 2, 4, 5, 6 the first pass writes 2, and the second runs on to the last entry
    // and writes 4-6.
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
        if (i > 0) text += ", ";
        text.append(std::to_string(pages[i]));
        if (j > i) text.append("-").append(std::to_string(pages[j]));
        i = j + 1;
    }
    return text;
}

static std::string cells_text(long long n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); }

static std::string name_text(const MapDocument& doc) {
    return doc.names_tileset() ? "\"" + doc.tileset_name + "\"" : "none (" + std::string(no_tileset_name) + ")";
}

std::vector<std::string> diff_summary_lines(const MapDocument& before, const MapDocument& after, const MapDiff& diff) {
    // Lines go from the whole map to the details: tile-set, sizes, pages, then one line per
    // rectangle. The diff of two equal documents gives an empty list.
    std::vector<std::string> lines;
    const MapSize& a = before.size;
    const MapSize& b = after.size;
    if (diff.tileset_changed) lines.push_back("tile-set: " + name_text(before) + " -> " + name_text(after));
    if (diff.tile_size_changed)
        lines.push_back("tile size: " + std::to_string(a.tile_width) + " x " + std::to_string(a.tile_height) + " -> " +
                        std::to_string(b.tile_width) + " x " + std::to_string(b.tile_height) + " pixels");
    if (diff.map_size_changed)
        lines.push_back("map size: " + std::to_string(a.map_cols) + " x " + std::to_string(a.map_rows) + " -> " +
                        std::to_string(b.map_cols) + " x " + std::to_string(b.map_rows) +
                        " cells (columns x rows); outside the common " + std::to_string(diff.common_columns) + " x " +
                        std::to_string(diff.common_rows) + ": " + cells_text(diff.outside_painted) + " painted, " +
                        cells_text(diff.outside_emptied) + " emptied");
    if (!diff.pages_added.empty()) lines.push_back(pages_text(diff.pages_added) + " added");
    if (!diff.pages_removed.empty()) lines.push_back(pages_text(diff.pages_removed) + " removed");
    for (const LayerPageChanges& c : diff.changes)
        for (const CellRect& r : c.rectangles) {
            const long long n = r.cells();
            // The place text wants inclusive last indexes, hence the minus one: 3 rows from index
            // 4 end at index 6.
            lines.push_back(
                area_place_text(c.layer, c.page, r.row, r.row + r.rows - 1, r.column, r.column + r.columns - 1) + ": " +
                std::to_string(n) + (n == 1 ? " cell" : " cells"));
        }
    return lines;
}
