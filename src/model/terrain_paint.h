// Painting terrain onto a block of cells: the painted cells' corners and
// edges (those the set's kind counts) take the terrain, the other places keep
// the terrains the tiles claim (model/autotile.h), and every painted cell and
// every claiming cell that shares a changed place with one gets its tile again
// by the autotile rule. No display.
#pragma once

#include "model/autotile.h"

#include <cstdint>
#include <vector>

// What a paint did to the block: cells given another tile, and the cells
// chosen again for which the set has no tile of their terrains (the nearest
// was taken), by (row, column) in the block.
struct TerrainPaint {
    long long changed = 0;
    std::vector<std::pair<int, int>> chosen;   // every cell chosen again
    std::vector<std::pair<int, int>> inexact;  // those of them given the nearest tile
};

// Paints `terrain` (1 to the set's terrain count) over the cells of `block`
// marked in `painted` (one byte per cell, row by row). The block must reach
// two cells beyond the painted ones wherever the map goes on there, so that
// the places of their neighbours are read from every cell meeting at them.
TerrainPaint paint_terrain(const TerrainRule& rule, const CellBlock& block, const std::vector<std::uint8_t>& painted,
                           std::uint8_t terrain);
