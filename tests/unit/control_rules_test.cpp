// Hot zones of the control panel, the zoom ratio text, the page step rules and
// the page bookkeeping.
#include "views/control_rules.h"

#include <gtest/gtest.h>

#include <string>

struct PointerCase {
    int x, y;
    int expected;
};

TEST(CommandButtons, HotZonesAreStrictlyInsideTheFaces) {
    const PointerCase cases[] = {
        {583, 525, 1}, {683, 543, 1}, {636, 534, 1},                 // corners just inside, and the middle
        {582, 534, 0}, {684, 534, 0}, {636, 524, 0}, {636, 544, 0},  // on the edges of button 1
        {685, 534, 0}, {686, 534, 0}, {687, 534, 0}, {688, 534, 0},  // between buttons 1 and 2
        {689, 534, 2}, {789, 534, 2}, {790, 534, 0}, {636, 545, 0},
        {636, 547, 0}, {636, 548, 0}, {636, 549, 3},  // between rows 1 and 2
        {738, 558, 4}, {636, 582, 5}, {738, 582, 6}, {789, 591, 6},
        {789, 592, 0}, {700, 520, 0}, {300, 582, 0}, {738, 600, 0},
    };
    for (const PointerCase& c : cases)
        EXPECT_EQ(command_button_at(c.x, c.y), c.expected) << "pointer at " << c.x << ", " << c.y;
}

TEST(CommandButtons, LayoutOfTheSixButtons) {
    struct Layout {
        int n, y, r, label_x;
    };
    const Layout layout[] = {{1, 542, 682, 636}, {2, 542, 788, 738}, {3, 566, 682, 636},
                             {4, 566, 788, 738}, {5, 590, 682, 636}, {6, 590, 788, 738}};
    for (const Layout& l : layout) {
        EXPECT_EQ(command_button_y(l.n), l.y) << l.n;
        EXPECT_EQ(command_button_r(l.n), l.r) << l.n;
        EXPECT_EQ(command_label_x(l.n), l.label_x) << l.n;
    }
}

TEST(LayerButtons, HotZonesIncludeTheirYBoundsButNotTheFaceSides) {
    struct LayerCase {
        int x, y, layer;  // 0: no layer button
    };
    const LayerCase cases[] = {
        {695, 500, 0}, {696, 500, 1}, {719, 500, 1}, {720, 500, 0},  // x = 720 hits neither button
        {721, 500, 0}, {725, 500, 0}, {726, 500, 2}, {749, 500, 2}, {750, 500, 0}, {756, 500, 3},
        {779, 500, 3}, {780, 500, 0}, {708, 493, 0}, {708, 494, 1}, {708, 511, 1}, {708, 512, 0},
    };
    for (const LayerCase& c : cases) {
        int hit = 0;
        for (int k = 1; k <= 3; ++k)
            if (in_layer_button(k, c.x, c.y)) {
                EXPECT_EQ(hit, 0) << "two buttons at " << c.x << ", " << c.y;
                hit = k;
            }
        EXPECT_EQ(hit, c.layer) << "pointer at " << c.x << ", " << c.y;
    }
}

TEST(LayerButtons, OnlyTheFirstWithoutATileSet) {
    EXPECT_EQ(layer_buttons_shown(false), 1);
    EXPECT_EQ(layer_buttons_shown(true), 3);
}

TEST(PageArrows, HotZonesIncludeTheirBounds) {
    const PointerCase cases[] = {
        {716, 470, 0},  {717, 470, 11}, {729, 470, 11}, {730, 470, 0},  {723, 463, 0},  {723, 464, 11},
        {723, 476, 11}, {723, 477, 0},  {767, 470, 0},  {768, 470, 12}, {780, 470, 12}, {781, 470, 0},
        {774, 463, 0},  {774, 464, 12}, {774, 476, 12}, {774, 477, 0},  {746, 470, 0},
    };
    for (const PointerCase& c : cases) {
        int hit = in_previous_arrow(c.x, c.y) ? previous_page_command : in_next_arrow(c.x, c.y) ? next_page_command : 0;
        EXPECT_EQ(hit, c.expected) << "pointer at " << c.x << ", " << c.y;
    }
}

TEST(ZoomRatio, TextForEachPaletteScale) {
    struct ZoomCase {
        float scale;
        const char* text;
    };
    const ZoomCase cases[] = {{0.5f, "4:1"}, {0.75f, "2:1"}, {1.0f, "1:1"}, {1.5f, "1:2"}, {2.0f, "1:4"},
                              {1.25f, ""},   {0.0f, ""},     {3.0f, ""},    {1.0001f, ""}, {0.7499f, ""}};
    for (const ZoomCase& c : cases) EXPECT_EQ(std::string(zoom_ratio_text(c.scale)), c.text) << c.scale;
}

TEST(PageSteps, PreviousStopsAtPageOne) {
    EXPECT_FALSE(may_step_to_previous_page(1));
    EXPECT_TRUE(may_step_to_previous_page(2));
    EXPECT_TRUE(may_step_to_previous_page(99));
}

TEST(PageSteps, NextStepRulesOfEachLayer) {
    struct NextCase {
        int layer, tiles, page, count;
        bool allowed;
    };
    const NextCase cases[] = {
        {1, 0, 1, 1, false},                           // fresh map: nothing on page 1
        {1, 1, 1, 2, true},                            // one tile opens page 2
        {1, 1, 5, 2, true},                            // layer 1 may open a page past those in use
        {1, 0, 3, 6, false},                           // empty page of layer 1, even among pages in use
        {1, 7, 98, 99, true}, {1, 7, 99, 100, false},  // page 99 is the last
        {2, 5, 1, 4, true},   {2, 0, 2, 4, true},     {2, 0, 3, 4, false},  // layer 2 stops at the last page in use
        {3, 9, 3, 4, false},  {3, 0, 1, 1, false},    {3, 0, 98, 100, true}, {3, 0, 99, 100, false},
    };
    for (const NextCase& c : cases)
        EXPECT_EQ(may_step_to_next_page(c.layer, c.tiles, c.page, c.count), c.allowed)
            << "layer " << c.layer << " tiles " << c.tiles << " page " << c.page << " count " << c.count;
}

TEST(PageBookkeeping, OneFrame) {
    struct BookCase {
        int count, page, tiles, layer;
        int after;
    };
    const BookCase cases[] = {
        {1, 1, 0, 1, 1},  // fresh map stays at 0 pages in use
        {1, 1, 1, 1, 2},  // one tile on page 1 brings it into use
        {2, 2, 0, 1, 2},  // empty page just past those in use: the rules cancel
        {2, 2, 0, 2, 3},  // another layer active: the page is counted
        {3, 2, 0, 1, 2},  // back on layer 1, empty: dropped again
        {6, 2, 0, 1, 5},  // falls one a frame
        {6, 2, 3, 1, 6},  // a tile on the current page holds the count
        {4, 2, 0, 3, 4},     {99, 99, 1, 1, 100},
        {100, 99, 0, 1, 99}, {1, 2, 0, 1, 2},  // behind the current page: the page before it stays in use
        {1, 3, 4, 1, 4},
    };
    for (const BookCase& c : cases)
        EXPECT_EQ(page_count_after_frame(c.count, c.page, c.tiles, c.layer), c.after)
            << "count " << c.count << " page " << c.page << " tiles " << c.tiles << " layer " << c.layer;
}

// Whatever the frames bring, the count stays within 1..100 and never below the page.
TEST(PageBookkeeping, StaysWithinItsBoundsOverManyFrames) {
    for (int page = 1; page <= 99; ++page)
        for (int start = 1; start <= 100; ++start)
            for (int layer = 1; layer <= 3; ++layer)
                for (int tiles : {0, 1}) {
                    int count = start;
                    for (int frame = 0; frame < 110; ++frame) count = page_count_after_frame(count, page, tiles, layer);
                    ASSERT_GE(count, page) << page << " " << start << " " << layer << " " << tiles;
                    ASSERT_LE(count, 100);
                    // an empty layer-1 page ends the pages in use just before it
                    if (layer == 1 && tiles == 0) {
                        ASSERT_EQ(count, page);
                    }
                }
}
