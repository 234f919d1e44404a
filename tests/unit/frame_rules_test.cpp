// Scroll limits and readouts of the editor's frame.
#include "core/frame_rules.h"

#include <gtest/gtest.h>

// Pushes the right edge as far as right steps of 2 and 5 allow, in the order given.
static int push_right(int edge, int map_width, std::initializer_list<int> steps) {
    for (int step : steps)
        if (may_scroll_view_right(edge, map_width)) edge += step;
    return edge;
}

TEST(ViewLimits, MixedStepsNeverLeaveTheViewStuck) {
    const int width = 900;  // 15 columns of 60 pixels
    for (int edges = 0; edges < 60; ++edges) {
        // some 2-pixel edge steps, then 5-pixel arrow steps until they stop
        int edge = 800;
        for (int i = 0; i < edges && may_scroll_view_right(edge, width); ++i) edge += 2;
        while (may_scroll_view_right(edge, width)) edge += 5;
        EXPECT_LE(edge, width + 9);
        EXPECT_TRUE(may_scroll_view_left(edge, width)) << "edge " << edge << " after " << edges << " edge steps";
    }
    EXPECT_EQ(push_right(800, width, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}), 905);
}

TEST(ViewLimits, NarrowMapsDoNotMoveSideways) {
    for (int width : {300, 780, 788}) {
        EXPECT_FALSE(may_scroll_view_right(800, width)) << width;
        EXPECT_FALSE(may_scroll_view_left(800, width)) << width;
    }
    EXPECT_FALSE(may_scroll_view_left(795, 2000));  // nine pixels past the left edge is the limit
    EXPECT_TRUE(may_scroll_view_left(796, 2000));
}

TEST(ViewLimits, VerticalLimits) {
    EXPECT_TRUE(may_scroll_view_down(754, 600));
    EXPECT_FALSE(may_scroll_view_down(755, 600));
    EXPECT_TRUE(may_scroll_view_up(596, 600, 60));
    EXPECT_FALSE(may_scroll_view_up(595, 600, 60));
}

// Down steps of 2 and 5 pixels, in any mix, stop at most at H + 159; from
// there an up step is allowed for every tile height the editor holds.
TEST(ViewLimits, SmallTilesScrollBackFromTheBottom) {
    for (int tile_h = 8; tile_h <= 24; ++tile_h) {
        const int height = 60 * tile_h;
        for (int twos = 0; twos < 40; ++twos) {
            int edge = 600;
            for (int i = 0; i < twos && may_scroll_view_down(edge, height); ++i) edge += 2;
            while (may_scroll_view_down(edge, height)) edge += 5;
            EXPECT_LE(edge, height + 159);
            EXPECT_TRUE(may_scroll_view_up(edge, height, tile_h)) << "tile " << tile_h << ", edge " << edge;
        }
    }
    // tiles of 20 pixels and more keep H + th x th + 7
    EXPECT_TRUE(may_scroll_view_up(600 + 407, 600, 20));
    EXPECT_FALSE(may_scroll_view_up(600 + 408, 600, 20));
    EXPECT_FALSE(may_scroll_view_up(600 + 160, 600, 8));
}

TEST(Readouts, StartOfA15By10MapOf60PixelTiles) {
    EXPECT_EQ(columns_hidden_left(800, 60), 0);
    EXPECT_EQ(columns_hidden_right(800, 900, 60), 1);
    EXPECT_EQ(rows_hidden_above(600, 60), 0);
    EXPECT_EQ(rows_hidden_below(600, 600, 60), 2);
}

TEST(Readouts, APushPastAnEdgeTruncatesToZero) {
    EXPECT_EQ(columns_hidden_left(791, 60), 0);  // view 9 pixels left of the map
    EXPECT_EQ(columns_hidden_right(905, 900, 60), 0);
    EXPECT_EQ(rows_hidden_above(591, 20), 0);
}
