// Helpers for tests and benchmarks of the map view that set the editor state
// directly: a display with the program's resources, test tile-sets with
// transparent corners, and grids filled from a seed.
#pragma once

#include "harness.h"

#include <cstdint>
#include <string>

namespace harness {

// Loads a tile-set written by write_tileset as the program loads images: the
// mask colour made transparent; sets tileset_bitmap, tileset_cols and tileset_rows.
void use_tileset(const std::string& name);

// Fills rows x cols cells of a layer's current page from a seed: about one
// in `empty_one_in` cells empty, the rest tile numbers 0 to max_tile.
void fill_layer_randomly(int layer, int rows, int cols, int max_tile, int empty_one_in, unsigned seed);

// Sets every cell of a layer on the current page (all 200 x 1000 slots) to value.
void fill_whole_page(int layer, std::int32_t value);

}  // namespace harness

namespace harness {

// Writes a w x h image whose every pixel differs from its neighbours (so a
// source rectangle one pixel off shows), with scattered mask-colour pixels.
void write_pattern_tileset(const std::string& name, int w, int h);

}  // namespace harness
