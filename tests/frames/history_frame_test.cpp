// Undo and redo in the editor's frame: each kind of step (strokes, F12, Clear,
// Clear with SPACE, Load) undone and redone with the grids, the page count, the
// page and layer and the rendered view checked; redo dropped by a new change;
// Ctrl+Z's repeats on the door's clock; Ctrl+S; the unsaved mark in the title;
// the info screen's second page.
#include "core/editor_state.h"
#include "core/map_history.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "panel_buttons.h"
#include "screens/info_rules.h"
#include "text_probe.h"
#include "unusual_files.h"
#include "views/map_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using harness::EditorScript;
using harness::Frame;
using harness::hold;
using harness::Rgb;

namespace {

using namespace harness::buttons;
const std::vector<int> ctrl_z = {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_Z};
const std::vector<int> ctrl_y = {ALLEGRO_KEY_RCTRL, ALLEGRO_KEY_Y};
const std::vector<int> ctrl_shift_z = {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_RSHIFT, ALLEGRO_KEY_Z};
const std::vector<int> ctrl_s = {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_S};

LayerGrid::Ref cell(int layer, int page, int row, int column) {
    return (*layer_cells(layer))[cell_index(page, row, column)];
}

// The map cell under a window point of the unscrolled view (60-pixel tiles).
struct Spot {
    int row, column;
    int x() const { return column * 60 + 30; }
    int y() const { return row * 60 + 30; }
};

// What each shown frame showed, by the poll after which it was shown.
struct Seen {
    std::vector<std::int32_t> cells;  // layer 1, page 1, the first three rows of 15
    int page = 0, layer = 0, pages = 0;
    std::size_t undoable = 0;
    bool unsaved = false;
    std::string title;
    Rgb pixel[3][15];  // the middle of those cells as shown
};

class History : public testing::Test {
protected:
    void run(EditorScript& s) {
        harness::on_frame([this](const Frame& frame) {
            Seen& seen = shown[frame.poll];
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 15; ++column) {
                    seen.cells.push_back(cell(1, 1, row, column));
                    seen.pixel[row][column] = frame.at(column * 60 + 40, row * 60 + 40);
                }
            seen.page = current_page;
            seen.layer = active_layer;
            seen.pages = page_count;
            seen.undoable = map_history().undo_count();
            seen.unsaved = map_unsaved();
            seen.title = harness::window_title();
        });
        s.install();
        ASSERT_EQ(run_program(), 0);
    }
    // The frame of the editor frame whose top poll is `top`.
    const Seen& at(int top) {
        auto it = shown.find(top + 1);
        if (it == shown.end()) throw std::runtime_error("no frame after poll " + std::to_string(top + 1));
        return it->second;
    }
    // Paints `a`, then presses Load: the top polls of the frame before the Load and of the one after it.
    static std::pair<int, int> paint_then_load(EditorScript& s, Spot a) {
        s.idle(300, 300, 1);
        s.paint(a.x(), a.y());
        int before = s.idle(300, 300, 1);
        s.click(load_x, load_y);
        s.raw(hold(load_x, load_y, 0, 1));  // the release wait polls once
        s.resume_editor();
        return {before, s.idle(300, 300, 1)};
    }
    // The tile-set as it is at `poll`: the tile width, its image's width, and whether it has no name.
    static void note_tileset_at(int poll, std::map<std::string, int>& seen) {
        harness::at_poll(poll, [&seen] {
            seen = {{"tile_width", tile_width},
                    {"image_width", al_get_bitmap_width(tileset_bitmap)},
                    {"no_name", map_document.tileset_name == "???"}};
        });
    }
    static std::vector<std::int32_t> empty_rows() { return std::vector<std::int32_t>(45, -1); }
    static std::vector<std::int32_t> rows_with(std::vector<std::pair<Spot, std::int32_t>> cells) {
        std::vector<std::int32_t> rows = empty_rows();
        for (auto [spot, value] : cells) rows[spot.row * 15 + spot.column] = value;
        return rows;
    }

    harness::WorkDir dir;
    std::map<int, Seen> shown;
};

// A stroke over several cells, back over the first, off the map onto the panel
// and back again, is one step: one Ctrl+Z takes all of it away, one Ctrl+Y
// brings it back, and the view shows each from the next frame on.
TEST_F(History, PaintStrokeIsOneStepThatUndoesAndRedoes) {
    const Spot a{0, 0}, b{0, 1}, d{0, 2}, e{1, 2};
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    EditorScript s;
    s.idle(300, 300, 1);
    for (Spot spot : {a, b, d, a}) s.raw(hold(spot.x(), spot.y(), 1, 2));
    s.raw(hold(500, 520, 1, 2));  // the readout box: off the map, on no control
    s.raw(hold(e.x(), e.y(), 1, 2));
    s.raw(hold(e.x(), e.y(), 0, 2));
    int stroked = s.idle(300, 300, 1);
    int undone = s.idle(300, 300, 1, ctrl_z);
    int after_undo = s.idle(300, 300, 1);
    int redone = s.idle(300, 300, 1, ctrl_y);
    int after_redo = s.idle(300, 300, 1);
    run(s);

    const std::vector<std::int32_t> after = rows_with({{a, 0}, {b, 0}, {d, 0}, {e, 0}});
    EXPECT_EQ(at(stroked).cells, after);
    EXPECT_EQ(at(stroked).undoable, 1u);
    EXPECT_EQ(at(undone).cells, empty_rows());
    EXPECT_EQ(at(undone).undoable, 0u);
    EXPECT_EQ(at(redone).cells, after);
    const Rgb painted = harness::tile_colour(0);
    for (Spot spot : {a, e}) {
        EXPECT_EQ(at(stroked).pixel[spot.row][spot.column], painted);
        EXPECT_NE(at(after_undo).pixel[spot.row][spot.column], painted);
        EXPECT_EQ(at(after_redo).pixel[spot.row][spot.column], painted);
    }
}

TEST_F(History, EraseStrokeIsOneStep) {
    const Spot a{1, 1}, b{1, 2};
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    harness::at_poll(4, [] {
        for (int column = 0; column < 15; ++column) cell(1, 1, 1, column) = 5;
        render_map_view();
    });
    EditorScript s;
    s.idle(300, 300, 1);
    s.raw(hold(a.x(), a.y(), 2, 2));
    s.raw(hold(b.x(), b.y(), 2, 2));
    s.raw(hold(b.x(), b.y(), 0, 2));
    int erased = s.idle(300, 300, 1);
    int undone = s.idle(300, 300, 1, ctrl_z);
    int after_undo = s.idle(300, 300, 1);
    int redone = s.idle(300, 300, 1, ctrl_shift_z);
    run(s);
    std::vector<std::int32_t> before = empty_rows();
    for (int column = 0; column < 15; ++column) before[15 + column] = 5;
    std::vector<std::int32_t> after = before;
    after[15 + 1] = after[15 + 2] = -1;
    EXPECT_EQ(at(erased).cells, after);
    EXPECT_EQ(at(undone).cells, before);
    EXPECT_EQ(at(after_undo).pixel[1][2], harness::tile_colour(5));
    EXPECT_NE(at(erased + 2).pixel[1][2], harness::tile_colour(5));
    EXPECT_EQ(at(redone).cells, after);
}

// F12 held through several toggles, then with SPACE its fill: each press is one step.
TEST_F(History, F12PressesAreOneStepEach) {
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    harness::at_poll(4, [] {
        cell(1, 1, 0, 0) = 0;  // F12 twice leaves it empty
        cell(1, 1, 0, 1) = 6;
        render_map_view();
    });
    selected_tile = 3;
    EditorScript s;
    s.idle(300, 300, 1);
    s.idle(300, 300, 3, {ALLEGRO_KEY_F12});  // three toggles: fill, empty, fill
    int toggled = s.idle(300, 300, 1);
    s.idle(300, 300, 2, {ALLEGRO_KEY_SPACE, ALLEGRO_KEY_F12});
    int filled = s.idle(300, 300, 1);
    int undo_fill = s.idle(300, 300, 1, ctrl_z);
    s.idle(300, 300, 1);
    int undo_toggles = s.idle(300, 300, 1, ctrl_z);
    int after = s.idle(300, 300, 1);
    run(s);

    std::vector<std::int32_t> start = rows_with({{{0, 0}, 0}, {{0, 1}, 6}});
    std::vector<std::int32_t> toggles(45, 0);
    toggles[1] = 6;
    EXPECT_EQ(at(toggled).cells, toggles);
    EXPECT_EQ(at(toggled).undoable, 1u);
    EXPECT_EQ(at(filled).cells, std::vector<std::int32_t>(45, 3));
    EXPECT_EQ(at(filled).undoable, 2u);
    EXPECT_EQ(at(undo_fill).cells, toggles);
    EXPECT_EQ(at(undo_toggles).cells, start);
    EXPECT_EQ(at(after).pixel[0][1], harness::tile_colour(6));
    EXPECT_NE(at(after).pixel[0][2], harness::tile_colour(0));
}

// Clear with SPACE on page 2 of layer 2 empties everything and goes to page 1
// of layer 1; undo brings every cell back, also outside the map, with the page
// count, the page and the layer, and shows them.
TEST_F(History, ClearWithSpaceUndoesToItsPageAndLayer) {
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    harness::at_poll(4, [] {
        for (int layer = 1; layer <= 3; ++layer)
            for (int page = 1; page <= 3; ++page)
                for (int row = 0; row < 12; ++row)
                    for (int column = 0; column < 20; ++column)
                        cell(layer, page, row, column) = (7 * row + 13 * column + page + layer) % 8;
        cell(3, 99, 199, 999) = 2;
        page_count = 4;
        current_page = 2;
        active_layer = 2;
        render_map_view();
    });
    std::vector<std::int32_t> kept;
    auto snapshot = [](std::vector<std::int32_t>& out) {
        out.clear();
        for (int layer = 1; layer <= 3; ++layer)
            for (int page = 0; page <= 4; ++page)
                for (int index = page * page_cells; index < (page + 1) * page_cells; ++index)
                    out.push_back(get_cell(*layer_cells(layer), index));
        out.push_back(cell(3, 99, 199, 999));
    };
    EditorScript s;
    s.idle(300, 300, 1);
    int before = s.idle(300, 300, 1);
    harness::at_poll(before + 1, [&] { snapshot(kept); });
    int cleared = s.click(clear_x, clear_y, {ALLEGRO_KEY_SPACE}, 3);  // held: later clears change nothing
    int after_clear = s.idle(300, 300, 1);
    int undone = s.idle(300, 300, 1, ctrl_z);
    int after_undo = s.idle(300, 300, 1);
    std::vector<std::int32_t> restored;
    harness::at_poll(after_undo, [&] { snapshot(restored); });
    int redone = s.idle(300, 300, 1, ctrl_y);
    run(s);

    EXPECT_EQ(at(after_clear).pages, 1);
    EXPECT_EQ(at(after_clear).page, 1);
    EXPECT_EQ(at(after_clear).layer, 1);
    EXPECT_EQ(at(after_clear).undoable, 1u);
    EXPECT_EQ(at(after_clear).cells, empty_rows());
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(restored == kept);
    EXPECT_EQ(at(undone).pages, 4);
    EXPECT_EQ(at(undone).page, 2);
    EXPECT_EQ(at(undone).layer, 2);
    // Layer 2 active: layer 1 shows dimmed under it, so its tile colours do not show as they are.
    EXPECT_NE(at(after_undo).pixel[0][0], at(after_clear).pixel[0][0]);
    EXPECT_EQ(at(redone).pages, 1);
    EXPECT_EQ(at(redone).page, 1);
    EXPECT_EQ(at(redone).cells, empty_rows());
    EXPECT_EQ(cell(3, 99, 199, 999), -1);
    (void)cleared;
}

TEST_F(History, ClearOfThePageIsOneStep) {
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    harness::at_poll(4, [] {
        for (int column = 0; column < 15; ++column) cell(1, 1, 2, column) = column % 4;
        cell(1, 2, 0, 0) = 1;  // another page keeps its tile
        page_count = 3;
        render_map_view();
    });
    EditorScript s;
    int before = s.idle(300, 300, 2);
    int cleared = s.click(clear_x, clear_y);
    int undone = s.idle(300, 300, 1, ctrl_z);
    int after_undo = s.idle(300, 300, 1);
    run(s);
    EXPECT_EQ(at(cleared).cells, empty_rows());
    EXPECT_EQ(at(undone).cells, at(before + 2).cells);
    EXPECT_EQ(at(undone).pages, 3);
    EXPECT_EQ(at(after_undo).pixel[2][3], harness::tile_colour(3));
    EXPECT_EQ(cell(1, 2, 0, 0), 1);
}

TEST_F(History, NewChangeAfterUndoDropsRedo) {
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    const Spot a{0, 3}, b{2, 4};
    EditorScript s;
    s.idle(300, 300, 1);
    s.paint(a.x(), a.y());
    s.idle(300, 300, 1, ctrl_z);
    s.idle(300, 300, 1);
    s.paint(b.x(), b.y());
    s.idle(300, 300, 1);
    int redo = s.idle(300, 300, 1, ctrl_y);
    run(s);
    EXPECT_EQ(at(redo).cells, rows_with({{b, 0}}));
    EXPECT_EQ(at(redo).undoable, 1u);
}

// Ctrl+Z acts once when pressed, again 0.5 s later, then every 0.1 s, by the
// door's clock (pauses advance it; the test moves it on by hand as well).
TEST_F(History, HeldCtrlZRepeatsOnTheClock) {
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    EditorScript s;
    s.idle(300, 300, 1);
    for (int column = 0; column < 6; ++column) s.paint(Spot{0, column}.x(), Spot{0, column}.y());
    int pressed = s.idle(300, 300, 1, ctrl_z);
    int held = s.idle(300, 300, 5, ctrl_z);
    harness::at_poll(held + 10, [] { harness::advance_clock(0.5); });
    int first_repeat = s.idle(300, 300, 1, ctrl_z);
    int not_yet = s.idle(300, 300, 1, ctrl_z);  // a frame's pauses take less than 0.1 s
    harness::at_poll(not_yet + 2, [] { harness::advance_clock(0.1); });
    int second_repeat = s.idle(300, 300, 1, ctrl_z);
    int released = s.idle(300, 300, 1);
    int pressed_again = s.idle(300, 300, 1, ctrl_z);
    run(s);
    EXPECT_EQ(at(pressed - 2).undoable, 5u);  // the last stroke ends when its button is up
    EXPECT_EQ(at(pressed).undoable, 5u);
    EXPECT_EQ(at(held + 8).undoable, 5u);
    EXPECT_EQ(at(first_repeat).undoable, 4u);
    EXPECT_EQ(at(not_yet).undoable, 4u);
    EXPECT_EQ(at(second_repeat).undoable, 3u);
    EXPECT_EQ(at(released).undoable, 3u);
    EXPECT_EQ(at(pressed_again).undoable, 2u);
}

// Ctrl+S saves once per press, as the Save button does, and S with Ctrl does
// not step the palette scale; the title's mark goes with the save and comes
// back with the next change, and an undo back to the saved state takes it away.
TEST_F(History, CtrlSSavesAndTheTitleMarksUnsavedWork) {
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    const Spot a{1, 1}, b{1, 5};
    EditorScript s;
    int start = s.idle(300, 300, 1);
    s.paint(a.x(), a.y());
    int painted = s.idle(300, 300, 1);
    int saving = s.idle(300, 300, 1, ctrl_s);
    s.resume_editor();
    s.idle(300, 300, 3, ctrl_s);  // still held: no second save
    int saved = s.idle(300, 300, 1);
    s.paint(b.x(), b.y());
    int changed = s.idle(300, 300, 1);
    int undone = s.idle(300, 300, 1, ctrl_z);
    int redone = s.idle(300, 300, 1, ctrl_y);
    int undone_again = s.idle(300, 300, 1, ctrl_z);
    s.idle(300, 300, 1);
    int second_undo = s.idle(300, 300, 1, ctrl_z);
    run(s);

    const std::string title = "Tarvilo  v.2.2  (2018)";
    // Choosing the tile-set on the menu is unsaved work already.
    EXPECT_TRUE(at(start).unsaved);
    EXPECT_EQ(at(start).title, title + " *");
    EXPECT_EQ(at(painted).title, title + " *");
    EXPECT_TRUE(dir.exists("map1.txt"));
    EXPECT_EQ(std::count(harness::pauses().begin(), harness::pauses().end(), 0.5), 1);
    EXPECT_EQ(palette_scale, 1.0f);
    EXPECT_EQ(at(saved).title, title);
    EXPECT_FALSE(at(saved).unsaved);
    EXPECT_EQ(at(changed).title, title + " *");
    EXPECT_EQ(at(undone).title, title);
    EXPECT_EQ(at(redone).title, title + " *");
    EXPECT_EQ(at(undone_again).title, title);
    EXPECT_EQ(at(second_undo).title, title + " *");  // before the save now
    EXPECT_EQ(at(second_undo).cells, empty_rows());
    (void)saving;
}

// A tile size changed on the menu is unsaved work that undo cannot take back.
TEST_F(History, MenuChangeMarksTheMapUnsaved) {
    EditorScript s;
    int plain = s.idle(300, 300, 1);
    s.click(636, 534);  // the menu button
    s.raw(hold(603, 215, 0, 2));
    s.raw(hold(603, 215, 1, 1));  // tile width's right arrow: 60 -> 61
    s.raw(hold(603, 215, 0, 2));
    s.raw(hold(400, 470, 0, 1));
    s.raw(hold(400, 470, 1, 1));  // the exit button
    s.raw(hold(400, 470, 0, 1));
    s.resume_editor();
    int after_menu = s.idle(300, 300, 2);
    run(s);
    EXPECT_EQ(at(plain).title, "Tarvilo  v.2.2  (2018)");
    EXPECT_FALSE(at(plain).unsaved);
    EXPECT_NE(tile_width, 60);
    EXPECT_TRUE(map_unsaved());
    EXPECT_EQ(harness::window_title(), "Tarvilo  v.2.2  (2018) *");
    (void)after_menu;
}

// A Load is one step: undo brings back the cells, the page count, the sizes and
// the tile-set (its image read again), redo the loaded map; an image that is
// gone by then leaves the placeholder.
TEST_F(History, LoadUndoesToTheMapBeforeIt) {
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    harness::write_tileset("small.png", 30, 30, 2, 2);
    std::string map1 = "small.png\r\n30 30 4 3 2\r\n";
    for (int page = 1; page <= 2; ++page) {
        map1 += std::to_string(page) + "\r\n";
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column) map1 += std::to_string((row + column + page) % 4) + " ";
            map1 += "\r\n";
        }
    }
    dir.write("map1.txt", map1);
    const Spot a{2, 6};
    EditorScript s;
    auto [before, loaded] = paint_then_load(s, a);
    int undone = s.idle(300, 300, 1, ctrl_z);
    std::map<std::string, int> seen_after_undo;
    harness::at_poll(undone + 2, [&] {
        seen_after_undo = {{"tile_width", tile_width},
                           {"map_cols", map_cols},
                           {"map_rows", map_rows},
                           {"image_width", al_get_bitmap_width(tileset_bitmap)},
                           {"named", map_document.tileset_name == "tiles.png"}};
    });
    int after_undo = s.idle(300, 300, 1);
    harness::at_poll(after_undo + 2, [] { std::remove("tiles.png"); });
    int redone = s.idle(300, 300, 1, ctrl_y);
    int undone_again = s.idle(300, 300, 1, ctrl_z);
    std::map<std::string, int> seen_without_image;
    note_tileset_at(undone_again + 2, seen_without_image);
    s.idle(300, 300, 1);
    run(s);

    EXPECT_EQ(at(loaded).pages, 3);
    EXPECT_EQ(at(loaded).cells[0], 1);
    EXPECT_FALSE(at(loaded).unsaved);
    EXPECT_EQ(at(undone).cells, at(before).cells);
    EXPECT_EQ(at(before).pages, 2);  // the painted page is in use
    EXPECT_EQ(at(undone).pages, 2);
    EXPECT_TRUE(at(undone).unsaved);
    EXPECT_EQ(seen_after_undo["tile_width"], 60);
    EXPECT_EQ(seen_after_undo["map_cols"], 15);
    EXPECT_EQ(seen_after_undo["map_rows"], 10);
    EXPECT_EQ(seen_after_undo["image_width"], 240);
    EXPECT_EQ(seen_after_undo["named"], 1);
    EXPECT_EQ(at(after_undo).pixel[a.row][a.column], harness::tile_colour(0));
    EXPECT_EQ(at(redone).pages, 3);
    EXPECT_EQ(at(redone).cells[0], 1);
    EXPECT_FALSE(at(redone).unsaved);
    // tiles.png is gone: the placeholder of the tile size, and no name.
    EXPECT_EQ(at(undone_again).cells, at(before).cells);
    EXPECT_EQ(seen_without_image["no_name"], 1);
    EXPECT_EQ(seen_without_image["image_width"], 60);
    EXPECT_EQ(seen_without_image["tile_width"], 60);
}

// Undoing a Load reads the tile-set image again as Load reads it: an image
// that has become something other than a picture the editor can take (a FIFO,
// a link to a device, a PNG cut short, a header claiming a huge size) gives the
// placeholder and no name, and is never waited on or decoded.
class UndoLoadOfAnUnusualImage : public History, public testing::WithParamInterface<std::string> {};
TEST_P(UndoLoadOfAnUnusualImage, GivesThePlaceholder) {
    harness::use_tileset("tiles.png", 60, 60, 4, 2);
    harness::write_tileset("small.png", 30, 30, 2, 2);
    dir.write("map1.txt", "small.png\r\n30 30 2 2 1\r\n1\r\n 1 2\r\n 3 0\r\n");
    const Spot a{1, 3};
    EditorScript s;
    auto [before, loaded] = paint_then_load(s, a);
    harness::at_poll(loaded + 2, [] {
        std::remove("tiles.png");
        harness::make_unusual_file(GetParam(), "tiles.png");
    });
    int undone = s.idle(300, 300, 1, ctrl_z);
    std::map<std::string, int> seen;
    note_tileset_at(undone + 2, seen);
    int after = s.idle(300, 300, 1);
    run(s);

    EXPECT_EQ(at(undone).cells, at(before).cells);
    EXPECT_EQ(seen["tile_width"], 60);
    EXPECT_EQ(seen["image_width"], 60);  // the placeholder of one 60-pixel tile
    EXPECT_EQ(seen["no_name"], 1);
    EXPECT_EQ(at(after).cells, at(before).cells);
}
INSTANTIATE_TEST_SUITE_P(Kinds, UndoLoadOfAnUnusualImage,
                         testing::Values("fifo", "link to /dev/zero", "png cut in half", "bmp claiming 16384 x 16384"),
                         harness::kind_param_name);

// The info screen's second page: the program's own text on the keys, reached
// with the Right arrow or Page Down and left with the Left arrow or Page Up.
TEST_F(History, InfoScreenTurnsToTheKeysPageAndBack) {
    EditorScript s;
    s.idle(300, 300, 1);
    s.click(info_x, info_y);
    int first = s.polls() + 1;
    s.raw(hold(300, 300, 0, 2));
    s.raw(hold(300, 300, 0, 2, {ALLEGRO_KEY_RIGHT}));
    s.raw(hold(300, 300, 0, 2));
    s.raw(hold(300, 300, 0, 2, {ALLEGRO_KEY_PGUP}));
    s.raw(hold(300, 300, 0, 2));
    s.raw(hold(300, 300, 0, 2, {ALLEGRO_KEY_PGDN}));
    s.raw(hold(300, 300, 0, 2));
    s.raw(hold(300, 300, 0, 2, {ALLEGRO_KEY_LEFT}));
    s.raw(hold(300, 300, 0, 2));
    harness::keep_frames(200);
    s.install();
    ASSERT_EQ(run_program(), 0);
    auto page_shown = [&](int poll) {
        const Frame* frame = harness::frame_after_poll(poll);
        if (!frame) return -1;
        if (std::getenv("TARVILO_KEEP_TMP"))
            harness::write_png(*frame, dir.path() / ("info" + std::to_string(poll) + ".png"));
        bool keys = harness::text_shown(*frame, 16, 40, 90, ALLEGRO_ALIGN_LEFT, info_keys_heading, {0, 66, 66}) &&
                    harness::text_shown(*frame, 16, 40, 118, ALLEGRO_ALIGN_LEFT, info_keys_lines[0], {20, 120, 120}) &&
                    harness::text_shown(*frame, 14, info_hint_right, info_hint_y, ALLEGRO_ALIGN_RIGHT,
                                        info_previous_page_hint, {0, 66, 66});
        bool help =
            harness::text_shown(*frame, 16, 40, 90, ALLEGRO_ALIGN_LEFT, ui_text[text_help_heading], {0, 66, 66}) &&
            harness::text_shown(*frame, 14, info_hint_right, info_hint_y, ALLEGRO_ALIGN_RIGHT, info_next_page_hint,
                                {0, 66, 66});
        return keys == help ? -1 : keys ? 1 : 0;
    };
    const int expected[] = {0, 1, 1, 0, 0, 1, 1, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(page_shown(first + 2 * i), expected[i]) << "frame " << i;
}

}  // namespace
