// The bulk operations as the editor starts them: the grids at start-up, the
// F12 background toggle on layer 1, and SPACE + F12 filling layer 1's page.
#include "core/editor_state.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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
        map_document.tileset_name = "tiles.png";  // as if an image had been chosen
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

// F12 and SPACE held at the frame's second poll (poll 5): with an image chosen
// and layer 1 active the toggle runs, and SPACE then fills the page's map area
// of layer 1 with the selected tile and renders it. Without an image, or on
// another layer, neither does anything.
struct FillCase {
    const char* name;
    bool image;
    int layer;
    std::vector<int> keys;
    std::int32_t held_tile_after, empty_after;  // a cell that held tile 3, and an empty one
    int toggle_pauses;
    std::optional<int> tile_shown;  // in the empty cell, by the next frame (shown after poll 7)
};

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

class FillFromTheKeyboard : public testing::TestWithParam<FillCase> {};

TEST_P(FillFromTheKeyboard, SpaceAndF12FillTheMapAreaOfLayer1) {
    const FillCase& c = GetParam();
    harness::WorkDir dir;
    if (c.image) harness::use_tileset("tiles.png", 60, 60, 4, 3);
    harness::at_poll(4, [&c] {
        selected_tile = 7;
        active_layer = c.layer;
        layer1_cells[cell_index(1, 0, 1)] = 3;
        layer1_cells[cell_index(1, 10, 0)] = 0;  // below the map
        layer1_cells[cell_index(2, 0, 0)] = 0;   // another page
    });
    // The pointer rests on the lower panel, off the map, where no brush is previewed.
    std::vector<harness::Input> script = harness::leave_menu();
    script.push_back(harness::hold(500, 520, 0, 1));
    script.push_back(harness::hold(500, 520, 0, 1, c.keys));  // poll 5
    script.push_back(harness::hold(500, 520, 0, 2));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 1)], c.held_tile_after);
    EXPECT_EQ(layer1_cells[cell_index(1, 5, 5)], c.empty_after);
    EXPECT_EQ(layer1_cells[cell_index(1, 9, 14)], c.empty_after) << "the map's last cell";
    EXPECT_EQ(layer1_cells[cell_index(1, 10, 0)], 0);
    EXPECT_EQ(layer1_cells[cell_index(2, 0, 0)], 0);
    EXPECT_EQ(layer2_cells[cell_index(1, 5, 5)], -1);
    EXPECT_EQ(std::count(harness::pauses().begin(), harness::pauses().end(), 0.1), c.toggle_pauses);
    // the frame of poll 5 put the view on the screen before the keys acted
    const harness::Frame* frame = harness::frame_after_poll(7);
    ASSERT_NE(frame, nullptr);
    if (c.tile_shown)
        EXPECT_EQ(frame->at(330, 330), harness::tile_colour(*c.tile_shown));
    else
        EXPECT_NE(frame->at(330, 330), harness::tile_colour(7));
}

const FillCase fill_cases[] = {
    {"SpaceAndF12Fill", true, 1, {ALLEGRO_KEY_SPACE, ALLEGRO_KEY_F12}, 7, 7, 1, 7},
    {"F12AloneOnlyToggles", true, 1, {ALLEGRO_KEY_F12}, 3, 0, 1, 0},
    {"NothingWithoutAnImage", false, 1, {ALLEGRO_KEY_SPACE, ALLEGRO_KEY_F12}, 3, -1, 0, std::nullopt},
    {"NothingOnLayer2", true, 2, {ALLEGRO_KEY_SPACE, ALLEGRO_KEY_F12}, 3, -1, 0, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Keys, FillFromTheKeyboard, testing::ValuesIn(fill_cases),
                         [](const testing::TestParamInfo<FillCase>& run) { return std::string(run.param.name); });

}  // namespace
