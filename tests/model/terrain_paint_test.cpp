// Painting terrain on a block of cells: which places the painted cells take
// for each kind of set, which neighbours get their tiles again, and that
// strokes apart from each other give the same cells in either order.
#include "model/terrain_paint.h"
#include "model/terrain_layouts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A set of two terrains of `kind` with a tile for every combination of the
// places the kind counts: tile n has terrain 1 + (bit k of n) at its k-th counting place.
TerrainSet every_combination(TerrainKind kind) {
    TerrainSet set;
    set.kind = kind;
    set.terrains = {{"a"}, {"b"}};
    std::vector<int> places;
    for (int p = 0; p < 8; ++p)
        if (place_counts(kind, p)) places.push_back(p);
    for (int n = 0; n < (1 << places.size()); ++n) {
        TerrainTile tile;
        tile.tile = n;
        for (std::size_t k = 0; k < places.size(); ++k)
            tile.terrains[static_cast<std::size_t>(places[k])] = static_cast<std::uint8_t>(1 + ((n >> k) & 1));
        set.tiles.push_back(tile);
    }
    return set;
}

struct Cells {
    int rows, cols;
    std::vector<std::int32_t> cells;
    CellBlock block() { return {cells.data(), rows, cols, cols, 1, 0, 0}; }
    std::int32_t at(int r, int c) const { return cells[static_cast<std::size_t>(r) * cols + c]; }
};

std::vector<std::uint8_t> one_cell(int rows, int cols, int r, int c) {
    std::vector<std::uint8_t> painted(static_cast<std::size_t>(rows) * cols, 0);
    painted[static_cast<std::size_t>(r) * cols + c] = 1;
    return painted;
}

}  // namespace

// The middle of a 5 x 5 block of terrain a painted b: which cells change and
// which places of theirs take b, per kind of set.
TEST(TerrainPaint, EachKindPaintsItsPlacesAndTheNeighboursSharingThem) {
    struct Case {
        TerrainKind kind;
        int changed;  // the cell itself and the neighbours sharing a place with it
    };
    for (const Case& c : {Case{TerrainKind::corner, 9}, Case{TerrainKind::edge, 5}, Case{TerrainKind::mixed, 9}}) {
        SCOPED_TRACE(terrain_kind_name(c.kind));
        const TerrainSet set = every_combination(c.kind);
        const TerrainRule rule(set);
        Cells cells{5, 5, std::vector<std::int32_t>(25, 0)};  // tile 0: a everywhere
        const TerrainPaint paint = paint_terrain(rule, cells.block(), one_cell(5, 5, 2, 2), 2);
        EXPECT_EQ(paint.changed, c.changed);
        EXPECT_TRUE(paint.inexact.empty());
        for (int r = 0; r < 5; ++r)
            for (int col = 0; col < 5; ++col) {
                const TerrainId& t = *rule.claims(cells.at(r, col));
                // Place p of cell (r, col) touches the middle cell's square when its point lies on it.
                for (int p = 0; p < 8; ++p) {
                    if (!place_counts(c.kind, p)) continue;
                    // The place's point, in half cells from the cell's top-left corner.
                    static constexpr int px[8] = {1, 2, 2, 2, 1, 0, 0, 0}, py[8] = {0, 0, 1, 2, 2, 2, 1, 0};
                    const int x = 2 * col + px[p], y = 2 * r + py[p];
                    const bool on_middle = x >= 4 && x <= 6 && y >= 4 && y <= 6;
                    EXPECT_EQ(t[static_cast<std::size_t>(p)], on_middle ? 2 : 1) << r << "," << col << " place " << p;
                }
            }
    }
}

// Empty cells and tiles of no set around a painted cell stay; the painted empty cell takes a tile.
TEST(TerrainPaint, EmptyCellsAndTilesOfNoSetAreLeftAlone) {
    const TerrainSet set = every_combination(TerrainKind::corner);
    const TerrainRule rule(set);
    Cells cells{3, 3, {-1, 500, -1, 0, -1, 0, -1, 0, 700}};
    const TerrainPaint paint = paint_terrain(rule, cells.block(), one_cell(3, 3, 1, 1), 2);
    EXPECT_EQ(cells.cells[0], -1);
    EXPECT_EQ(cells.cells[1], 500);
    EXPECT_EQ(cells.cells[2], -1);
    EXPECT_EQ(cells.cells[6], -1);
    EXPECT_EQ(cells.cells[8], 700);
    EXPECT_EQ(cells.at(1, 1), 15);  // b at all four corners
    EXPECT_EQ(paint.changed, 4);    // the middle and its three neighbours of the set
}

// Strokes whose places lie apart, on a corner16 sheet as `terrain init` lays it
// out, give the same cells in either order; a cell sharing nothing with either stays.
TEST(TerrainPaint, StrokesApartGiveTheSameCellsInEitherOrder) {
    const TerrainSet set = layout_terrain_set(*terrain_layout("corner16"), "ground", 0, 4, "grass", "sand");
    const TerrainRule rule(set);
    const std::vector<std::int32_t> start(8 * 8, 0);
    auto paint = [&](Cells& cells, int r, int c, std::uint8_t t) {
        paint_terrain(rule, cells.block(), one_cell(8, 8, r, c), t);
    };
    Cells one{8, 8, start}, other{8, 8, start};
    paint(one, 2, 2, 2);
    paint(one, 2, 4, 2);
    paint(one, 5, 5, 2);
    paint(other, 5, 5, 2);
    paint(other, 2, 4, 2);
    paint(other, 2, 2, 2);
    EXPECT_EQ(one.cells, other.cells);
    EXPECT_NE(one.cells, start);
    EXPECT_EQ(one.at(7, 0), 0);
    EXPECT_TRUE(disagreeing_cells(rule, one.block()).empty());
}

// A terrain beside another that no tile joins it with: the cells between are noted as given the nearest tile.
TEST(TerrainPaint, CellsWithoutATileOfTheirTerrainsAreNoted) {
    TerrainSet set = every_combination(TerrainKind::corner);
    set.terrains.push_back({"c"});
    TerrainTile all_c;
    all_c.tile = 16;
    all_c.terrains = {0, 3, 0, 3, 0, 3, 0, 3};
    set.tiles.push_back(all_c);
    const TerrainRule rule(set);
    Cells cells{3, 3, std::vector<std::int32_t>(9, 0)};
    const TerrainPaint paint = paint_terrain(rule, cells.block(), one_cell(3, 3, 1, 1), 3);
    EXPECT_EQ(cells.at(1, 1), 16);
    EXPECT_EQ(paint.inexact.size(), 8u);  // every neighbour: a and c meet, no tile has both
}
