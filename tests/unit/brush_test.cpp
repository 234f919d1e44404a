// Block brushes: where a stamp of a drag lands on its lattice, which block
// cell a pattern gives a map cell (left of and above its origin too), the
// palette block cut to the tile-set and the visible palette, and a pattern
// painted into a grid with holes, against the rule written out cell by cell.
#include "model/brush.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Brush, LatticeOriginIsTheStampCoveringThePointer) {
    struct Case {
        int anchor, size, pointer, origin;
    } cases[] = {
        {4, 3, 4, 4},    // the first stamp
        {4, 3, 6, 4},    // still inside it
        {4, 3, 7, 7},    // the next one, edge to edge
        {4, 3, 13, 13},  // 10 skipped: a jump lands on its own lattice position
        {4, 3, 3, 1},    // left of the anchor: the stamp that reaches it
        {4, 3, -2, -2},  // beyond the map's edge, so it is cut off there
        {0, 1, -5, -5},  // one cell wide: every cell
        {2, 16, 33, 18},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lattice_origin(c.anchor, c.size, c.pointer), c.origin)
            << "anchor " << c.anchor << " size " << c.size << " pointer " << c.pointer;
}

TEST(Brush, PatternCellUsesANonNegativeRemainder) {
    const Brush block{3, 2, {0, 1, 2, 10, 11, 12}};
    struct Case {
        int row, column, row0, column0;
        std::int32_t value;
    } cases[] = {
        {5, 5, 5, 5, 0},    {5, 7, 5, 5, 2},   {6, 8, 5, 5, 10},  // the origin, along, wrapped
        {4, 4, 5, 5, 12},   {3, 2, 5, 5, 0},   {0, 0, 5, 5, 11},  // above and left of the origin
        {-1, -1, 0, 0, 12}, {9, 29, 0, 0, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pattern_value(block, c.row, c.column, c.row0, c.column0), c.value)
            << "cell " << c.row << "," << c.column << " from " << c.row0 << "," << c.column0;
}

TEST(Brush, PaletteBlockIsCutToTheTileSetAndTheVisiblePalette) {
    struct Case {
        int pressed, pointer, count;
        IndexSpan visible, block;
    } cases[] = {
        {2, 2, 8, {0, 7}, {2, 2}},    // a click
        {2, 5, 8, {0, 7}, {2, 5}},    // dragged forwards
        {5, 1, 8, {0, 7}, {1, 5}},    // and backwards
        {2, 40, 8, {0, 19}, {2, 7}},  // past the tile-set's last tile
        {2, -3, 8, {0, 7}, {0, 2}},   // before its first
        {6, 30, 50, {3, 9}, {6, 9}},  // past what the palette shows
        {6, 0, 50, {3, 9}, {3, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(block_span(c.pressed, c.pointer, c.count, c.visible), c.block)
            << "pressed " << c.pressed << " pointer " << c.pointer;
    const Brush block = brush_of_tiles({1, 2}, {3, 4}, 8);
    EXPECT_EQ(block, (Brush{2, 2, {11, 12, 19, 20}}));
    EXPECT_FALSE(brush_of_tiles({1, 1}, {3, 3}, 8).block());
}

// A tall map (rows from 200 on live elsewhere in the page) so the runs' rows
// and columns must be found back right; a block with holes captured from the
// map, then painted over a rectangle whose origin is not its corner.
TEST(Brush, CapturedBlockPaintsAsAPatternAndHolesKeepCells) {
    static LayerGrid grid;
    const PageArea area{2, 300, 20};
    auto at = [](int row, int column) { return cell_index(2, row, column); };
    set_cell(grid, at(198, 0), 7);
    set_cell(grid, at(199, 1), 8);  // (198, 1) and (199, 0) empty: holes
    const Brush block = brush_of_cells(grid, area, 199, 1, 198, 0);
    ASSERT_EQ(block, (Brush{2, 2, {7, -1, -1, 8}}));
    EXPECT_EQ(first_tile(block), 7);
    EXPECT_EQ(first_tile(Brush{2, 1, {-1, 4}}), 4);
    EXPECT_EQ(first_tile(brush_of_cells(grid, area, 250, 5, 251, 9)), -1);

    // kept: a cell under a hole, and cells outside the rectangle
    for (int row = 197; row <= 203; ++row)
        for (int column = 2; column <= 9; ++column) set_cell(grid, at(row, column), 3);
    std::vector<std::vector<std::int32_t>> expected(300, std::vector<std::int32_t>(20));
    for (int row = 0; row < 300; ++row)
        for (int column = 0; column < 20; ++column) {
            expected[row][column] = get_cell(grid, at(row, column));
            if (row >= 197 && row <= 203 && column >= 3 && column <= 8) {
                const std::int32_t v = pattern_value(block, row, column, 203, 8);
                if (v >= 0) expected[row][column] = v;
            }
        }
    int changed_runs = 0;
    const std::int64_t changed = paint_pattern(grid, area, rectangle_runs(area, 203, 8, 197, 3), block, 203, 8,
                                               [&](const CellRun&) { ++changed_runs; });
    EXPECT_EQ(changed, 7 * 3);  // half of each row lies under a tile, the other half under a hole
    EXPECT_EQ(changed_runs, 7);
    for (int row = 0; row < 300; ++row)
        for (int column = 0; column < 20; ++column)
            ASSERT_EQ(get_cell(grid, at(row, column)), expected[row][column]) << row << "," << column;
    // painted again: nothing changes, nothing is kept
    EXPECT_EQ(paint_pattern(grid, area, rectangle_runs(area, 203, 8, 197, 3), block, 203, 8,
                            [&](const CellRun&) { ++changed_runs; }),
              0);
    EXPECT_EQ(changed_runs, 7);
}
