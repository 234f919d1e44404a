// Tiles of 8 pixels in the running editor: painting, the picker, a Shift-drag
// rectangle, a Ctrl-click fill and its undo, each on the cells the pointer's
// pixel lies in, the palette at every scale step, then Save.
#include "core/editor_state.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <vector>

using harness::hold;
using harness::Input;

namespace {

constexpr int tile = 8;
constexpr int cols = 60, rows = 40;  // 480 x 320 pixels
const std::vector<int> shift = {ALLEGRO_KEY_LSHIFT};
const std::vector<int> ctrl = {ALLEGRO_KEY_LCTRL};

int centre(int cell) { return cell * tile + tile / 2; }

using Grid = std::vector<std::int32_t>;

Grid page_1() {
    Grid map;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) map.push_back(layer1_cells[cell_index(1, r, c)]);
    return map;
}

class SmallTiles : public testing::Test {
protected:
    // `frames` editor frames of two polls each, reading (x, y), `buttons` and `keys`.
    void add(int x, int y, int buttons, int frames, std::vector<int> keys = {}) {
        script.push_back(hold(x, y, buttons, 2 * frames, std::move(keys)));
        polls += 2 * frames;
    }
    int next_top() const { return first_top + polls; }
    // Pressed at (x, y) for two frames with `keys`, then let go there for two.
    void click(int x, int y, int buttons, const std::vector<int>& keys = {}) {
        add(x, y, 0, 1, keys);
        add(x, y, buttons, 2, keys);
        add(x, y, 0, 2);
    }
    static constexpr int first_top = 4;  // the menu's exit takes polls 1 to 3
    std::vector<Input> script;
    std::vector<std::pair<float, int>> expected_picks;  // palette scale and the tile picked
    int polls = 0;
    harness::WorkDir dir;
};

}  // namespace

TEST_F(SmallTiles, EightPixelCellsTakeEveryMapTool) {
    harness::use_tileset("tiles.png", tile, tile, 16, 8);  // 128 x 64
    harness::at_poll(1, [] {
        tile_width = tile_height = tile;
        map_cols = cols;
        map_rows = rows;
    });
    Grid after_paint, after_pick_map, after_rectangle, after_fill, after_undo;
    int picked = -1;
    add(300, 430, 0, 1);
    harness::at_poll(next_top(), [] { selected_tile = 5; });
    click(centre(3), centre(2), 1);  // paints cell (2, 3)
    harness::at_poll(next_top(), [&] {
        after_paint = page_1();
        selected_tile = 9;
    });
    click(centre(3), centre(2), 4);  // the middle button picks tile 5 back
    harness::at_poll(next_top(), [&] {
        picked = selected_tile;
        after_pick_map = page_1();
    });
    // a rectangle from cell (5, 5) to cell (7, 9), dragged with Shift held at the press
    add(centre(5), centre(5), 0, 1, shift);
    add(centre(5), centre(5), 1, 2, shift);
    add(centre(9), centre(7), 1, 2);
    add(centre(9), centre(7), 0, 2);
    harness::at_poll(next_top(), [&] {
        after_rectangle = page_1();
        selected_tile = 7;
    });
    click(centre(20), centre(20), 1, ctrl);  // fills the empty area around
    harness::at_poll(next_top(), [&] { after_fill = page_1(); });
    add(300, 430, 0, 1, {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_Z});
    add(300, 430, 0, 2);
    harness::at_poll(next_top(), [&] { after_undo = page_1(); });
    add(300, 430, 0, 2);
    // every palette scale step: a click on the middle of tile 18 (row 1, column 2) selects it
    std::vector<std::pair<float, int>> picks;
    for (float scale : {0.75f, 0.5f, 2.0f, 1.5f, 1.0f}) {
        add(300, 430, 0, 1, {ALLEGRO_KEY_S});
        add(300, 430, 0, 1);
        const float cell = tile / scale;
        harness::at_poll(next_top(), [] { selected_tile = 0; });
        click(10 + static_cast<int>(2.5f * cell), 460 + static_cast<int>(1.5f * cell), 1);
        harness::at_poll(next_top(), [&picks] { picks.emplace_back(palette_scale, selected_tile); });
        expected_picks.emplace_back(scale, 18);
    }
    add(738, 534, 0, 1);
    add(738, 534, 1, 2);  // Save
    add(300, 430, 0, 4);
    std::vector<Input> all = harness::leave_menu();
    all.insert(all.end(), script.begin(), script.end());
    harness::set_script(all);
    ASSERT_EQ(run_program(), 0);

    Grid expected(cols * rows, -1);
    expected[2 * cols + 3] = 5;
    EXPECT_EQ(after_paint, expected);
    EXPECT_EQ(picked, 5);
    EXPECT_EQ(after_pick_map, expected);
    for (int r = 5; r <= 7; ++r)
        for (int c = 5; c <= 9; ++c) expected[r * cols + c] = 5;
    EXPECT_EQ(after_rectangle, expected);
    Grid filled = expected;
    for (std::int32_t& cell : filled)
        if (cell < 0) cell = 7;
    EXPECT_EQ(after_fill, filled);
    EXPECT_EQ(after_undo, expected);
    EXPECT_EQ(dir.read("map1.txt").substr(0, 27), "tiles.png\r\n8 8 60 40 1\r\n1\r\n");
    EXPECT_EQ(picks, expected_picks);
    EXPECT_EQ(tile_width, tile);
    EXPECT_EQ(tileset_cols, 16);
}
