// Operations on whole pages and layers: what they write, and everything they
// must leave alone (other pages, other layers, cells outside the map), and
// the palette scale's cycle.
#include "core/layer_ops.h"
#include "core/editor_state.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Every cell of pages 1 to 3 of each grid gets a value of its own, so any
// stray write shows; the fixture restores the map and page after each test.
class LayerOps : public testing::Test {
protected:
    // Indexes stay below 800000, so adding ten million per layer keeps the values of different
    // layers apart, and none equals -1 or the small tile numbers the tests write. Page 2 is
    // current so that a stray write to either neighbour shows.
    void SetUp() override {
        for (int layer = 1; layer <= 3; ++layer)
            for (int i = page_cells; i < 4 * page_cells; ++i) set_cell(*layer_cells(layer), i, layer * 10000000 + i);
        map_cols = 15;
        map_rows = 10;
        current_page = 2;
        active_layer = 1;
    }
    // The cells keep what the test wrote; the next SetUp marks pages 1 to 3 afresh.
    void TearDown() override {
        map_cols = 15;
        map_rows = 10;
        current_page = 1;
        active_layer = 1;
        selected_tile = 0;
    }
    // Must stay the same formula as in SetUp, or untouched cells would count as changed.
    static std::int32_t original(int layer, int index) { return layer * 10000000 + index; }

    // Cells of pages 1 to 3 of all layers whose value changed, as (layer, index).
    static std::vector<std::pair<int, int>> changed_cells() {
        // Page 0 and the pages from 4 on are not looked at; a test that cares about them plants
        // its own marker there.
        std::vector<std::pair<int, int>> changed;
        for (int layer = 1; layer <= 3; ++layer)
            for (int i = page_cells; i < 4 * page_cells; ++i)
                if (get_cell(*layer_cells(layer), i) != original(layer, i)) changed.emplace_back(layer, i);
        return changed;
    }

    // Searches the map cell by cell through cell_index, so it holds for tall maps too, at the cost
    // of a walk over the map for each call.
    static bool in_map_area_of_page(int index, int page) {
        for (int row = 0; row < map_rows; ++row)
            for (int col = 0; col < map_cols; ++col)
                if (cell_index(page, row, col) == index) return true;
        return false;
    }
};

TEST_F(LayerOps, FillLayer1PageWritesExactlyTheMapAreaOfTheCurrentPage) {
    struct Shape {
        int rows, cols;
    };
    // The usual map, the smallest, one that takes up the whole page, and one with rows past 200.
    for (Shape shape : {Shape{10, 15}, Shape{1, 1}, Shape{200, 1000}, Shape{333, 150}}) {
        // Wipes out the 7s of the previous shape. It also resets the map size and the active
        // layer, so it has to come before they are set.
        SetUp();
        map_rows = shape.rows;
        map_cols = shape.cols;
        selected_tile = 7;
        active_layer = 3;  // layer 1 is filled whatever layer is active
        fill_layer1_page();
        std::vector<std::pair<int, int>> changed = changed_cells();
        // No marked cell started as 7, so each cell filled counts as changed, and the size proves
        // that none was missed.
        ASSERT_EQ(changed.size(), static_cast<std::size_t>(shape.rows * shape.cols)) << shape.rows << "x" << shape.cols;
        for (auto [layer, index] : changed) {
            EXPECT_EQ(layer, 1);
            EXPECT_EQ(layer1_cells[index], 7);
        }
        EXPECT_EQ(layer1_cells[cell_index(2, shape.rows - 1, shape.cols - 1)], 7);
        // For 200 x 1000 the search would take some 20 thousand million steps, so only the shapes
        // of 150 cells or fewer are checked this way.
        if (shape.rows * shape.cols <= 150) {
            for (auto [layer, index] : changed) EXPECT_TRUE(in_map_area_of_page(index, 2)) << index;
        }
    }
}

// Layer 1 is active here, so the count is that of the cells just filled: 10 x 15.
TEST_F(LayerOps, FillLayer1PageRecountsTheActiveLayer) {
    selected_tile = 4;
    fill_layer1_page();
    EXPECT_EQ(tile_count, 150);
}

TEST_F(LayerOps, ClearLayerPageOnLayer2TouchesNothingElse) {
    active_layer = 2;
    clear_layer_page();
    std::vector<std::pair<int, int>> changed = changed_cells();
    ASSERT_EQ(changed.size(), 150u);
    for (auto [layer, index] : changed) {
        EXPECT_EQ(layer, 2);
        EXPECT_EQ(layer2_cells[index], -1);
        EXPECT_TRUE(in_map_area_of_page(index, 2)) << index;
    }
}

// 1000 x 200 is the full 200000 cells of a page, so the next page's first cell is checked for an
// overrun.
TEST_F(LayerOps, ClearLayerPageOfATallMapClearsAllItsRows) {
    map_rows = 1000;
    map_cols = 200;
    active_layer = 3;
    clear_layer_page();
    EXPECT_EQ(changed_cells().size(), 200000u);
    EXPECT_EQ(layer3_cells[cell_index(2, 999, 199)], -1);
    EXPECT_EQ(layer3_cells[cell_index(3, 0, 0)], original(3, cell_index(3, 0, 0)));
}

// SetUp is not run between the rounds, so a cell changed in one would fail the later ones as well.
TEST_F(LayerOps, ClearLayerPageWithNoValidLayerChangesNothing) {
    for (int layer : {0, 4, -1}) {
        active_layer = layer;
        clear_layer_page();
        EXPECT_TRUE(changed_cells().empty()) << layer;
    }
}

// The 3 x 4 map ends at cell (2, 3), which is cleared; the cells just below it and just right of
// it must keep their values.
TEST_F(LayerOps, ShrinkingClearingAndGrowingBringsBackCellsOutsideTheSmallerMap) {
    map_rows = 3;
    map_cols = 4;
    clear_layer_page();
    map_rows = 10;
    map_cols = 15;
    EXPECT_EQ(layer1_cells[cell_index(2, 2, 3)], -1);
    EXPECT_EQ(layer1_cells[cell_index(2, 3, 3)], original(1, cell_index(2, 3, 3)));
    EXPECT_EQ(layer1_cells[cell_index(2, 2, 4)], original(1, cell_index(2, 2, 4)));
}

TEST_F(LayerOps, ClearAllLayersEmptiesEveryPageAndGoesBackToPage1OfLayer1) {
    current_page = 5;
    active_layer = 3;
    page_count = 9;
    selected_tile = 6;
    view_scroll_x = 13;
    // The grid's very last cell and its cell 0 lie outside the marked pages, so they are filled by
    // hand to show that clearing reaches both ends.
    layer1_cells[grid_cells - 1] = 5;
    layer3_cells[0] = 5;
    clear_all_layers();
    for (int layer = 1; layer <= 3; ++layer) {
        bool all_empty = true;
        // Stops at the first cell that is not empty, giving one result a layer instead of one for
        // each of 20 million cells.
        for (int i = 0; i < grid_cells && all_empty; ++i) all_empty = get_cell(*layer_cells(layer), i) == -1;
        EXPECT_TRUE(all_empty) << layer;
    }
    EXPECT_EQ(current_page, 1);
    EXPECT_EQ(page_count, 1);
    EXPECT_EQ(active_layer, 1);
    EXPECT_EQ(selected_tile, 6);
    EXPECT_EQ(view_scroll_x, 13);
    // TearDown does not reset the scroll, so it is put back here.
    view_scroll_x = 0;
}

TEST(PaletteScale, FiveStepsRunOneCycleAndEachResetsThePaletteScroll) {
    palette_scale = 1.0f;
    // The list of pauses may already hold those of earlier tests, so only its growth is checked:
    // one pause a step.
    std::size_t pauses_before = harness::pauses().size();
    for (float expected : {0.75f, 0.5f, 2.0f, 1.5f, 1.0f}) {
        // Set again before each step, so that every step has a scroll to reset.
        palette_scroll_x = 30;
        palette_scroll_y = -4;
        cycle_palette_scale();
        EXPECT_EQ(palette_scale, expected);
        EXPECT_EQ(palette_scroll_x, 0);
        EXPECT_EQ(palette_scroll_y, 0);
    }
    ASSERT_EQ(harness::pauses().size(), pauses_before + 5);
    EXPECT_DOUBLE_EQ(harness::pauses().back(), 0.2);
}

}  // namespace

namespace {

// A map size the menu never allows (over 200 rows and over 200 columns) must
// still not write past the grid or into other pages.
TEST_F(LayerOps, FillOfAnImpossiblyLargeMapStaysInsideItsPage) {
    current_page = 3;
    map_rows = 1000;
    map_cols = 1000;
    // This lies in page 4, which changed_cells does not cover, hence the marker.
    const int next_page_cell = 4 * page_cells + 799;  // where row 999's far columns would land
    layer1_cells[next_page_cell] = 123;
    fill_layer1_page();
    // The pages looked at end with page 3, so only the lower bound needs a check.
    for (auto [layer, index] : changed_cells()) {
        ASSERT_EQ(layer, 1);
        ASSERT_GE(index, 3 * page_cells);
    }
    EXPECT_EQ(layer1_cells[next_page_cell], 123);
    EXPECT_EQ(layer1_cells[cell_index(3, 999, 199)], selected_tile);
    // SetUp never rewrites page 4, so the marker is removed by hand.
    layer1_cells[next_page_cell] = -1;
}

}  // namespace
