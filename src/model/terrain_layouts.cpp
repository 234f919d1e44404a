// The layout tables; see terrain_layouts.h.
#include "model/terrain_layouts.h"

namespace {

// Corners of two terrains, all 16 combinations in a 4 x 4 block: a tile's
// top-left corner is the second terrain in its odd columns, its top-right in
// columns 2 and 3, its bottom-left in odd rows, its bottom-right in rows 2 and 3.
const TerrainLayout corner16{"corner16",
                             TerrainKind::corner,
                             4,
                             4,
                             {"first", "second"},
                             {
                                 {0, 0, ".a.a.a.a"},
                                 {1, 0, ".a.a.a.b"},
                                 {2, 0, ".b.a.a.a"},
                                 {3, 0, ".b.a.a.b"},
                                 {0, 1, ".a.a.b.a"},
                                 {1, 1, ".a.a.b.b"},
                                 {2, 1, ".b.a.b.a"},
                                 {3, 1, ".b.a.b.b"},
                                 {0, 2, ".a.b.a.a"},
                                 {1, 2, ".a.b.a.b"},
                                 {2, 2, ".b.b.a.a"},
                                 {3, 2, ".b.b.a.b"},
                                 {0, 3, ".a.b.b.a"},
                                 {1, 3, ".a.b.b.b"},
                                 {2, 3, ".b.b.b.a"},
                                 {3, 3, ".b.b.b.b"},
                             }};

// The 47 tiles of a blob of the first terrain (a wall) in the second (a
// floor): a place is the first terrain where the blob goes on across it, a
// corner only where both its edges do. In the order of the places as bits
// (top 1, top-right 2, right 4, ... top-left 128), eight to a row.
const TerrainLayout blob47{
    "blob47",
    TerrainKind::mixed,
    8,
    6,
    {"wall", "floor"},
    {
        {0, 0, "bbbbbbbb"}, {1, 0, "abbbbbbb"}, {2, 0, "bbabbbbb"}, {3, 0, "ababbbbb"}, {4, 0, "aaabbbbb"},
        {5, 0, "bbbbabbb"}, {6, 0, "abbbabbb"}, {7, 0, "bbababbb"}, {0, 1, "abababbb"}, {1, 1, "aaababbb"},
        {2, 1, "bbaaabbb"}, {3, 1, "abaaabbb"}, {4, 1, "aaaaabbb"}, {5, 1, "bbbbbbab"}, {6, 1, "abbbbbab"},
        {7, 1, "bbabbbab"}, {0, 2, "ababbbab"}, {1, 2, "aaabbbab"}, {2, 2, "bbbbabab"}, {3, 2, "abbbabab"},
        {4, 2, "bbababab"}, {5, 2, "abababab"}, {6, 2, "aaababab"}, {7, 2, "bbaaabab"}, {0, 3, "abaaabab"},
        {1, 3, "aaaaabab"}, {2, 3, "bbbbaaab"}, {3, 3, "abbbaaab"}, {4, 3, "bbabaaab"}, {5, 3, "ababaaab"},
        {6, 3, "aaabaaab"}, {7, 3, "bbaaaaab"}, {0, 4, "abaaaaab"}, {1, 4, "aaaaaaab"}, {2, 4, "abbbbbaa"},
        {3, 4, "ababbbaa"}, {4, 4, "aaabbbaa"}, {5, 4, "abbbabaa"}, {6, 4, "abababaa"}, {7, 4, "aaababaa"},
        {0, 5, "abaaabaa"}, {1, 5, "aaaaabaa"}, {2, 5, "abbbaaaa"}, {3, 5, "ababaaaa"}, {4, 5, "aaabaaaa"},
        {5, 5, "abaaaaaa"}, {6, 5, "aaaaaaaa"},
    }};

}  // namespace

const std::vector<TerrainLayout>& terrain_layouts() {
    static const std::vector<TerrainLayout> all{corner16, blob47};
    return all;
}

const TerrainLayout* terrain_layout(const std::string& name) {
    for (const TerrainLayout& layout : terrain_layouts())
        if (name == layout.name) return &layout;
    return nullptr;
}

TerrainSet layout_terrain_set(const TerrainLayout& layout, const std::string& name, int first, int sheet_cols,
                              const std::string& a, const std::string& b) {
    TerrainSet set;
    set.name = name;
    set.kind = layout.kind;
    set.terrains = {{a, "#ff0000", -1, 1.0}, {b, "#0000ff", -1, 1.0}};
    const int first_col = first % sheet_cols, first_row = first / sheet_cols;
    for (const LayoutTile& t : layout.tiles) {
        TerrainTile tile;
        tile.tile = (first_row + t.row) * sheet_cols + first_col + t.col;
        bool all_a = true, all_b = true;
        for (int p = 0; p < 8; ++p) {
            const char c = t.places[p];
            tile.terrains[static_cast<std::size_t>(p)] = c == 'a' ? 1 : c == 'b' ? 2 : 0;
            all_a = all_a && (c == 'a' || c == '.');
            all_b = all_b && (c == 'b' || c == '.');
        }
        if (all_a) set.terrains[0].tile = tile.tile;
        if (all_b && set.terrains[1].tile < 0) set.terrains[1].tile = tile.tile;
        put_terrain_tile(set, tile);
    }
    set.tile = set.terrains[0].tile;
    return set;
}
