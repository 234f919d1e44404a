// Block brushes in the running editor: a block dragged out of the palette,
// stamped by a click and by a drag on the lattice of its first stamp, each
// stroke undone in one step; the preview drawn under the pointer but never
// into the grids or the view's own bitmap.
#include "core/editor_state.h"
#include "core/main_loop.h"
#include "editor_script.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

using harness::EditorScript;
using harness::hold;

namespace {

constexpr int tile = 20;
const std::vector<int> ctrl_z = {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_Z};

// Screen point of palette tile (row, column) at scale 1, no scroll, and of map cell (row, column).
int palette_x(int column) { return 20 + column * tile; }
int palette_y(int row) { return 470 + row * tile; }
int map_x(int column) { return column * tile + tile / 2; }
int map_y(int row) { return row * tile + tile / 2; }

using Cells = std::map<std::pair<int, int>, std::int32_t>;

// The filled cells of layer 1, page 1.
Cells filled() {
    Cells cells;
    for (int r = 0; r < map_rows; ++r)
        for (int c = 0; c < map_cols; ++c)
            if (std::int32_t v = get_cell(layer1_cells, cell_index(1, r, c)); v >= 0) cells[{r, c}] = v;
    return cells;
}

// The 3 x 2 block of tiles 1..3 over 9..11 with its top-left at (row, column), cut to a 30 x 20 map.
void stamp(Cells& cells, int row, int column) {
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            if (row + i < 20 && column + j < 30) cells[{row + i, column + j}] = 1 + i * 8 + j;
}

}  // namespace

TEST(Brush, PaletteBlockStampsOnTheLatticeAndEachStrokeUndoesInOneStep) {
    harness::WorkDir dir;
    harness::use_tileset("tiles.png", tile, tile, 8, 4);
    harness::at_poll(1, [] {
        tile_width = tile_height = tile;
        map_cols = 30;
        map_rows = 20;
    });
    EditorScript s;
    // A drag from palette tile (0, 0) onto the map paints nothing there.
    s.idle(palette_x(0), palette_y(0), 1);
    s.raw(hold(palette_x(0), palette_y(0), 1, 4));
    s.raw(hold(map_x(5), map_y(5), 1, 6));
    const int after_map_drag = s.idle(700, 420, 2) + 2;
    // A block of 3 x 2 tiles from (0, 1) to (1, 3), dragged past (1, 3) and back.
    s.raw(hold(palette_x(1), palette_y(0), 1, 4));
    s.raw(hold(palette_x(5), palette_y(1), 1, 2));
    s.raw(hold(palette_x(3), palette_y(1), 1, 4));
    const int picked = s.idle(700, 420, 2) + 2;
    // The preview under the pointer, and no button down.
    const int previewed = s.idle(map_x(2), map_y(2), 2);
    const int off_map = s.idle(700, 420, 2) + 2;
    // A click stamps at the cell; a drag from (10, 1) stamps at (10, 1), (10, 4),
    // (10, 13) (skipping 7 and 10) and (12, 28), cut off at the map's edge.
    s.paint(map_x(2), map_y(2));
    s.idle(700, 420, 1);
    s.raw(hold(map_x(1), map_y(10), 1, 2));
    s.raw(hold(map_x(3), map_y(11), 1, 2));
    s.raw(hold(map_x(4), map_y(10), 1, 2));
    s.raw(hold(map_x(14), map_y(11), 1, 2));
    s.raw(hold(map_x(29), map_y(13), 1, 2));
    const int stroke_done = s.idle(700, 420, 2) + 2;
    s.idle(700, 420, 1, ctrl_z);
    const int undone_once = s.idle(700, 420, 1);
    s.idle(700, 420, 1, ctrl_z);
    const int undone_twice = s.idle(700, 420, 1);

    Cells expected_click, expected_stroke;
    stamp(expected_click, 2, 2);
    expected_stroke = expected_click;
    for (auto [r, c] : std::vector<std::pair<int, int>>{{10, 1}, {10, 4}, {10, 13}, {12, 28}})
        stamp(expected_stroke, r, c);

    harness::at_poll(after_map_drag, [] {
        EXPECT_TRUE(filled().empty());
        EXPECT_EQ(brush.width, 6);  // to the pointer's column, x 110; its row cut to the first one shown
        EXPECT_EQ(brush.height, 1);
    });
    harness::at_poll(picked, [] {
        EXPECT_EQ(selected_tile, 1);
        EXPECT_EQ(brush, (Brush{3, 2, {1, 2, 3, 9, 10, 11}}));
    });
    std::vector<harness::Rgb> view_under_preview;
    harness::at_poll(previewed + 2, [&] {
        EXPECT_TRUE(filled().empty());
        harness::Frame view = harness::capture_bitmap(view_bitmap);
        view_under_preview = {view.at(map_x(2), map_y(2)), view.at(map_x(4), map_y(3))};
    });
    harness::at_poll(stroke_done, [&] { EXPECT_EQ(filled(), expected_stroke); });
    harness::at_poll(undone_once, [&] { EXPECT_EQ(filled(), expected_click); });
    harness::at_poll(undone_twice, [] { EXPECT_TRUE(filled().empty()); });
    s.install();
    ASSERT_EQ(run_program(), 0);

    // The palette's frame spans the block: grey (the first fifty frames) around 3 x 2 tiles.
    const harness::Frame& palette = harness::frame_of(picked);
    int grey = 0;
    for (int y = 460; y < 590; ++y)
        for (int x = 10; x < 410; ++x) grey += palette.at(x, y) == harness::Rgb{222, 222, 222};
    EXPECT_GT(grey, 2 * (60 + 40));

    // Preview: tiles 1 and 11 at half alpha over the empty cells' boxes, only on the screen.
    const harness::Frame& with = harness::frame_of(previewed + 2);
    const harness::Frame& without = harness::frame_of(off_map);
    ASSERT_EQ(view_under_preview.size(), 2u);
    EXPECT_EQ(view_under_preview[0], without.at(map_x(2), map_y(2)));
    EXPECT_EQ(view_under_preview[1], without.at(map_x(4), map_y(3)));
    for (auto [x, y, t] : std::vector<std::array<int, 3>>{{map_x(2), map_y(2) + 6, 1}, {map_x(4), map_y(3) + 6, 11}}) {
        const harness::Rgb box = without.at(x, y), tile_rgb = harness::tile_colour(t), seen = with.at(x, y);
        EXPECT_NEAR(seen.r, (tile_rgb.r + box.r) / 2, 3) << x << "," << y;
        EXPECT_NEAR(seen.g, (tile_rgb.g + box.g) / 2, 3) << x << "," << y;
        EXPECT_NEAR(seen.b, (tile_rgb.b + box.b) / 2, 3) << x << "," << y;
    }
}
