// The page rules of the map files: sizes, cell fields, and page blocks
// written and read. Nothing here touches the display or the editor's shared state.
#include "model/map_pages.h"

#include "model/row_fields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

bool map_size_holdable(const MapSize& size) {
    if (size.pages < 0 || size.pages > max_page) return false;
    if (size.map_cols < 1 || size.map_cols > max_map_cols) return false;
    if (size.map_rows < 1 || size.map_rows > max_map_rows) return false;
    if (size.map_rows > grid_rows && size.map_cols > tall_map_cols) return false;
    return size.tile_width >= 1 && size.tile_width <= max_tile_size && size.tile_height >= 1 &&
           size.tile_height <= max_tile_size;
}

bool map_region_addressable(const MapSize& size) {
    if (size.pages < 0 || size.pages > max_page || size.map_rows < 0 || size.map_cols < 0) return false;
    return size.map_rows == 0 || size.map_cols == 0 || cell_addressable(size.map_rows - 1, size.map_cols - 1);
}

namespace {

// The four-byte fields of -1 (at index 0) and 0..999 (at v + 1), the values
// nearly every cell holds, so that the common case takes no branch on the value.
using ShortFields = std::array<std::array<char, 4>, 1001>;

ShortFields make_short_fields() {
    ShortFields f{};
    f[0] = {' ', '-', '1', ' '};
    for (int v = 0; v < 1000; ++v) {
        std::array<char, 4>& field = f[v + 1];
        field = {' ', ' ', ' ', ' '};
        field[2] = static_cast<char>('0' + v % 10);
        if (v >= 10) field[1] = static_cast<char>('0' + v / 10 % 10);
        if (v >= 100) field[0] = static_cast<char>('0' + v / 100);
    }
    return f;
}

const ShortFields short_fields = make_short_fields();

char* put_decimal(char* out, std::int64_t v) {
    if (v < 0) {
        *out++ = '-';
        v = -v;
    }
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

static_assert(out_buffer_slack >= max_map_cols * cell_field_max + 2, "a row line must fit past a full piece");

}  // namespace

char* put_cell_field(char* out, std::int32_t v) {
    const std::uint32_t slot = static_cast<std::uint32_t>(v) + 1u;
    if (slot < short_fields.size()) [[likely]] {
        std::memcpy(out, short_fields[slot].data(), 4);
        return out + 4;
    }
    if (v <= 99) *out++ = ' ';  // every negative value
    out = put_decimal(out, v);
    *out++ = ' ';
    return out;
}

std::string cell_field(std::int32_t v) {
    char field[cell_field_max];
    return std::string(field, put_cell_field(field, v));
}

std::string size_line(const MapSize& size) {
    char line[5 * 12 + 2];
    char* out = line;
    const int values[5] = {size.tile_width, size.tile_height, size.map_cols, size.map_rows, size.pages};
    for (int i = 0; i < 5; ++i) {
        if (i > 0) *out++ = ' ';
        out = put_decimal(out, values[i]);
    }
    *out++ = '\r';
    *out++ = '\n';
    return std::string(line, out);
}

static bool any_above_zero(const std::uint32_t* cells, int count) {
    for (int i = 0; i < count; ++i)
        if (cell_value(cells[i]) > 0) return true;
    return false;
}

void write_page_blocks(OutFile& out, const LayerGrid& grid, const MapSize& size, const LayerGrid* layer2_grid,
                       const LayerGrid* layer3_grid, LayerTallies* tallies) {
    if (!map_region_addressable(size)) return;  // never a cell outside the grid
    const std::uint32_t* cells = grid.stored();
    const std::uint32_t* layer2 = layer2_grid ? layer2_grid->stored() : nullptr;
    const std::uint32_t* layer3 = layer3_grid ? layer3_grid->stored() : nullptr;
    for (int page = 1; page <= size.pages; ++page) {
        char* line = out_reserve(out);
        char* end = put_decimal(line, page);
        *end++ = '\r';
        *end++ = '\n';
        out_commit(out, static_cast<std::size_t>(end - line));
        for (int row = 0; row < size.map_rows; ++row) {
            const std::size_t first = static_cast<std::size_t>(cell_index(page, row, 0));
            char* start = out_reserve(out);
            char* at = put_stored_row_fields(start, cells + first, size.map_cols);
            *at++ = '\r';
            *at++ = '\n';
            out_commit(out, static_cast<std::size_t>(at - start));
            // A tally only decides whether a file is written, so it stops counting once it has one tile.
            if (tallies && layer2 && !tallies->layer2) tallies->layer2 = any_above_zero(layer2 + first, size.map_cols);
            if (tallies && layer3 && !tallies->layer3) tallies->layer3 = any_above_zero(layer3 + first, size.map_cols);
        }
    }
}

void read_size_line(NumberSource& source, MapSize& size) {
    int* fields[5] = {&size.tile_width, &size.tile_height, &size.map_cols, &size.map_rows, &size.pages};
    for (int* field : fields) {
        std::int32_t value = *field;
        read_number(source, value);
        *field = value;
    }
}

void read_size_line(NumberSource& source, MapSize& size, MapReadWatch& watch) {
    int* fields[5] = {&size.tile_width, &size.tile_height, &size.map_cols, &size.map_rows, &size.pages};
    ScannedNumber found;
    for (int field = 0; field < 5; ++field) {
        std::int32_t value = *fields[field];
        scan_number(source, value, found);
        *fields[field] = value;
        if (found.kind == NumberScan::end) return watch.size_line_ends(found.line, field);
        if (found.kind != NumberScan::number) return watch.not_a_number(found);
    }
}

// Stores a value read into a cell. An empty cell is written only over another
// value, so that reading one over an empty cell leaves a page never written
// uncommitted; any other value is written without reading the cell first.
static inline void put_read_cell(std::uint32_t& cell, std::int32_t value) {
    const std::uint32_t stored = stored_cell(value);
    if (stored != 0 || cell != 0) cell = stored;
}

int read_page_slot(NumberSource& source, std::uint32_t* slot, const MapSize& size) {
    std::int32_t page_line = 0;
    read_number(source, page_line);  // the page number is not used
    int row = 0;
    for (; row < size.map_rows && !source.stopped; ++row) {
        std::uint32_t* row_cells = slot + cell_index(0, row, 0);
        for (int column = 0; column < size.map_cols && !source.stopped; ++column) {
#ifdef __SSE2__
            if (column + 4 <= size.map_cols && take_four_cells(source, row_cells + column)) {
                column += 3;
                continue;
            }
#endif
            std::int32_t value;
            if (!take_buffered_number(source, value)) {
                value = cell_value(row_cells[column]);
                read_number(source, value);
            }
            put_read_cell(row_cells[column], value);
        }
    }
    return row;
}

void read_page_slot(NumberSource& source, std::uint32_t* slot, const MapSize& size, int page, MapReadWatch& watch) {
    ScannedNumber found;
    // What ends the reading of the file, before the cell at (row, column); row -1: the page line.
    auto stopped_at = [&](int row, int column) {
        if (found.kind == NumberScan::end)
            watch.file_ends(found.line, page, row, column);
        else
            watch.not_a_number(found);
    };
    std::int32_t page_line = 0;
    scan_number(source, page_line, found);
    if (found.kind != NumberScan::number) return stopped_at(-1, 0);
    watch.page_line(found.line, page_line, page);
    // A cell of a value not quiet is told with the line its number ends on.
    auto tell = [&](std::int32_t value, int row, int column) {
        if (value < watch.quiet_from || value >= watch.quiet_to)
            watch.cell(source_line(source), value, page, row, column);
    };
    for (int row = 0; row < size.map_rows; ++row) {
        std::uint32_t* row_cells = slot + cell_index(0, row, 0);
        for (int column = 0; column < size.map_cols; ++column) {
            // Most cells are read as Load reads them; the rest one by one, with what was met.
#ifdef __SSE2__
            if (column + 4 <= size.map_cols && take_four_cells(source, row_cells + column)) {
                for (int i = 0; i < 4; ++i) tell(cell_value(row_cells[column + i]), row, column + i);
                column += 3;
                continue;
            }
#endif
            std::int32_t value = cell_value(row_cells[column]);
            if (take_buffered_number(source, value)) {
                put_read_cell(row_cells[column], value);
                tell(value, row, column);
                continue;
            }
            scan_number(source, value, found);
            put_read_cell(row_cells[column], value);
            if (found.kind != NumberScan::number) return stopped_at(row, column);
            if (value < watch.quiet_from || value >= watch.quiet_to) watch.cell(found.line, value, page, row, column);
        }
    }
}

// Marks the blocks of the page that reading wrote: those that now hold a
// cell that is not empty. Reading writes an empty cell only over another
// value, whose block is marked already, so no other block was written.
// Only the first `rows` rows were reached: a file that stops early leaves the
// rest as it was, marked as it was.
static void mark_read_cells(LayerGrid& grid, int page, const MapSize& size, int rows) {
    const std::uint32_t* cells = grid.stored();
    for (int row = 0; row < rows; ++row) {
        const int first = cell_index(page, row, 0), end = first + size.map_cols;
        for (int from = first; from < end;) {
            const int block = from / written_block_cells;
            const int to = std::min(end, (block + 1) * written_block_cells);
            if (!grid.block_written(block) &&
                std::any_of(cells + from, cells + to, [](std::uint32_t c) { return c != 0; }))
                grid.mark_block_written(block);
            from = to;
        }
    }
}

// A number that is not there leaves its cell as it was.
static void read_page_block(NumberSource* source, LayerGrid& grid, int page, const MapSize& size) {
    if (!source) {
        for (int row = 0; row < size.map_rows; ++row) fill_cells(grid, cell_index(page, row, 0), size.map_cols, -1);
        return;
    }
    const int rows = read_page_slot(*source, grid.stored() + cell_index(page, 0, 0), size);
    mark_read_cells(grid, page, size, rows);
    drop_read_bytes(*source);
}

void read_page_blocks(NumberSource* source, LayerGrid& grid, const MapSize& size) {
    if (!map_size_holdable(size)) return;  // never a cell outside the grid
    for (int page = 1; page <= size.pages; ++page) read_page_block(source, grid, page, size);
}

constexpr long long dense_region_cells = 1 << 21;  // 8 MB of cells, four huge pages

// Whether the loaded region is dense enough for huge pages: every memory page
// of its page slots is written (rows of half the grid's width or more touch
// each 4 kB page of the slot), and there is enough of it to fill several.
static bool region_dense(const MapSize& size) {
    const long long cells = static_cast<long long>(size.map_rows) * size.map_cols;
    return cells * 2 >= page_cells && cells * size.pages >= dense_region_cells;
}

// A layer's pages need no thread of their own below this many cells.
constexpr long long threaded_region_cells = 1 << 20;

// Runs read_layer(0..2), side by side on threads of their own when `threaded`
// (each file is read strictly in its own order and none depends on another).
template <class ReadLayer>
static void read_side_by_side(bool threaded, const ReadLayer& read_layer) {
    std::thread helpers[2];
    bool on_thread[3] = {false, false, false};
    if (threaded) {
        try {
            for (int layer = 1; layer < 3; ++layer) {
                helpers[layer - 1] = std::thread(read_layer, layer);
                on_thread[layer] = true;
            }
        } catch (const std::system_error&) {
            // no thread to be had: what is left is read here
        }
    }
    for (int layer = 0; layer < 3; ++layer)
        if (!on_thread[layer]) read_layer(layer);
    for (std::thread& helper : helpers)
        if (helper.joinable()) helper.join();
}

void read_layer_pages(NumberSource* sources[3], LayerGrid* const grids[3], const MapSize& size) {
    if (!map_size_holdable(size)) return;  // never a cell outside the grid
    if (size.pages == 0) return;
    if (region_dense(size))
        for (int layer = 0; layer < 3; ++layer)
            if (sources[layer]) use_huge_pages(*grids[layer], page_cells, size.pages * page_cells);
    const long long region = static_cast<long long>(size.map_rows) * size.map_cols * size.pages;
    read_side_by_side(region >= threaded_region_cells, [&](int layer) {
        for (int page = 1; page <= size.pages; ++page) read_page_block(sources[layer], *grids[layer], page, size);
    });
}

void read_layer_page(NumberSource* sources[3], LayerGrid* const grids[3], const MapSize& size, int page) {
    if (!map_size_holdable(size) || page < 1 || page > size.pages) return;
    const long long region = static_cast<long long>(size.map_rows) * size.map_cols * page;
    read_side_by_side(region >= threaded_region_cells, [&](int layer) {
        if (sources[layer] && page > 1) {
            const std::unique_ptr<std::uint32_t[]> passed(new std::uint32_t[page_cells]());
            for (int before = 1; before < page; ++before) {
                read_page_slot(*sources[layer], passed.get(), size);
                drop_read_bytes(*sources[layer]);
            }
        }
        read_page_block(sources[layer], *grids[layer], page, size);
    });
}
