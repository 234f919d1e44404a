// The page rules of the map files: the size line and its limits, cell
// fields, and page blocks written through an OutFile and read from a
// NumberSource into the grids.
#pragma once

#include "model/grid.h"
#include "model/number_reader.h"
#include "model/out_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The numbers of line 2 of map1.txt; `pages` is N, the pages in use.
struct MapSize {
    int tile_width = 0;
    int tile_height = 0;
    int map_cols = 0;
    int map_rows = 0;
    int pages = 0;
};

constexpr int max_tile_size = 2048;  // larger tiles cannot make a usable tile-set bitmap

// Whether the grids can hold a map of these sizes and a tile-set bitmap can be made for it.
bool map_size_holdable(const MapSize& size);

// Whether pages 1..N of map_rows x map_cols cells all lie inside the grids.
bool map_region_addressable(const MapSize& size);

// The cell field of v: right-aligned in three characters, then one space
// ("  7 ", " -1 ", "1000 ", " -12 "). Writes at most cell_field_max bytes.
constexpr std::size_t cell_field_max = 13;
char* put_cell_field(char* out, std::int32_t v);
std::string cell_field(std::int32_t v);

// Line 2 of map1.txt with its CR LF: "60 60 3 2 1\r\n".
std::string size_line(const MapSize& size);

// Whether some layer 2 or layer 3 cell of the saved region holds a tile above 0,
// found while layer 1 is written.
struct LayerTallies {
    bool layer2 = false;
    bool layer3 = false;
};

// The page blocks of pages 1..N of one layer. With layer2/layer3 given, also
// gathers their tallies over the same cells.
void write_page_blocks(OutFile& out, const LayerGrid& grid, const MapSize& size, const LayerGrid* layer2 = nullptr,
                       const LayerGrid* layer3 = nullptr, LayerTallies* tallies = nullptr);

// Reads line 2 into size; each field keeps its value where the file has none.
void read_size_line(NumberSource& source, MapSize& size);

// What a reader that checks a map file (tarvilo check) is told as the file is
// read, with the line of each thing; Load passes over all of it silently.
class MapReadWatch {
public:
    virtual ~MapReadWatch() = default;
    // Cells of quiet_from <= value < quiet_to are not told (cell below is not
    // called for them), so that a file of common cells is read at Load's pace.
    std::int32_t quiet_from = 0, quiet_to = 0;
    // The file ends in the size line, before field 0..4 (tile width .. pages).
    virtual void size_line_ends(int line, int field) = 0;
    // Text that is not a number, or a number out of the int range: the file's reading stops there.
    virtual void not_a_number(const ScannedNumber& found) = 0;
    // The file ends in page `page`, before the cell at (row, column), or with row -1 before the page line.
    virtual void file_ends(int line, int page, int row, int column) = 0;
    // The page line of page `page` (not used by Load) and each cell, as read.
    virtual void page_line(int line, std::int32_t value, int page) = 0;
    virtual void cell(int line, std::int32_t value, int page, int row, int column) = 0;
};

// read_size_line telling `watch` what it meets; the source must count lines (count_source_lines).
void read_size_line(NumberSource& source, MapSize& size, MapReadWatch& watch);

// Reads the next page block of a layer (its page line, then the cells of the
// map rows and columns) into one page slot's worth of stored cells, laid out
// as a grid lays out a page (cell_index(0, row, column)); a number that is not
// there leaves its cell as it was. The sizes must be holdable (map_size_holdable).
// What read_page_blocks does for each page, for a reader that keeps one page at a time.
// A slot inside a LayerGrid must then have what was written marked (mark_cells_written).
// Gives how many of the page's rows it reached: the rest were left as they were.
int read_page_slot(NumberSource& source, std::uint32_t* slot, const MapSize& size);
// read_page_slot for page `page`, telling `watch` what it meets; the source
// must count lines. Reads the same cells as read_page_slot, one by one.
void read_page_slot(NumberSource& source, std::uint32_t* slot, const MapSize& size, int page, MapReadWatch& watch);

// Reads pages 1..N of a layer: each page line is read and dropped, then the
// cells of the map rows and columns, whose blocks are marked written where they got a tile. A null source (no file)
// empties the region.
void read_page_blocks(NumberSource* source, LayerGrid& grid, const MapSize& size);

// The three files read in step, page by page: for each page, the page block of
// map1, then map2, then map3. Each source reads strictly in its own order and
// stops on its own; a null source empties its layer's region.
void read_layer_pages(NumberSource* sources[3], LayerGrid* const grids[3], const MapSize& size);
// Page `page` alone of the three files, read as read_layer_pages reads it: the
// pages before it are read past into a scratch slot and not kept, so only that
// page's cells take memory. Nothing for a page not in 1..N.
void read_layer_page(NumberSource* sources[3], LayerGrid* const grids[3], const MapSize& size, int page);
