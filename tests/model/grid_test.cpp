// The layer grid on its own: every cell empty when made, cells kept apart,
// fills bounded to their range, and the row limits of tall and wide maps.
#include "model/grid.h"

#include <gtest/gtest.h>

#include <climits>

TEST(LayerGrid, ReadsEmptyEverywhereWhenMade) {
    LayerGrid grid;
    for (int index : {0, 1, page_cells - 1, page_cells, cell_index(57, 199, 999), grid_cells - 1})
        EXPECT_EQ(get_cell(grid, index), -1) << index;
}

TEST(LayerGrid, KeepsEveryValueOfTheIntRange) {
    LayerGrid grid;
    const std::int32_t values[] = {0, 1, 999, 1000, -1, -2, INT_MAX, INT_MIN};
    for (int k = 0; k < 8; ++k) set_cell(grid, cell_index(3, k, 7), values[k]);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(get_cell(grid, cell_index(3, k, 7)), values[k]);
    EXPECT_EQ(get_cell(grid, cell_index(3, 0, 6)), -1) << "a neighbour stays empty";
}

TEST(LayerGrid, FillTouchesOnlyItsRange) {
    LayerGrid grid;
    const int first = cell_index(2, 5, 10);
    fill_cells(grid, first, 20, 4);
    EXPECT_EQ(get_cell(grid, first - 1), -1);
    EXPECT_EQ(get_cell(grid, first), 4);
    EXPECT_EQ(get_cell(grid, first + 19), 4);
    EXPECT_EQ(get_cell(grid, first + 20), -1);
    fill_cells(grid, 0, grid_cells, -1);
    EXPECT_EQ(get_cell(grid, first), -1) << "a clear of the whole grid empties it again";
}

TEST(LayerGrid, SubscriptReadsAndAssignsLikeTheFunctions) {
    LayerGrid grid;
    grid[cell_index(1, 0, 0)] = 12;
    grid[cell_index(1, 0, 1)] = grid[cell_index(1, 0, 0)];
    EXPECT_EQ(get_cell(grid, cell_index(1, 0, 1)), 12);
    const LayerGrid& read_only = grid;
    EXPECT_EQ(read_only[cell_index(1, 0, 1)], 12);
}

TEST(GridGeometry, RowCellsOfEveryShape) {
    struct Case {
        int row, cols, cells;
    };
    const Case cases[] = {
        {0, 15, 15},     {199, 1000, 1000}, {199, 1200, 1000}, {200, 200, 200}, {999, 150, 150},
        {200, 1000, 200}, {1000, 10, 0},    {-1, 10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(map_row_cells(c.row, c.cols), c.cells) << c.row << " " << c.cols;
}

TEST(GridGeometry, TallRowsUseSlotsOfTheirOwnInsideThePage) {
    // Rows 200..999 of a 200-column map land in columns 200..999 of the page's first rows.
    EXPECT_EQ(cell_index(1, 200, 0), cell_index(1, 0, 200));
    EXPECT_EQ(cell_index(1, 999, 199), cell_index(1, 199, 999));
    EXPECT_TRUE(cell_addressable(999, 199));
    EXPECT_FALSE(cell_addressable(200, 200));
    EXPECT_FALSE(cell_addressable(1000, 0));
    EXPECT_LT(cell_index(99, 999, 199), grid_cells);
}
