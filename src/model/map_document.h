// The map document: everything a map set holds, in one place. Three layer
// grids, the tile and map sizes, the pages in use and the tile-set image name.
// The editor keeps one for the whole run; the command line reads one per set.
#pragma once

#include "model/grid.h"
#include "model/map_format.h"

#include <cstdint>
#include <string>

// Line 1 of map1.txt when no tile-set image was chosen.
inline constexpr const char* no_tileset_name = "???";
// Whether line 1 of map1.txt names a tile-set image.
inline bool names_tileset(const std::string& name) { return name != no_tileset_name; }

struct MapDocument {
    std::string tileset_name = no_tileset_name;
    MapSize size;         // tile and map sizes; `pages` is the number of pages in use
    LayerGrid layers[3];  // layer 1, 2, 3

    LayerGrid& layer(int number) { return layers[number - 1]; }
    const LayerGrid& layer(int number) const { return layers[number - 1]; }
    std::int32_t cell(int layer_number, int page, int row, int column) const {
        return get_cell(layers[layer_number - 1], cell_index(page, row, column));
    }
    // Whether a tile-set image is named (line 1 is not "???").
    bool names_tileset() const { return ::names_tileset(tileset_name); }
};
