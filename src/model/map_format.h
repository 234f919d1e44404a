// The text format of the map set without any display: cell fields, the size
// line, page blocks written through a checked buffered file, and the integer
// reader with its end-of-file and not-a-number rules.
#pragma once

#include "model/grid.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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

// A file written through one fixed buffer, in pieces of out_buffer_size bytes.
// The first failing write or close is remembered in `failed`; later writes are dropped.
// Its file calls go through file_calls (model/file_calls.h).
struct OutFile {
    int fd = -1;
    std::string* memory = nullptr;  // when set, the pieces go here instead of to fd
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    bool failed = false;
};
constexpr std::size_t out_buffer_size = 1 << 20;  // bytes per write()
// Room past a full piece for the line that overruns it: a row line of the widest map at most.
constexpr std::size_t out_buffer_slack = 1 << 14;

// Creates `name` afresh (an old file of that name is removed first).
bool create_out_file(OutFile& out, const char* name);
// Writes into `memory` (emptied first) instead of a file.
void create_memory_out(OutFile& out, std::string& memory);
void put_bytes(OutFile& out, const char* bytes, std::size_t count);
// Writes out what is buffered, optionally syncs to the disk, closes; false on any failure.
bool finish_out_file(OutFile& out, bool sync);
// Closes without caring about the result (the file is about to be removed).
void abandon_out_file(OutFile& out);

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

// A source of integers: a file read in chunks, or bytes already in memory.
struct NumberSource {
    int fd = -1;
    std::unique_ptr<char[]> buffer;
    const char* pos = nullptr;
    const char* end = nullptr;
    bool stopped = false;  // end of file met or a non-number read: later targets keep their values
};
constexpr std::size_t in_buffer_size = 1 << 18;

bool open_number_source(NumberSource& source, const char* name);
void use_memory_source(NumberSource& source, const char* bytes, std::size_t count);
void close_number_source(NumberSource& source);

// One whole line up to LF; a CR right before the LF is dropped. At the end of
// the file it gives what is left (empty for an empty file). A line longer than
// max_length sets *too_long; its reading stops soon after the limit, so a huge
// file without line ends is never read whole.
std::string read_line(NumberSource& source, std::size_t max_length = SIZE_MAX, bool* too_long = nullptr);

// Skips whitespace, then takes an optional sign and decimal digits into target.
// End of file: target kept, and every later read of this source keeps its target.
// Not a number: target 0, and the source stops there. A number out of the int
// range gives the nearest int and stops the source.
void read_number(NumberSource& source, std::int32_t& target);

// Reads line 2 into size; each field keeps its value where the file has none.
void read_size_line(NumberSource& source, MapSize& size);

// Reads the next page block of a layer (its page line, then the cells of the
// map rows and columns) into one page slot's worth of stored cells, laid out
// as a grid lays out a page (cell_index(0, row, column)); a number that is not
// there leaves its cell as it was. The sizes must be holdable (map_size_holdable).
// What read_page_blocks does for each page, for a reader that keeps one page at a time.
void read_page_slot(NumberSource& source, std::uint32_t* slot, const MapSize& size);

// Reads pages 1..N of a layer: each page line is read and dropped, then the
// cells of the map rows and columns. A null source (no file) empties the region.
void read_page_blocks(NumberSource* source, LayerGrid& grid, const MapSize& size);

// The three files read in step, page by page: for each page, the page block of
// map1, then map2, then map3. Each source reads strictly in its own order and
// stops on its own; a null source empties its layer's region.
void read_layer_pages(NumberSource* sources[3], LayerGrid* const grids[3], const MapSize& size);
