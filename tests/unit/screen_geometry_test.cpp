// The map view's screen geometry: a cell's screen rectangle maps back to the
// cell at its corners and not one pixel beyond, at every tile size the editor
// holds, and the cells in sight and the readouts agree with those rectangles.
#include "picture/screen_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// ---- every zoom step ----

// Cell c starts at floor(c x tile x step) of the drawn map; every screen pixel
// of its rectangle maps back to it, and the pixel after it to the next cell.
TEST(ScreenGeometry, AtEveryStepCellsStartWhereTheStepPutsThemAndMapBack) {
    for (int step = 0; step < view_step_count; ++step)
        for (int tw : {8, 13, 20, 60})
            for (int sx : {0, 1, 7, 123}) {
                const ViewScale s = view_step_scale(step);
                const ScreenGeometry g{tw, tw + 4, sx, sx + 3, s.scale, s.shrink};
                for (int column : {0, 1, 2, 3, 5, 7, 199, 999}) {
                    const ScreenRect r = cell_rect(g, {column, column});
                    const long long start = static_cast<long long>(column) * tw * s.scale / s.shrink;
                    ASSERT_EQ(r.x, start - sx) << step << " " << tw << " " << column;
                    for (int x = r.x; x < r.x + r.width; ++x)
                        ASSERT_EQ(cell_at(g, x, r.y).column, column) << "step " << step << " tile " << tw;
                    ASSERT_EQ(cell_at(g, r.x + r.width, r.y).column, column + (r.width > 0 ? 1 : 0));
                    ASSERT_EQ(cell_at(g, r.x, r.y + r.height - 1).row, column);
                }
            }
}

// A step about a point keeps the map point under it: at the same map pixel
// going up or between whole scales, within the new step's pixel going down.
TEST(ScreenGeometry, AStepKeepsTheMapPointUnderThePointer) {
    const int cols = 1000, rows = 1000, tw = 20, th = 20;
    for (int from = 0; from < view_step_count; ++from)
        for (int to : {from - 1, from + 1}) {
            if (to < 0 || to >= view_step_count) continue;
            for (int px : {0, 37, 400, 799})
                for (int py : {0, 225, 449}) {
                    const ViewScale s = view_step_scale(from);
                    // well inside the map, so no limit moves the view
                    ScreenGeometry g{tw, th, 0, 0, s.scale, s.shrink};
                    g.scroll_x = drawn_map_width(g, cols) / 3;
                    g.scroll_y = drawn_map_height(g, rows) / 3;
                    const ScreenGeometry n = rescaled_about(g, view_step_scale(to), px, py, cols, rows);
                    const ViewScale t = view_step_scale(to);
                    ASSERT_EQ(n.scale, t.scale);
                    ASSERT_EQ(n.shrink, t.shrink);
                    // the map pixel under the pointer before, and the span of map pixels under it after
                    const int before_x = map_x_at(g, px), after_x = map_x_at(n, px);
                    const int before_y = map_y_at(g, py), after_y = map_y_at(n, py);
                    const int span = t.shrink;  // map pixels one screen pixel covers after
                    ASSERT_TRUE(before_x >= after_x && before_x < after_x + std::max(span, g.shrink))
                        << from << "->" << to << " at " << px << ": " << before_x << " vs " << after_x;
                    ASSERT_TRUE(before_y >= after_y && before_y < after_y + std::max(span, g.shrink))
                        << from << "->" << to << " at " << py << ": " << before_y << " vs " << after_y;
                }
        }
}

// Scrolled as far right and down as the limits let it at each step, the map's
// last column and row end within the view's last pixels, and one step more is
// refused; a step about a point never leaves the view beyond those limits.
TEST(ScreenGeometry, TheScrollLimitsPutTheMapsEdgeOnTheViewsEdgeAtEveryStep) {
    const int cols = 1000, rows = 200;
    for (int step = 0; step < view_step_count; ++step)
        for (int tw : {8, 20, 64}) {
            const ViewScale s = view_step_scale(step);
            ScreenGeometry g{tw, tw, 0, 0, s.scale, s.shrink};
            const int w = drawn_map_width(g, cols), h = drawn_map_height(g, rows);
            const int th_drawn = std::max(1, drawn_edge(1, tw, s.scale, s.shrink));
            while (may_scroll_view_right(view_right_edge(g), w)) g.scroll_x += 5;
            while (may_scroll_view_down(view_bottom_edge(g), h)) g.scroll_y += 5;
            if (w > 800) {
                const ScreenRect last = cell_rect(g, {0, cols - 1});
                EXPECT_GE(last.x + last.width, 800 - 5) << "step " << step << " tile " << tw;
                EXPECT_LE(last.x + last.width, 800 + 9) << "step " << step << " tile " << tw;
                EXPECT_TRUE(may_scroll_view_left(view_right_edge(g), w));
            }
            if (h > 450) {
                const ScreenRect last = cell_rect(g, {rows - 1, 0});
                EXPECT_GE(last.y + last.height, 450 - 5) << "step " << step << " tile " << tw;
                EXPECT_LE(last.y + last.height, 450 + 9) << "step " << step << " tile " << tw;
                EXPECT_TRUE(may_scroll_view_up(view_bottom_edge(g), h, th_drawn));
            }
            for (int to = 0; to < view_step_count; ++to) {
                const ScreenGeometry n = rescaled_about(g, view_step_scale(to), 799, 449, cols, rows);
                EXPECT_LE(n.scroll_x, last_scroll_x(n, cols));
                EXPECT_LE(n.scroll_y, last_scroll_y(n, rows));
                EXPECT_TRUE(n.scroll_x == 0 || may_scroll_view_left(view_right_edge(n), drawn_map_width(n, cols)));
                EXPECT_TRUE(n.scroll_y == 0 || may_scroll_view_up(view_bottom_edge(n), drawn_map_height(n, rows),
                                                                  std::max(1, drawn_edge(1, tw, n.scale, n.shrink))));
            }
        }
}

// The readouts keep their meaning at every step: whole columns and rows of the
// map beyond the view's edges; at 1:1 they are the 1:1 functions.
TEST(ScreenGeometry, TheReadoutsCountTheCellsBeyondTheViewsEdgesAtEveryStep) {
    for (int sx : scrolls) {
        const ScreenGeometry one{20, 30, sx, sx};
        const HiddenCells h = hidden_cells(one, 1000, 200);
        EXPECT_EQ(h.left, columns_hidden_left(view_right_edge(one), 20));
        EXPECT_EQ(h.right, columns_hidden_right(view_right_edge(one), 20000, 20));
        EXPECT_EQ(h.above, rows_hidden_above(view_bottom_edge(one), 30));
        EXPECT_EQ(h.below, rows_hidden_below(view_bottom_edge(one), 6000, 30));
    }
    // at 1/8, scrolled 50 screen pixels: 400 map pixels, 20 columns of 20 pixels hidden left;
    // the view covers 6400 x 3600 map pixels
    const HiddenCells eighth = hidden_cells({20, 20, 50, 25, 1, 8}, 1000, 200);
    EXPECT_EQ(eighth.left, 20);
    EXPECT_EQ(eighth.right, (20000 - 400 - 6400) / 20);
    EXPECT_EQ(eighth.above, 10);
    EXPECT_EQ(eighth.below, (4000 - 200 - 3600) / 20);
    // at 3x, scrolled 300 screen pixels: 100 map pixels, 5 columns
    const HiddenCells triple = hidden_cells({20, 20, 300, 0, 3, 1}, 1000, 200);
    EXPECT_EQ(triple.left, 5);
    EXPECT_EQ(triple.right, (20000 - 100 - 266) / 20);
}

// A cell of which the view shows a screen pixel is not hidden; the blank where
// the view lies past the map's edge counts as at 1:1, in screen pixels, so the
// readouts show 0 at the scroll limits at every step.
TEST(ScreenGeometry, TheReadoutsCountWhollyHiddenCellsAndTheBlankPastTheMapAsAtOneToOne) {
    // At 1:1 the design's four, also pushed past the map's corner and on maps narrower than the view.
    for (int tw : {8, 20})
        for (int sx : {-9, -5, -1, 0, 37})
            for (int cols : {30, 1000}) {
                const ScreenGeometry one{tw, tw, sx, sx};
                const HiddenCells h = hidden_cells(one, cols, 15);
                EXPECT_EQ(h.left, columns_hidden_left(view_right_edge(one), tw)) << tw << " " << sx << " " << cols;
                EXPECT_EQ(h.right, columns_hidden_right(view_right_edge(one), cols * tw, tw)) << tw << " " << sx;
                EXPECT_EQ(h.above, rows_hidden_above(view_bottom_edge(one), tw)) << tw << " " << sx;
                EXPECT_EQ(h.below, rows_hidden_below(view_bottom_edge(one), 15 * tw, tw)) << tw << " " << sx;
            }
    // At 3x scrolled 401: the right edge at map pixel 400 1/3, one screen pixel
    // into column 20, which is shown; columns 21 to 999 are hidden.
    EXPECT_EQ(hidden_cells({20, 20, 401, 0, 3, 1}, 1000, 200).right, 979);
    // and 2 screen pixels into row 10 (from map pixel 200) at the bottom, scrolled 152
    EXPECT_EQ(hidden_cells({20, 20, 0, 152, 3, 1}, 1000, 200).below, 189);
    // At 1/8 a map of 1000 x 475 screen pixels scrolled to its limits, 5 pixels
    // past each edge: 40 map pixels, two cells of them, but 0 shown as at 1:1.
    const HiddenCells right_end = hidden_cells({20, 20, 205, 30, 1, 8}, 400, 190);
    EXPECT_EQ(right_end.right, 0);
    EXPECT_EQ(right_end.below, 0);
    const HiddenCells left_end = hidden_cells({20, 20, -5, -5, 1, 8}, 400, 190);
    EXPECT_EQ(left_end.left, 0);
    EXPECT_EQ(left_end.above, 0);
    // A map of 250 x 125 screen pixels at 1/8: 550 and 325 blank pixels, 27 and 16 tiles of them.
    const HiddenCells small = hidden_cells({20, 20, 0, 0, 1, 8}, 100, 50);
    EXPECT_EQ(small.right, -27);
    EXPECT_EQ(small.below, -16);
}

// The fitting step: the largest at which the whole map lies in 800 x 450, else 1/8.
TEST(ScreenGeometry, TheFittingStepIsTheLargestThatShowsTheWholeMap) {
    EXPECT_EQ(view_step_scale(step_fitting_map(20, 20, 40, 22)).scale, 1);  // 800 x 440 fits at 1:1
    EXPECT_EQ(view_step_scale(step_fitting_map(20, 20, 40, 22)).shrink, 1);
    EXPECT_EQ(view_step_scale(step_fitting_map(20, 20, 10, 5)).scale, 4);    // 800 x 400 at 4x
    EXPECT_EQ(view_step_scale(step_fitting_map(20, 20, 13, 7)).scale, 3);    // 780 x 420 at 3x
    EXPECT_EQ(view_step_scale(step_fitting_map(20, 20, 80, 40)).shrink, 2);  // 1600 x 800 at 1/2
    EXPECT_EQ(step_fitting_map(20, 20, 1000, 200), 0);                       // fits at no step: 1/8
    EXPECT_STREQ(view_step_label(0), "1/8");
    EXPECT_STREQ(view_step_label(5), "3x");
    EXPECT_STREQ(view_step_label(view_step_1to1), "");
}
