// The tile palette's computations: cell sizes, the strict hit test, picking,
// the range of the selection, the selection frame's corner and the blink.
#include "core/palette_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The cell along one axis hit by the pointer, found the slow way: every cell tested.
int hit_by_scanning(int pointer, int origin, int scroll, float size, int count) {
    // The scan keeps going after a hit and -1 doubles as "none yet", so a second match is noticed
    // below; with no cells, or a pointer exactly on an edge, -1 is also the answer.
    int found = -1;
    for (int k = 0; k < count; ++k) {
        // Neighbouring cells share an edge value and both comparisons are strict, so an edge
        // belongs to neither: with origin 10, size 60 and no scroll, cell 0 covers 11 to 69 and
        // pointer 70 hits nothing.
        float low = origin + k * size - scroll;
        float high = origin + (k + 1) * size - scroll;
        if (low < pointer && pointer < high) {
            EXPECT_EQ(found, -1) << "two cells hit at pointer " << pointer;
            found = k;
        }
    }
    return found;
}

const PaletteCell tiles60{60, 60};

}  // namespace

TEST(PaletteCellSize, TileSizeDividedByTheScale) {
    struct Case {
        int tile_w, tile_h;
        float scale;
        float width, height;
    };
    // A scale below 1 enlarges the cell: 60 / 0.75 = 80. The 20 x 32 tile has unequal sides, so a
    // width and height mixed up would show.
    const Case cases[] = {
        {60, 60, 1.0f, 60, 60},   {60, 60, 2.0f, 30, 30}, {60, 60, 0.75f, 80, 80},
        {60, 60, 0.5f, 120, 120}, {60, 60, 1.5f, 40, 40}, {20, 32, 2.0f, 10, 16},
    };
    for (const Case& c : cases) {
        PaletteCell cell = palette_cell_size(c.tile_w, c.tile_h, c.scale);
        EXPECT_FLOAT_EQ(cell.width, c.width) << c.tile_w << " / " << c.scale;
        EXPECT_FLOAT_EQ(cell.height, c.height) << c.tile_h << " / " << c.scale;
    }
    // 20 / 0.75 has no exact float value, hence the tolerance; it still fails if the cell is
    // rounded to whole pixels.
    EXPECT_NEAR(palette_cell_size(20, 20, 0.75f).width, 26.6667f, 1e-3f);
}

TEST(PaletteHitAxis, StrictBoundsOnBothSides) {
    struct Case {
        int pointer, scroll;
        float size;
        int count;
        int expected;
    };
    // The origin is 10 in each case. The cell follows from pointer - 10 + scroll: 45 - 10 + 25 =
    // 60 is the edge between cells 0 and 1, so -1, while 44 gives 59 and cell 0. At the far end
    // 395 - 10 + 885 = 1270 lies in cell 63 of size 20, and 405 gives 1280, the end of the last
    // cell. A count or a size of 0 must give -1 too.
    const Case cases[] = {
        {11, 0, 60, 8, 0},         {69, 0, 60, 8, 0},         {70, 0, 60, 8, -1},  // boundary between 0 and 1
        {71, 0, 60, 8, 1},         {10, 0, 60, 8, -1},        {9, 0, 60, 8, -1},
        {489, 0, 60, 8, 7},        {490, 0, 60, 8, -1},       {491, 0, 60, 8, -1},  // past the last cell
        {131, 0, 60, 2, -1},       {129, 0, 60, 2, 1},        {45, 25, 60, 8, -1},
        {44, 25, 60, 8, 0},        {46, 25, 60, 8, 1},                            // scrolled by 25
        {39, 0, 30, 8, 0},         {40, 0, 30, 8, -1},        {41, 0, 30, 8, 1},  // scale 2
        {89, 0, 80, 8, 0},         {90, 0, 80, 8, -1},        {91, 0, 80, 8, 1},  // scale 0.75
        {36, 0, 20 / 0.75f, 8, 0}, {37, 0, 20 / 0.75f, 8, 1},                     // fractional cells
        {100, 0, 60, 0, -1},       {100, 0, 0, 8, -1},        {395, 885, 20, 64, 63},
        {405, 885, 20, 64, -1},  // 64 cells scrolled to the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(palette_hit_axis(c.pointer, 10, c.scroll, c.size, c.count), c.expected)
            << "pointer " << c.pointer << " scroll " << c.scroll << " size " << c.size << " count " << c.count;
}

TEST(PaletteHitAxis, AgreesWithTestingEveryCell) {
    // Fractional sizes put many edges between two pixels, where no pointer value is lost; at 10.5
    // every second edge still falls on a whole pixel.
    const float sizes[] = {60, 30, 80, 120, 40, 20 / 0.75f, 20 / 1.5f, 21 / 0.75f, 10.5f};
    // The negative scroll leaves a blank before the first cell: at -7 cell 0 starts at 17, so
    // pointers up to 17 must hit nothing.
    const int scrolls[] = {0, 2, 25, 885, -7};
    for (float size : sizes)
        for (int scroll : scrolls)
            for (int count : {1, 3, 50, 64})
                for (int pointer = 0; pointer <= 600; ++pointer)
                    ASSERT_EQ(palette_hit_axis(pointer, 10, scroll, size, count),
                              hit_by_scanning(pointer, 10, scroll, size, count))
                        << "pointer " << pointer << " scroll " << scroll << " size " << size << " count " << count;
}

TEST(PalettePick, LeftButtonAloneInsideThePickArea) {
    struct Case {
        int x, y, buttons, cols, rows;
        int expected;
    };
    // Buttons is compared as a whole, so 3 (1 and 2 together) picks nothing although 1 is held.
    // For (409, 589), 399 / 60 gives column 6 and 129 / 60 gives row 2, so the tile is 2 x 8 + 6 =
    // 22. One pixel further right or down leaves the pick area.
    const Case cases[] = {
        {80, 480, 1, 8, 4, 1},   {80, 480, 2, 8, 4, -1},  {80, 480, 3, 8, 4, -1},  {80, 480, 0, 8, 4, -1},
        {11, 461, 1, 8, 4, 0},   {10, 480, 1, 8, 4, -1},  {20, 460, 1, 8, 4, -1},  // area starts at (11, 461)
        {409, 589, 1, 8, 4, 22}, {410, 500, 1, 8, 4, -1}, {300, 590, 1, 8, 4, -1}, {80, 480, 1, 0, 4, -1},
        {80, 480, 1, 8, 0, -1},                           // no whole tile
        {250, 480, 1, 3, 1, -1}, {80, 540, 1, 3, 1, -1},  // beyond the last column or row
    };
    for (const Case& c : cases)
        EXPECT_EQ(palette_pick(c.x, c.y, c.buttons, c.cols, c.rows, tiles60, 0, 0), c.expected)
            << "(" << c.x << ", " << c.y << ") buttons " << c.buttons << " tiles " << c.cols << " x " << c.rows;
}

TEST(PalettePick, EveryPointOfAVisibleCellPicksItsTile) {
    // 60 x 60 tiles at scale 1: tile (i, j) is picked from x 60j + 11 to 60j + 69
    // and y 60i + 461 to 60i + 519, as far as the pick area reaches.
    const int cols = 9, rows = 3;
    // Columns 7 and 8 start past x 409, so the innermost loop makes no pass for them; they still
    // count in the row length of 9 that the tile number is built from. The y step of 29 tests the
    // first, middle and last pixel line of a whole cell.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            for (int y = 60 * i + 461; y <= std::min(60 * i + 519, 589); y += 29)
                for (int x = 60 * j + 11; x <= std::min(60 * j + 69, 409); x += 2)
                    ASSERT_EQ(palette_pick(x, y, 1, cols, rows, tiles60, 0, 0), i * cols + j)
                        << "(" << x << ", " << y << ")";
}

TEST(PalettePick, TileNumbersBeyondFiftyColumnsAndRows) {
    // The row is found the same way as the column: 475 - 460 + 1195 = 1210, and 1210 / 20 gives
    // row 60.
    const PaletteCell cell{20, 20};
    // tile (60, 63) of a 64 x 64 tile-set: 10 + 63 x 20 - 885 < x < 10 + 64 x 20 - 885
    EXPECT_EQ(palette_pick(395, 475, 1, 64, 64, cell, 885, 1200 - 5), 60 * 64 + 63);
    EXPECT_EQ(palette_pick(395, 575, 1, 64, 64, cell, 885, 1160), 63 * 64 + 63);
    // 580 - 460 + 1160 = 1280 is exactly 64 x 20. The point is still inside the pick area, so it
    // is the cell's strict edge that refuses it.
    EXPECT_EQ(palette_pick(395, 580, 1, 64, 64, cell, 885, 1160), -1);  // the bottom line of the last row
}

TEST(SelectionRange, ResetToZeroOutsideTheTileSet) {
    struct Case {
        int selected, cols, rows, expected;
    };
    // Valid numbers run from 0 to cols x rows - 1, so 31 stays and 32 falls back in an 8 x 4 set.
    // An empty set also gives 0, so a result of 0 does not prove that a tile exists.
    const Case cases[] = {
        {0, 8, 4, 0}, {31, 8, 4, 31}, {32, 8, 4, 0}, {500, 8, 4, 0},       {-1, 8, 4, 0},
        {0, 0, 4, 0}, {3, 0, 4, 0},   {3, 8, 0, 0},  {4095, 64, 64, 4095}, {4096, 64, 64, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selection_in_range(c.selected, c.cols, c.rows), c.expected)
            << c.selected << " in " << c.cols << " x " << c.rows;
}

TEST(SelectionFrame, CornerTruncatedTowardZeroPlusFour) {
    struct Case {
        int selected, cols;
        PaletteCell cell;
        int scroll_x, scroll_y;
        SelectionFrame expected;
    };
    const float third = 20 / 0.75f;
    // Each corner is the cell's start less the scroll less 1, cut to a whole number, plus 4; the
    // far corner adds the unrounded size and 1. Tile 9 of 8 columns is row 1, column 1: 60 - 0 - 1
    // + 4 = 63, and 63 + 61 = 124. Scrolled by 25, tile 0 gives -26 + 4 = -22.
    const Case cases[] = {
        {0, 8, tiles60, 0, 0, {3, 3, 64, 64}},
        {1, 8, tiles60, 0, 0, {63, 3, 124, 64}},
        {9, 8, tiles60, 0, 0, {63, 63, 124, 124}},
        {0, 8, tiles60, 25, 3, {-22, -0, 39, 61}},
        {1, 8, {30, 30}, 0, 0, {33, 3, 64, 34}},
        {1, 8, {80, 80}, 0, 0, {83, 3, 164, 84}},
        // 26.67 - 1 = 25.67 cuts to 25; 26.67 - 30 - 1 = -4.33 cuts to -4, not -5
        {1, 8, {third, third}, 0, 0, {29, 3, 29 + third + 1, 3 + third + 1}},
        {9, 8, {third, third}, 30, 30, {0, 0, third + 1, third + 1}},
    };
    for (const Case& c : cases) {
        SelectionFrame f = selection_frame(c.selected, c.cols, c.cell, c.scroll_x, c.scroll_y);
        EXPECT_FLOAT_EQ(f.x1, c.expected.x1) << "tile " << c.selected;
        EXPECT_FLOAT_EQ(f.y1, c.expected.y1) << "tile " << c.selected;
        EXPECT_FLOAT_EQ(f.x2, c.expected.x2) << "tile " << c.selected;
        EXPECT_FLOAT_EQ(f.y2, c.expected.y2) << "tile " << c.selected;
    }
}

TEST(PaletteVisibleCells, CoversEveryCellThatReachesIntoTheBitmap) {
    const float sizes[] = {60, 30, 80, 20, 20 / 0.75f, 13.3333f, 120};
    // Cells are drawn 3 pixels in, so scroll 3 puts the first cell exactly at 0 and scroll 4
    // pushes it one pixel out.
    const int scrolls[] = {0, 2, 25, 886, -9, 3, 4};
    for (float size : sizes)
        for (int scroll : scrolls)
            for (int count : {0, 1, 7, 64, 500}) {
                CellSpan span = palette_visible_cells(count, size, scroll, 400);
                for (int k = 0; k < count; ++k) {
                    float start = k * size - scroll + 3;
                    // A cell that ends at 0 or starts at 400 shows no pixel, so the span is free
                    // to leave it out.
                    bool reaches_in = start + size > 0 && start < 400;
                    if (reaches_in) {
                        ASSERT_TRUE(k >= span.first && k <= span.last)
                            << "cell " << k << " size " << size << " scroll " << scroll << " count " << count;
                    }
                }
                EXPECT_GE(span.first, 0);
                // With no cells this demands a last of at most -1 against a first of at least 0,
                // an empty span that a loop from first to last skips.
                EXPECT_LE(span.last, count - 1);
                if (count > 0) {
                    // The check above accepts a span that is too wide, so this one limits the
                    // surplus: at size 60 at most 6 + 4 = 10 cells, however large the count.
                    EXPECT_LE(span.last - span.first + 1, static_cast<int>(400 / size) + 4);
                }
            }
}

TEST(Blink, FiftyFramesGreyThenFiftyBlack) {
    Blink blink{150, 0};
    std::vector<int> runs;  // lengths of runs of equal phase, starting with phase 1
    // Matches neither phase, so the first frame opens a run before runs.back() is used; on an
    // empty vector that call would be undefined.
    int last_phase = -1;
    for (int frame = 0; frame < 200; ++frame) {
        blink = next_blink(blink);
        ASSERT_GE(blink.counter, 100);
        ASSERT_LE(blink.counter, 150);
        if (blink.phase != last_phase) runs.push_back(0);
        ++runs.back();
        last_phase = blink.phase;
        if (frame == 0) {
            EXPECT_EQ(selection_grey(blink), 222);
        }
    }
    // From 150 the counter falls through 149 to 100 in phase 1, 50 frames, then climbs through 101
    // to 150 in phase 0, another 50. Two such cycles fill the 200 frames and end in the starting
    // state.
    EXPECT_EQ(runs, (std::vector<int>{50, 50, 50, 50}));
    EXPECT_EQ(blink.counter, 150);
    EXPECT_EQ(blink.phase, 0);
}

TEST(Blink, StepTable) {
    struct Case {
        Blink before, after;
    };
    // Phase 1 counts down and phase 0 counts up. At an end the phase turns and the counter moves
    // in the same step, so {100, 1} becomes {101, 0} and no value is held for two frames. {150, 1}
    // and {100, 0} do not occur in a run from {150, 0}, but must still step back into the range.
    const Case cases[] = {
        {{150, 0}, {149, 1}}, {{150, 1}, {149, 1}}, {{101, 1}, {100, 1}}, {{100, 1}, {101, 0}},
        {{100, 0}, {101, 0}}, {{149, 0}, {150, 0}}, {{120, 0}, {121, 0}}, {{120, 1}, {119, 1}},
    };
    for (const Case& c : cases) {
        Blink b = next_blink(c.before);
        EXPECT_EQ(b.counter, c.after.counter) << c.before.counter << "/" << c.before.phase;
        EXPECT_EQ(b.phase, c.after.phase) << c.before.counter << "/" << c.before.phase;
    }
}

TEST(Blink, WithoutATileSetTheFrameStaysBlackAndStill) {
    Blink blink{150, 0};
    for (int frame = 0; frame < 200; ++frame) {
        // Settling comes after the step, because the step from {150, 0} enters phase 1, which must
        // be cleared before the colour is read. From 149 in phase 0 the next step counts up again,
        // so the counter stays at 149 or 150.
        blink = settle_blink(next_blink(blink), false);
        ASSERT_EQ(blink.phase, 0);
        ASSERT_EQ(selection_grey(blink), 0);
        ASSERT_TRUE(blink.counter == 149 || blink.counter == 150) << blink.counter;
    }
    // With a tile-set present, settling must leave phase 1 alone, or the frame would never turn
    // grey.
    EXPECT_EQ(settle_blink({130, 1}, true).phase, 1);
}

TEST(PaletteScrollToShow, ShowsTheCellAndItsFrameWholeWithinTheScrollLimits) {
    // Every cell of tile-sets of growing size at every scale, from scrolls
    // before, on and after it, in both of the palette's extents.
    const float sizes[] = {20 / 2.0f, 20 / 0.75f, 32 / 1.5f, 60, 60 / 0.75f, 120};
    for (int extent : {palette_width, palette_height})
        for (float size : sizes)
            for (int count : {3, 25, 60}) {
                const double content = count * size;  // the scaled tile-set's length
                for (int index = 0; index < count; ++index)
                    for (int scroll : {0, 1, 37, static_cast<int>(index * size), 900}) {
                        const int shown = palette_scroll_to_show(scroll, index, size, count, extent);
                        const FrameSpan span = selection_frame_span(index, size, shown);
                        const FrameSpan before = selection_frame_span(index, size, scroll);
                        // First and last are both inclusive pixel positions, so the last one that
                        // shows is extent - 1.
                        const bool was_whole = before.first >= 0 && before.last <= extent - 1;
                        SCOPED_TRACE(testing::Message() << "extent " << extent << " size " << size << " cell " << index
                                                        << " of " << count << " scroll " << scroll);
                        if (was_whole) {
                            EXPECT_EQ(shown, scroll) << "a cell already shown keeps the scroll";
                            // A scroll that is kept came from the caller and need not meet the
                            // limits below: three cells of 10 pixels at scroll 1 are wholly shown,
                            // yet 1 + 400 exceeds the 400 allowed there.
                            continue;
                        }
                        EXPECT_GE(shown, 0);
                        EXPECT_GE(span.first, 0);
                        // The far edge can be asked for only if the cell and its 5 pixels of
                        // margin fit; size 120 needs 125. For a larger cell the start takes
                        // precedence.
                        if (size + 5 <= extent) {
                            EXPECT_LE(span.last, extent - 1);
                        }
                        // the palette's own scrolling can still take it back from there
                        EXPECT_LE(shown + extent, std::max(content + 7, static_cast<double>(extent)));
                    }
            }
}

TEST(PaletteScrollToShow, MovesNoFurtherThanNeeded) {
    struct Case {
        int scroll, index;
        float size;
        int extent, expected;
    };
    // Moving forward, the scroll becomes the cell's end + 5 - extent; moving back, it becomes the
    // cell's start. For size 200 the forward rule would give 400 + 5 - 130 = 275 and hide the
    // cell's first 75 pixels, so the start, 200, is expected instead.
    const Case cases[] = {
        {0, 19, 20, palette_width, 5},     // its frame ends at 404: 5 pixels on
        {0, 35, 20, palette_width, 325},   // to 720 + 5 - 400
        {400, 2, 20, palette_width, 40},   // back to the cell's start
        {0, 6, 20, palette_height, 15},    // rows: to 140 + 5 - 130
        {0, 1, 200, palette_height, 200},  // larger than the palette: its start
    };
    for (const Case& c : cases)
        EXPECT_EQ(palette_scroll_to_show(c.scroll, c.index, c.size, 40, c.extent), c.expected)
            << c.scroll << " " << c.index << " " << c.size;
}
