// The map view's pure computations: the window of cells, the source rectangle
// of a tile cut to the image, and when the area beyond a small map is blacked out.
#include "picture/map_view_geometry.h"

#include <gtest/gtest.h>

#include <climits>

TEST(MapViewWindow, FirstCellsTruncateTowardZeroAndOneExtraRowAndColumnAreDrawn) {
    struct Case {
        int sx, sy, tw, th;
        ViewWindow expected;
    };
    for (Case c : {Case{0, 0, 60, 60, {0, 8, 0, 14}}, Case{-9, -9, 60, 60, {0, 8, 0, 14}},
                   Case{-6, 0, 20, 20, {0, 23, 0, 41}}, Case{105, 159, 60, 60, {2, 10, 1, 15}},
                   Case{36, 0, 37, 37, {0, 13, 0, 22}}, Case{19209, 3559, 20, 20, {177, 200, 960, 1001}}}) {
        ViewWindow w = map_view_window(c.sx, c.sy, c.tw, c.th);
        EXPECT_EQ(w.first_row, c.expected.first_row) << c.sx << "," << c.sy;
        EXPECT_EQ(w.last_row, c.expected.last_row) << c.sx << "," << c.sy;
        EXPECT_EQ(w.first_col, c.expected.first_col) << c.sx << "," << c.sy;
        EXPECT_EQ(w.last_col, c.expected.last_col) << c.sx << "," << c.sy;
    }
}

TEST(TileSource, RectangleOfATileCutToTheImage) {
    struct Case {
        int n, cols, tw, th, iw, ih;
        TileSource expected;
    };
    for (Case c : {
             Case{0, 4, 60, 60, 250, 130, {0, 0, 59, 59}},
             Case{5, 4, 60, 60, 250, 130, {60, 60, 59, 59}},
             Case{3, 4, 60, 60, 250, 130, {180, 0, 59, 59}},   // 250 wide: the whole tile fits
             Case{3, 4, 60, 60, 230, 130, {180, 0, 50, 59}},   // only 50 columns lie inside
             Case{9, 4, 60, 60, 250, 130, {60, 120, 59, 10}},  // a third row of which 10 rows exist
             Case{13, 4, 60, 60, 250, 130, {0, 0, 0, 0}},      // below the image
             Case{-1, 4, 60, 60, 250, 130, {0, 0, 0, 0}},      // empty cell
             Case{0, 0, 60, 60, 50, 300, {0, 0, 0, 0}},        // image narrower than a tile
             Case{INT_MAX, 1, 60, 60, 60, 60, {0, 0, 0, 0}},   // no overflow for huge numbers
             Case{INT_MAX, 3, 1000, 1000, 3000, 1000, {0, 0, 0, 0}},
         }) {
        TileSource s = tile_source(c.n, c.cols, c.tw, c.th, c.iw, c.ih);
        if (c.expected.empty()) {
            EXPECT_TRUE(s.empty()) << c.n;
            continue;
        }
        EXPECT_EQ(s.x, c.expected.x) << c.n;
        EXPECT_EQ(s.y, c.expected.y) << c.n;
        EXPECT_EQ(s.w, c.expected.w) << c.n;
        EXPECT_EQ(s.h, c.expected.h) << c.n;
    }
}

TEST(MapFitsView, OnlyWhenSmallerThanTheViewBothWays) {
    EXPECT_TRUE(map_fits_view(5, 3, 60, 60));
    EXPECT_TRUE(map_fits_view(39, 22, 20, 20));  // 780 x 440
    EXPECT_FALSE(map_fits_view(40, 3, 20, 20));  // 800 wide
    EXPECT_FALSE(map_fits_view(20, 3, 60, 60));  // 1200 wide
    EXPECT_FALSE(map_fits_view(5, 8, 60, 60));   // 480 tall
    EXPECT_TRUE(map_fits_view(13, 7, 61, 64));   // 793 x 448
    EXPECT_FALSE(map_fits_view(1000, 1000, 100000, 100000));
}
