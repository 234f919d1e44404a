// The map set on disk: map1.txt, map2.txt and map3.txt written through
// temporaries and put in place only when all of them were written, and read
// back in step. Plain file code over the grids, no display.
#pragma once

#include "model/map_format.h"

#include <cstdint>
#include <string>

extern const char* const map_file_names[3];       // "map1.txt", "map2.txt", "map3.txt"
extern const char* const map_temporary_names[3];  // where a save writes them first

// Writes the map set. Layer files whose layer has no tile above 0 in the saved
// region are not written, and their old files are deleted once the new
// map1.txt is in place. On any failure the temporaries are removed, the old
// files stay as they were, and the result is false.
bool save_map_set(const std::string& tileset_name, const MapSize& size, const LayerGrid* const grids[3], bool sync);

// The three files of a map set as bytes; a layer file that is not there is not present.
struct MapSetBytes {
    std::string files[3];
    bool present[3] = {true, false, false};
};

// The bytes save_map_set would write, made in memory.
MapSetBytes map_set_bytes(const std::string& tileset_name, const MapSize& size, const LayerGrid* const grids[3]);

// The first two lines of map1.txt, and the three files open for the cells.
struct MapSetReader {
    NumberSource files[3];
    bool open[3] = {false, false, false};
    bool in_memory = false;  // the sources read bytes given to open_map_set_bytes
    std::string tileset_name;
    bool name_line_too_long = false;  // line 1 is longer than max_name_line: not a map file
    MapSize size;
};
constexpr std::size_t max_name_line = 4096;

// Opens map1.txt and reads its name line and size line; the size fields start
// as `current` so that a field missing from the file keeps its value.
// False when map1.txt cannot be opened or is not a regular file.
bool open_map_set(MapSetReader& reader, const MapSize& current);
// The same over bytes in memory, which must stay until the reader is closed;
// map1 read as empty when it is not present.
void open_map_set_bytes(MapSetReader& reader, const MapSize& current, const MapSetBytes& bytes);
// Opens map2.txt and map3.txt (either may be absent; from memory when opened
// from bytes), reads the cells of all three in step into the grids, and
// closes the files. Sizes that the grids cannot hold read nothing.
void read_map_set_cells(MapSetReader& reader, LayerGrid* const grids[3]);
void close_map_set(MapSetReader& reader);
