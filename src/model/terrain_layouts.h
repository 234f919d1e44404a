// The common layouts of terrain tiles on a sheet, as tables: a user lines the
// sheet up with one once and `tarvilo terrain init` makes the terrain set.
// The README draws each table. No display.
#pragma once

#include "model/terrain_set.h"

#include <string>
#include <vector>

// One tile of a layout: its column and row from the layout's first tile, and
// its places in wangid order: 'a' the first terrain, 'b' the second, '.' none.
struct LayoutTile {
    int col, row;
    const char* places;
};

struct TerrainLayout {
    const char* name;
    TerrainKind kind;
    int cols, rows;  // the block of the sheet it covers
    const char* default_terrains[2];
    std::vector<LayoutTile> tiles;
};

// corner16 and blob47; nullptr for another name.
const TerrainLayout* terrain_layout(const std::string& name);
const std::vector<TerrainLayout>& terrain_layouts();

// The set a layout gives with its first tile at sheet tile `first` of a
// sheet `sheet_cols` tiles wide, its terrains named `a` and `b`.
TerrainSet layout_terrain_set(const TerrainLayout& layout, const std::string& name, int first, int sheet_cols,
                              const std::string& a, const std::string& b);
