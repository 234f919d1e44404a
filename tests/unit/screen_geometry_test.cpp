// The map view's screen geometry: a cell's screen rectangle maps back to the
// cell at its corners and not one pixel beyond, at every tile size the editor
// holds, and the cells in sight and the readouts agree with those rectangles.
#include "picture/screen_geometry.h"

#include <gtest/gtest.h>

namespace {

constexpr int scrolls[] = {0, 1, 7, 19, 60, 123, 1999};

}  // namespace

TEST(ScreenGeometry, EveryCellsRectangleMapsBackToTheCellAtEveryTileSize) {
    for (int scale : {1, 2})
        for (int tw = 8; tw <= 256; ++tw)
            for (int th : {8, tw, 256 + 8 - tw}) {
                for (int sx : scrolls) {
                    const ScreenGeometry g{tw, th, sx, sx / 2 + 3, scale};
                    for (int row : {0, 1, 5, 199, 200, 999})
                        for (int column : {0, 1, 13, 199, 999}) {
                            const MapCell cell{row, column};
                            const ScreenRect r = cell_rect(g, cell);
                            ASSERT_EQ(r.width, tw * scale);
                            ASSERT_EQ(r.height, th * scale);
                            ASSERT_EQ(cell_at(g, r.x, r.y), cell) << tw << "x" << th << " scroll " << sx;
                            ASSERT_EQ(cell_at(g, r.x + r.width - 1, r.y + r.height - 1), cell)
                                << tw << "x" << th << " scroll " << sx << " scale " << scale;
                            ASSERT_EQ(cell_at(g, r.x + r.width, r.y + r.height), (MapCell{row + 1, column + 1}))
                                << tw << "x" << th << " scroll " << sx << " scale " << scale;
                        }
                }
            }
}

// A point up to a cell left of or above the map's corner counts as row or
// column 0, as painting and the tools have always found it.
TEST(ScreenGeometry, PointsJustLeftOfOrAboveTheMapFallInTheFirstCell) {
    const ScreenGeometry g{20, 30, 0, 0};
    EXPECT_EQ(cell_at(g, -19, -29), (MapCell{0, 0}));
    EXPECT_EQ(cell_at(g, -20, 0), (MapCell{0, -1}));
    EXPECT_EQ(cell_at(g, 0, -30), (MapCell{-1, 0}));
    EXPECT_TRUE(over_map_view(449));
    EXPECT_FALSE(over_map_view(450));
}

// Every cell whose rectangle reaches into the 800 x 450 view is among the
// cells the view draws.
TEST(ScreenGeometry, TheCellsInSightHoldEveryCellThatReachesIntoTheView) {
    for (int tw = 8; tw <= 120; tw += 7)
        for (int sx : scrolls) {
            const ScreenGeometry g{tw, tw + 3, sx, sx + 11};
            const ViewWindow w = visible_cells(g);
            for (int row = 0; row < 200; ++row)
                for (int column = 0; column < 300; ++column) {
                    const ScreenRect r = cell_rect(g, {row, column});
                    const bool in_sight =
                        r.x + r.width > 0 && r.x < view_screen_width && r.y + r.height > 0 && r.y < view_screen_height;
                    if (!in_sight) continue;
                    ASSERT_TRUE(row >= w.first_row && row <= w.last_row && column >= w.first_col &&
                                column <= w.last_col)
                        << "cell " << row << "," << column << " tile " << tw << " scroll " << sx;
                }
        }
}

// The left and top readouts count the whole columns and rows scrolled out of
// sight: those whose rectangle ends at or before the view's edge.
TEST(ScreenGeometry, TheLeftAndTopReadoutsCountTheCellsScrolledWhollyOutOfSight) {
    for (int tw = 8; tw <= 120; tw += 5)
        for (int sx : scrolls) {
            const ScreenGeometry g{tw, tw, sx, sx};
            int left = 0;
            while (cell_rect(g, {0, left}).x + tw <= 0) ++left;
            int above = 0;
            while (cell_rect(g, {above, 0}).y + tw <= 0) ++above;
            EXPECT_EQ(columns_hidden_left(view_right_edge(g), tw), left) << tw << " " << sx;
            EXPECT_EQ(rows_hidden_above(view_bottom_edge(g), tw), above) << tw << " " << sx;
        }
}
