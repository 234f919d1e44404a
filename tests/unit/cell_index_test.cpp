// Where cells live in the layer grids: the plain formula for maps of up to
// 200 rows, and the storage of taller maps, which must neither overlap nor
// leave the grid for any shape the editor can make.
#include "core/editor_state.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CellIndex, PlainFormulaForMapsOfUpTo200Rows) {
    EXPECT_EQ(cell_index(1, 0, 0), 200000);
    EXPECT_EQ(cell_index(3, 7, 11), 3 * 200000 + 7 * 1000 + 11);
    EXPECT_EQ(cell_index(99, 199, 999), grid_cells - 1);
}

// The formula does not depend on the map's shape, so checking the two largest
// shapes (200 x 1000 and 1000 x 200) covers every smaller one.
TEST(CellIndex, LargestShapesUseDistinctSlotsInsideTheirPage) {
    struct Shape {
        int rows, cols;
    };
    for (Shape shape : {Shape{200, 1000}, Shape{1000, 200}}) {
        for (int page : {1, 57, 99}) {
            std::vector<bool> used(page_cells, false);
            for (int r = 0; r < shape.rows; ++r)
                for (int c = 0; c < shape.cols; ++c) {
                    int index = cell_index(page, r, c);
                    ASSERT_GE(index, page * page_cells) << r << "," << c;
                    ASSERT_LT(index, (page + 1) * page_cells) << r << "," << c;
                    ASSERT_FALSE(used[index - page * page_cells]) << "row " << r << " column " << c;
                    used[index - page * page_cells] = true;
                }
        }
    }
}

TEST(CellIndex, AddressableCellsAreThePageAndTheTallColumns) {
    struct Case {
        int row, col;
        bool addressable;
    };
    for (Case c : {Case{0, 0, true},
                   {199, 999, true},
                   {200, 0, true},
                   {999, 199, true},
                   {200, 200, false},
                   {1000, 0, false},
                   {0, 1000, false},
                   {-1, 0, false},
                   {0, -1, false}}) {
        EXPECT_EQ(cell_addressable(c.row, c.col), c.addressable) << c.row << "," << c.col;
    }
}

// Rows of the map area that bulk operations may fill, from column 0.
TEST(CellIndex, MapRowCellsStayInsideTheirSlots) {
    struct Case {
        int rows, cols, row, cells;
    };
    const int saved_rows = map_rows, saved_cols = map_cols;
    for (Case c : {Case{10, 15, 0, 15},
                   {200, 1000, 199, 1000},
                   {1000, 200, 999, 200},
                   {1000, 150, 500, 150},
                   {300, 300, 250, 200},
                   {300, 300, 10, 300},
                   {1200, 10, 1100, 0}}) {
        map_rows = c.rows;
        map_cols = c.cols;
        EXPECT_EQ(map_row_cells(c.row), c.cells) << c.rows << "x" << c.cols << " row " << c.row;
        if (c.cells > 0) {
            EXPECT_TRUE(cell_addressable(c.row, c.cells - 1));
        }
    }
    map_rows = saved_rows;
    map_cols = saved_cols;
}
