// The bulk operations as the editor starts them: the grids at start-up, and
// the F12 background toggle on layer 1.
#include "core/editor_state.h"
#include "core/main_loop.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool page_empty(const LayerGrid& grid, int page) {
    for (int i = page * page_cells; i < (page + 1) * page_cells; ++i)
        if (get_cell(grid, i) != -1) return false;
    return true;
}

TEST(LayerOpsFrame, StartUpEmptiesEveryGridBeforeTheFirstMenu) {
    harness::WorkDir dir;
    bool checked = false;
    harness::at_poll(1, [&] {
        for (int layer = 1; layer <= 3; ++layer) {
            const LayerGrid& cells = *layer_cells(layer);
            EXPECT_EQ(get_cell(cells, cell_index(99, 199, 999)), -1) << layer;
            for (int page = 50; page <= 99; ++page) ASSERT_TRUE(page_empty(cells, page)) << layer << " page " << page;
            EXPECT_TRUE(page_empty(cells, 1)) << layer;
        }
        checked = true;
    });
    harness::set_script({harness::hold(0, 0, 0, 1, {ALLEGRO_KEY_ESCAPE})});
    ASSERT_EQ(run_program(), 0);
    EXPECT_TRUE(checked);
}

// The F12 test reads the keys of the frame's second poll (the odd polls from 5 on).
TEST(LayerOpsFrame, F12TwiceEmptiesTheCellsThatHeldTile0) {
    harness::WorkDir dir;
    harness::at_poll(4, [] {
        ui_text[tileset_name_entry] = "tiles.png";  // as if an image had been chosen
        layer1_cells[cell_index(1, 0, 0)] = 0;
        layer1_cells[cell_index(1, 0, 1)] = 3;
        layer1_cells[cell_index(1, 9, 14)] = 0;
        layer1_cells[cell_index(1, 10, 0)] = 0;  // outside the map
    });
    std::int32_t after_first = 7, empty_after_first = 7;
    harness::at_poll(6, [&] {
        after_first = layer1_cells[cell_index(1, 0, 0)];
        empty_after_first = layer1_cells[cell_index(1, 5, 5)];
    });
    std::vector<harness::Input> script = harness::leave_menu();
    script.push_back(harness::hold(300, 300, 0, 1));
    script.push_back(harness::hold(300, 300, 0, 1, {ALLEGRO_KEY_F12}));  // poll 5
    script.push_back(harness::hold(300, 300, 0, 1));
    script.push_back(harness::hold(300, 300, 0, 1, {ALLEGRO_KEY_F12}));  // poll 7
    script.push_back(harness::hold(300, 300, 0, 2));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(after_first, 0);
    EXPECT_EQ(empty_after_first, 0);  // the first press fills the empty cells with tile 0
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], -1);
    EXPECT_EQ(layer1_cells[cell_index(1, 9, 14)], -1);
    EXPECT_EQ(layer1_cells[cell_index(1, 5, 5)], -1);
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 1)], 3);
    EXPECT_EQ(layer1_cells[cell_index(1, 10, 0)], 0);
}

}  // namespace
