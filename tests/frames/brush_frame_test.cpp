// Block brushes in the running editor: a block dragged out of the palette,
// stamped by a click and by a drag on the lattice of its first stamp, each
// stroke undone in one step; the preview drawn under the pointer but never
// into the grids or the view's own bitmap; a block taken from the map with
// holes; rectangles and fills painted as a pattern; a hidden layer.
#include "core/editor_state.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using harness::EditorScript;
using harness::hold;

namespace {

constexpr int tile = 20;
const std::vector<int> ctrl_z = {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_Z};
const std::vector<int> ctrl_s = {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_S};
const std::vector<int> shift = {ALLEGRO_KEY_LSHIFT};
const std::vector<int> ctrl = {ALLEGRO_KEY_LCTRL};
const harness::Rgb outline_yellow{255, 220, 0};
constexpr int left_button = 1, right_button = 2, middle_button = 4;

// Screen point of palette tile (row, column) at scale 1, no scroll, and of map cell (row, column).
int palette_x(int column) { return 20 + column * tile; }
int palette_y(int row) { return 470 + row * tile; }
int map_x(int column) { return column * tile + tile / 2; }
int map_y(int row) { return row * tile + tile / 2; }

using Cells = std::map<std::pair<int, int>, std::int32_t>;

// The filled cells of a layer's page 1.
Cells filled(int layer = 1) {
    Cells cells;
    for (int r = 0; r < map_rows; ++r)
        for (int c = 0; c < map_cols; ++c)
            if (std::int32_t v = get_cell(*layer_cells(layer), cell_index(1, r, c)); v >= 0) cells[{r, c}] = v;
    return cells;
}

// Paints one tile at a map cell with a one-tile brush of `value`.
void paint_tile(EditorScript& s, int row, int column, std::int32_t value) {
    harness::at_poll(s.polls() + 1, [value] { selected_tile = value; });
    s.paint(map_x(column), map_y(row));
    s.idle(700, 420, 1);
}

// Drags with `buttons` from cell `from` to cell `to` (through the cell between
// them), `keys` held at the press; the top poll of a frame drawn with the
// pointer on `to` and the button still down.
int drag(EditorScript& s, std::pair<int, int> from, std::pair<int, int> to, int buttons,
         const std::vector<int>& keys = {}) {
    s.raw(hold(map_x(from.second), map_y(from.first), 0, 2, keys));
    s.raw(hold(map_x(from.second), map_y(from.first), buttons, 4, keys));
    s.raw(hold(map_x((from.second + to.second) / 2), map_y((from.first + to.first) / 2), buttons, 2));
    const int top = s.polls() + 3;
    s.raw(hold(map_x(to.second), map_y(to.first), buttons, 4));
    s.raw(hold(map_x(to.second), map_y(to.first), 0, 4));  // let go on `to`
    return top;
}

// Picks the 3 x 2 block of tiles 1..3 over 9..11 from the palette.
void pick_palette_block(EditorScript& s) {
    s.raw(hold(palette_x(1), palette_y(0), left_button, 4));
    s.raw(hold(palette_x(3), palette_y(1), left_button, 4));
    s.idle(700, 420, 2);
}

// The value a pattern of `block` (w x h, row by row) from (r0, c0) gives cell (r, c).
std::int32_t pattern_cell(const std::vector<std::int32_t>& block, int w, int h, int r, int c, int r0, int c0) {
    const int i = ((r - r0) % h + h) % h, j = ((c - c0) % w + w) % w;
    return block[i * w + j];
}

// The map files in the working directory, by name, with their contents; empty when none.
std::map<std::string, std::string> saved_files(const harness::WorkDir& dir) {
    std::map<std::string, std::string> files;
    for (const char* name : {"map1.txt", "map2.txt", "map3.txt"})
        if (dir.exists(name)) files[name] = dir.read(name);
    return files;
}

// The 3 x 2 block of tiles 1..3 over 9..11 with its top-left at (row, column), cut to a 30 x 20 map.
void stamp(Cells& cells, int row, int column) {
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            if (row + i < 20 && column + j < 30) cells[{row + i, column + j}] = 1 + i * 8 + j;
}

// Every test: a tile-set of 8 x 4 tiles of 20 pixels chosen on the menu, and
// a map of 30 x 20 cells.
class BrushFrame : public testing::Test {
protected:
    BrushFrame() {
        harness::keep_frames(200);
        harness::use_tileset("tiles.png", tile, tile, 8, 4);
        harness::at_poll(1, [] {
            tile_width = tile_height = tile;
            map_cols = 30;
            map_rows = 20;
        });
    }
    harness::WorkDir dir;
};

}  // namespace

TEST_F(BrushFrame, PaletteBlockStampsOnTheLatticeAndEachStrokeUndoesInOneStep) {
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

// A middle drag captures the active layer's cells as a block, empty ones as
// holes; stamping it leaves the cells under its holes as they were. A capture
// of empty cells only keeps the brush, and the stamp undoes in one step.
TEST_F(BrushFrame, BlockFromTheMapKeepsTheCellsUnderItsHoles) {
    EditorScript s;
    s.idle(700, 420, 1);
    // The block's cells: (1, 2) = 5, (1, 3) = 6, (2, 1) = 7; the rest of rows 1..2, columns 1..3 empty.
    paint_tile(s, 1, 2, 5);
    paint_tile(s, 1, 3, 6);
    paint_tile(s, 2, 1, 7);
    // Where it lands: (10, 10) and (11, 12) under holes, (10, 11) under tile 5.
    for (auto [r, c] : std::vector<std::pair<int, int>>{{10, 10}, {10, 11}, {11, 12}}) paint_tile(s, r, c, 20);
    // Dragged up and to the left, from (2, 3) to (1, 1).
    const int dragging = drag(s, {2, 3}, {1, 1}, middle_button);
    const int captured = s.idle(700, 420, 1);
    // Empty cells only: nothing changes.
    drag(s, {15, 15}, {16, 17}, middle_button);
    const int all_holes = s.idle(700, 420, 1);
    s.paint(map_x(10), map_y(10));
    const int stamped = s.idle(700, 420, 2) + 2;
    s.idle(700, 420, 1, ctrl_z);
    const int undone = s.idle(700, 420, 1);

    const Brush block{3, 2, {-1, 5, 6, 7, -1, -1}};
    Cells before_stamp{{{1, 2}, 5}, {{1, 3}, 6}, {{2, 1}, 7}, {{10, 10}, 20}, {{10, 11}, 20}, {{11, 12}, 20}};
    Cells after_stamp = before_stamp;
    after_stamp[{10, 11}] = 5;
    after_stamp[{10, 12}] = 6;
    after_stamp[{11, 10}] = 7;
    harness::at_poll(captured, [&] {
        EXPECT_EQ(brush, block);
        EXPECT_EQ(selected_tile, 5);  // the first tile in reading order: the top-left is a hole
        EXPECT_EQ(filled(), before_stamp);
    });
    harness::at_poll(all_holes, [&] {
        EXPECT_EQ(brush, block);
        EXPECT_EQ(selected_tile, 5);
    });
    harness::at_poll(stamped, [&] { EXPECT_EQ(filled(), after_stamp); });
    harness::at_poll(undone, [&] { EXPECT_EQ(filled(), before_stamp); });
    s.install();
    ASSERT_EQ(run_program(), 0);

    // Outlined while dragged: the lines around cells (1, 1) to (2, 3).
    const harness::Frame& during = harness::frame_of(dragging);
    for (int x = tile; x <= 4 * tile; x += 10) {
        EXPECT_EQ(during.at(x, tile), outline_yellow) << x;
        EXPECT_EQ(during.at(x, 3 * tile), outline_yellow) << x;
    }
    EXPECT_EQ(during.at(tile, 2 * tile), outline_yellow);
    EXPECT_EQ(during.at(4 * tile, 2 * tile), outline_yellow);

    // The stamp as drawn: its tiles, and tile 20 and the empty cell where its holes are.
    const harness::Frame& before = harness::frame_of(captured);
    const harness::Frame& after = harness::frame_of(stamped);
    EXPECT_EQ(after.at(map_x(11), map_y(10)), harness::tile_colour(5));
    EXPECT_EQ(after.at(map_x(12), map_y(10)), harness::tile_colour(6));
    EXPECT_EQ(after.at(map_x(10), map_y(11)), harness::tile_colour(7));
    EXPECT_EQ(after.at(map_x(10), map_y(10)), harness::tile_colour(20));
    EXPECT_EQ(after.at(map_x(12), map_y(11)), harness::tile_colour(20));
    EXPECT_EQ(after.at(map_x(11), map_y(11)), before.at(map_x(11), map_y(11)));
}

// A Shift rectangle and a Ctrl click fill with a block paint it as a pattern
// anchored at the drag's first cell and at the clicked cell; each undoes in one step.
TEST_F(BrushFrame, RectangleAndFillPaintTheBlockAsAPattern) {
    EditorScript s;
    s.idle(700, 420, 1);
    pick_palette_block(s);
    // From (7, 10) up and left to (2, 3): neither axis starts the pattern at the rectangle's corner.
    drag(s, {7, 10}, {2, 3}, left_button, shift);
    const int rectangle = s.idle(700, 420, 1);
    // The empty cells around it, from (13, 20).
    s.raw(hold(map_x(20), map_y(13), 0, 2, ctrl));
    s.raw(hold(map_x(20), map_y(13), left_button, 4, ctrl));
    s.raw(hold(map_x(20), map_y(13), 0, 2));
    const int filled_all = s.idle(700, 420, 1);
    s.idle(700, 420, 1, ctrl_z);
    const int fill_undone = s.idle(700, 420, 1);
    s.idle(700, 420, 1, ctrl_z);
    const int rectangle_undone = s.idle(700, 420, 1);

    const std::vector<std::int32_t> block = {1, 2, 3, 9, 10, 11};
    Cells in_rectangle, everywhere;
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 30; ++c) {
            const bool inside = r >= 2 && r <= 7 && c >= 3 && c <= 10;
            if (inside) in_rectangle[{r, c}] = pattern_cell(block, 3, 2, r, c, 7, 10);
            everywhere[{r, c}] =
                inside ? pattern_cell(block, 3, 2, r, c, 7, 10) : pattern_cell(block, 3, 2, r, c, 13, 20);
        }
    harness::at_poll(rectangle, [&] { EXPECT_EQ(filled(), in_rectangle); });
    harness::at_poll(filled_all, [&] { EXPECT_EQ(filled(), everywhere); });
    harness::at_poll(fill_undone, [&] { EXPECT_EQ(filled(), in_rectangle); });
    harness::at_poll(rectangle_undone, [] { EXPECT_TRUE(filled().empty()); });
    s.install();
    ASSERT_EQ(run_program(), 0);

    const harness::Frame& shown = harness::frame_of(filled_all);
    for (auto [r, c] : std::vector<std::pair<int, int>>{{2, 3}, {7, 10}, {3, 4}, {13, 20}, {0, 0}, {19, 29}, {8, 11}})
        EXPECT_EQ(shown.at(map_x(c), map_y(r)), harness::tile_colour(everywhere[{r, c}])) << r << "," << c;
}

// A right click on a layer button hides its layer from the view and a second
// one shows it; hidden, it is still painted, its button is grey, and the saved
// files are the same as when it is shown.
TEST_F(BrushFrame, AHiddenLayerIsNotDrawnButStillPaintedAndNotSaved) {
    const int button_x = 665 + 30 + 12, button_y = 502;  // layer button 1
    EditorScript s;
    s.idle(700, 420, 1);
    paint_tile(s, 3, 3, 4);
    const int shown_before = s.idle(700, 420, 1);
    s.raw(hold(button_x, button_y, right_button, 2));
    s.raw(hold(button_x, button_y, 0, 2));
    const int hidden = s.idle(700, 420, 2) + 2;
    paint_tile(s, 5, 8, 6);
    const int painted_hidden = s.idle(700, 420, 1);
    s.idle(700, 420, 1, ctrl_s);
    s.resume_editor();
    s.idle(700, 420, 3, ctrl_s);
    const int saved_hidden = s.idle(700, 420, 1);
    s.raw(hold(button_x, button_y, right_button, 2));
    s.raw(hold(button_x, button_y, 0, 2));
    const int shown_again = s.idle(700, 420, 2) + 2;
    s.idle(700, 420, 1, ctrl_s);
    s.resume_editor();
    s.idle(700, 420, 3, ctrl_s);
    const int saved_shown = s.idle(700, 420, 1);
    s.idle(700, 420, 1, ctrl_z);
    const int undone = s.idle(700, 420, 1);

    std::map<std::string, std::string> files_hidden, files_shown;
    harness::at_poll(hidden, [] { EXPECT_TRUE(layer_hidden[1]); });
    harness::at_poll(painted_hidden, [] { EXPECT_EQ(filled(), (Cells{{{3, 3}, 4}, {{5, 8}, 6}})); });
    harness::at_poll(saved_hidden, [&] {
        files_hidden = saved_files(dir);
        for (const auto& [name, content] : files_hidden) std::filesystem::remove(dir.path() / name);
    });
    harness::at_poll(shown_again, [] { EXPECT_FALSE(layer_hidden[1]); });
    harness::at_poll(saved_shown, [&] { files_shown = saved_files(dir); });
    harness::at_poll(undone, [] { EXPECT_EQ(filled(), (Cells{{{3, 3}, 4}})); });
    s.install();
    ASSERT_EQ(run_program(), 0);

    EXPECT_TRUE(files_hidden.count("map1.txt"));
    EXPECT_EQ(files_hidden, files_shown);

    const harness::Rgb grey{133, 144, 144};
    auto grey_in_button = [&](const harness::Frame& frame) {
        int count = 0;
        for (int y = 490; y < 516; ++y)
            for (int x = 695; x < 722; ++x) count += frame.at(x, y) == grey;
        return count;
    };
    const harness::Frame& before = harness::frame_of(shown_before);
    const harness::Frame& while_hidden = harness::frame_of(hidden);
    const harness::Frame& painted = harness::frame_of(painted_hidden);
    const harness::Frame& again = harness::frame_of(shown_again);
    // Layer 1 hidden: neither its tiles nor its empty cells' boxes are drawn, the view
    // there is as it is beyond the map's cells.
    const harness::Rgb nothing = before.at(700, 100);
    EXPECT_NE(before.at(map_x(8), map_y(5)), nothing);
    EXPECT_EQ(before.at(map_x(3), map_y(3)), harness::tile_colour(4));
    for (const harness::Frame* frame : {&while_hidden, &painted})
        for (auto [r, c] : std::vector<std::pair<int, int>>{{3, 3}, {5, 8}, {10, 20}})
            EXPECT_EQ(frame->at(map_x(c), map_y(r)), nothing) << r << "," << c;
    EXPECT_EQ(again.at(map_x(3), map_y(3)), harness::tile_colour(4));
    EXPECT_EQ(again.at(map_x(8), map_y(5)), harness::tile_colour(6));
    EXPECT_EQ(grey_in_button(before), 0);
    EXPECT_GT(grey_in_button(while_hidden), 0);
    EXPECT_EQ(grey_in_button(again), 0);
}
