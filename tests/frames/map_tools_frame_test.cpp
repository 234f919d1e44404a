// The map tools in the running editor: the middle-button picker, Shift-drag
// rectangles with their outline, Ctrl-click flood fills on wide and tall maps,
// one render per use, and Shift or Ctrl held alone changing nothing.
#include "core/editor_state.h"
#include "core/map_history.h"
#include "core/palette_rules.h"
#include "core/view_geometry.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "views/map_view.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using harness::Frame;
using harness::hold;
using harness::Input;
using harness::Rgb;

namespace {

constexpr int tile = 20;  // pixels; with no scroll, cell (r, c) covers x from 20c and y from 20r
constexpr int map_width_cells = 30;
constexpr int map_height_cells = 20;
const Rgb outline_yellow{255, 220, 0};
const std::vector<int> shift = {ALLEGRO_KEY_LSHIFT};
const std::vector<int> ctrl = {ALLEGRO_KEY_LCTRL};

int centre_x(int column) { return column * tile + tile / 2; }
int centre_y(int row) { return row * tile + tile / 2; }

struct Cell {
    int row, column;
};

using Grid = std::vector<std::vector<std::int32_t>>;

// The map of `layer` on page 1 as a 2-D array.
Grid read_map(int layer = 1) {
    Grid map(map_rows, std::vector<std::int32_t>(map_cols));
    for (int r = 0; r < map_rows; ++r)
        for (int c = 0; c < map_cols; ++c) map[r][c] = (*layer_cells(layer))[cell_index(1, r, c)];
    return map;
}

int yellow_pixels_in_view(const Frame& frame) {
    int count = 0;
    for (int y = 0; y < 450; ++y)
        for (int x = 0; x < 800; ++x) count += frame.at(x, y) == outline_yellow;
    return count;
}

// A rectangle drag: pressed on a cell, then the pointer moves and is let go
// at a screen point; the tile it paints (-1 for the right button, which erases).
struct Drag {
    Cell from;
    int to_x, to_y;
    int button;
    std::int32_t tile;
};

// Applies the drags to a plain array as the editor must: the release point's
// cell, clamped to the map, is the far corner.
void apply_drags(Grid& map, const std::vector<Drag>& drags) {
    for (const Drag& d : drags) {
        int row = std::clamp(d.to_y / tile, 0, map_height_cells - 1);
        int column = std::clamp(d.to_x / tile, 0, map_width_cells - 1);
        for (int r = std::min(row, d.from.row); r <= std::max(row, d.from.row); ++r)
            for (int c = std::min(column, d.from.column); c <= std::max(column, d.from.column); ++c)
                map[r][c] = d.button == 1 ? d.tile : -1;
    }
}

class MapTools : public testing::Test {
protected:
    MapTools() { harness::keep_frames(1000); }

    // A chosen tile-set of 20-pixel tiles and a map of cols x rows cells, set
    // while the menu runs.
    void set_up_map(int cols = map_width_cells, int rows = map_height_cells, int tileset_cols_ = 8,
                    int tileset_rows_ = 4) {
        harness::use_tileset("tiles.png", tile, tile, tileset_cols_, tileset_rows_);
        harness::at_poll(1, [cols, rows] {
            tile_width = tile_height = tile;
            map_cols = cols;
            map_rows = rows;
        });
        harness::at_poll(first_top, [cols, rows] {
            ASSERT_EQ(map_cols, cols);
            ASSERT_EQ(map_rows, rows);
        });
    }

    // `frames` editor frames whose polls read the pointer at (x, y) with
    // `buttons` and `keys` down. The top of a frame sees the pointer and buttons
    // of the poll before it and the keys of its own poll.
    void add(int x, int y, int buttons, int frames, std::vector<int> keys = {}) {
        script.push_back(hold(x, y, buttons, 2 * frames, std::move(keys)));
        polls += 2 * frames;
    }
    // The top poll of the next frame added.
    int next_top() const { return first_top + polls; }

    // A press of `buttons` at (x, y) with `keys` held, seen by the top of the
    // third frame added here, whose poll is returned.
    int press(int x, int y, int buttons, const std::vector<int>& keys) {
        add(x, y, 0, 1, keys);
        add(x, y, buttons, 1, keys);
        int seen = next_top();
        add(x, y, buttons, 1, keys);
        return seen;
    }
    // The button let go at (x, y): the top of the second frame added sees it.
    int release(int x, int y) {
        add(x, y, 0, 1);
        int seen = next_top();
        add(x, y, 0, 1);
        return seen;
    }

    // The renders made by the polls from `from` to `to` (their tops included).
    void count_renders(int from, int to, int& renders) {
        harness::at_poll(from, [&renders] { renders = -map_view_renders; });
        harness::at_poll(to + 1, [&renders] { renders += map_view_renders; });
    }

    void run() {
        add(300, 430, 0, 2);
        std::vector<Input> all = harness::leave_menu();
        all.insert(all.end(), script.begin(), script.end());
        harness::set_script(all);
        ASSERT_EQ(run_program(), 0);
    }

    // Runs the drags one after another, each with Shift held at its press only,
    // and checks the map after each release, that nothing is written before it, and
    // that each renders the view once.
    void run_drags(const std::vector<Drag>& drags) {
        struct Seen {
            Grid before_release, after;
            int renders = -1;
        };
        std::deque<Seen> seen(drags.size());
        for (std::size_t n = 0; n < drags.size(); ++n) {
            const Drag& d = drags[n];
            const int start = next_top();
            harness::at_poll(start, [tile = d.tile] { selected_tile = tile; });
            press(centre_x(d.from.column), centre_y(d.from.row), d.button, shift);
            add((centre_x(d.from.column) + d.to_x) / 2, (centre_y(d.from.row) + d.to_y) / 2, d.button, 2);
            add(d.to_x, d.to_y, d.button, 2);
            const int released = release(d.to_x, d.to_y);
            count_renders(start, released, seen[n].renders);
            harness::at_poll(released, [&s = seen[n]] { s.before_release = read_map(); });
            harness::at_poll(released + 1, [&s = seen[n]] { s.after = read_map(); });
        }
        run();
        Grid expected(map_height_cells, std::vector<std::int32_t>(map_width_cells, -1));
        for (std::size_t n = 0; n < drags.size(); ++n) {
            SCOPED_TRACE("drag " + std::to_string(n));
            EXPECT_EQ(seen[n].before_release, expected) << "nothing is written before the release";
            apply_drags(expected, {drags[n]});
            EXPECT_EQ(seen[n].after, expected);
            EXPECT_EQ(seen[n].renders, 1);
        }
    }

    static constexpr int first_top = 4;  // the menu's exit takes polls 1 to 3
    std::vector<Input> script;
    int polls = 0;
    harness::WorkDir dir;
};

}  // namespace

TEST_F(MapTools, RectanglesDraggedInEveryDirection) {
    set_up_map();
    run_drags({
        {{2, 3}, centre_x(6), centre_y(5), 1, 4},      // down and right
        {{9, 9}, centre_x(2), centre_y(7), 1, 5},      // up and left
        {{10, 20}, centre_x(25), centre_y(8), 1, 6},   // up and right
        {{18, 14}, centre_x(11), centre_y(19), 1, 7},  // down and left
        {{4, 4}, centre_x(4), centre_y(4), 1, 8},      // one cell
        {{3, 4}, centre_x(7), centre_y(9), 2, 0},      // erased with the right button
    });
}

TEST_F(MapTools, RectanglesReleasedPastTheMapAndOverControlsActOnNothingElse) {
    set_up_map();
    run_drags({
        {{18, 26}, 700, 300, 1, 3},  // right of the map: to its last column
        {{2, 27}, 790, 2, 1, 9},     // past the right edge, near the top
        {{19, 2}, 636, 582, 1, 4},   // over the Clear button, below the map
        {{5, 5}, 774, 470, 1, 5},    // over the next-page arrow (page 1 holds tiles)
        {{10, 0}, 737, 502, 2, 0},   // erased, let go over layer button 2
        {{0, 10}, -40, -30, 1, 6},   // above and left of the window
    });
    EXPECT_EQ(current_page, 1);
    EXPECT_EQ(active_layer, 1);
}

TEST_F(MapTools, OutlineShowsDuringTheDragOnlyAndTheTilesAfterIt) {
    set_up_map();
    harness::at_poll(first_top, [] { selected_tile = 11; });
    press(centre_x(4), centre_y(3), 1, shift);
    add(centre_x(10), centre_y(7), 1, 3);
    const int dragging = next_top() - 2;  // the top of the last of those frames sees the pointer at (7, 10)
    release(centre_x(10), centre_y(7));
    const int after = next_top();
    add(300, 430, 0, 1);
    run();

    const Frame* during = harness::frame_after_poll(dragging + 1);
    ASSERT_NE(during, nullptr);
    if (std::getenv("TARVILO_KEEP_TMP")) harness::write_png(*during, dir.path() / "dragging.png");
    // Cells (3, 4) to (7, 10): the lines between them and their neighbours.
    const int left = 4 * tile, right = 11 * tile, top = 3 * tile, bottom = 8 * tile;
    for (int y = top; y <= bottom; y += 5) {
        EXPECT_EQ(during->at(left, y), outline_yellow) << y;
        EXPECT_EQ(during->at(right, y), outline_yellow) << y;
    }
    for (int x = left; x <= right; x += 5) {
        EXPECT_EQ(during->at(x, top), outline_yellow) << x;
        EXPECT_EQ(during->at(x, bottom), outline_yellow) << x;
    }
    // one pixel wide, and nothing inside painted yet
    EXPECT_EQ(yellow_pixels_in_view(*during), 2 * (right - left + 1) + 2 * (bottom - top - 1));
    EXPECT_NE(during->at(centre_x(5), centre_y(4)), harness::tile_colour(11));

    const Frame* done = harness::frame_after_poll(after + 1);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(yellow_pixels_in_view(*done), 0);
    for (int r = 2; r <= 8; ++r)
        for (int c = 3; c <= 11; ++c) {
            const bool inside = r >= 3 && r <= 7 && c >= 4 && c <= 10;
            EXPECT_EQ(done->at(centre_x(c), centre_y(r)) == harness::tile_colour(11), inside) << r << " " << c;
        }
}

TEST_F(MapTools, EachUseIsOneUndoStepAndAUseThatChangesNothingIsNone) {
    set_up_map();
    std::vector<Grid> maps;
    std::vector<std::size_t> undoable;
    auto note = [&](int poll) {
        harness::at_poll(poll, [&] {
            maps.push_back(read_map());
            undoable.push_back(map_history().undo_count());
        });
    };
    auto use_tile = [](int poll, std::int32_t tile) { harness::at_poll(poll, [tile] { selected_tile = tile; }); };
    note(next_top());
    // a rectangle of tile 4 over rows 2..6, columns 2..8
    use_tile(next_top(), 4);
    press(centre_x(2), centre_y(2), 1, shift);
    add(centre_x(8), centre_y(6), 1, 2);
    note(release(centre_x(8), centre_y(6)) + 1);
    // a fill of tile 7 around it
    use_tile(next_top(), 7);
    press(centre_x(0), centre_y(0), 1, ctrl);
    note(release(centre_x(0), centre_y(0)) + 1);
    // a rectangle erased over rows 4..10, columns 5..12
    press(centre_x(12), centre_y(10), 2, shift);
    add(centre_x(5), centre_y(4), 2, 2);
    note(release(centre_x(5), centre_y(4)) + 1);
    // a fill and a rectangle of tile 7 where tile 7 already is: no step
    press(centre_x(0), centre_y(19), 1, ctrl);
    note(release(centre_x(0), centre_y(19)) + 1);
    press(centre_x(20), centre_y(15), 1, shift);
    add(centre_x(29), centre_y(19), 1, 2);
    note(release(centre_x(29), centre_y(19)) + 1);
    // three undos, then three redos
    for (const std::vector<int>& keys :
         {std::vector<int>{ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_Z}, std::vector<int>{ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_Y}})
        for (int k = 0; k < 3; ++k) {
            add(300, 430, 0, 1, keys);
            add(300, 430, 0, 1);
            note(next_top());
        }
    run();

    ASSERT_EQ(maps.size(), 12u);
    EXPECT_EQ(undoable, (std::vector<std::size_t>{0, 1, 2, 3, 3, 3, 2, 1, 0, 1, 2, 3}));
    EXPECT_EQ(maps[0], Grid(map_height_cells, std::vector<std::int32_t>(map_width_cells, -1)));
    EXPECT_NE(maps[1], maps[0]);
    EXPECT_NE(maps[2], maps[1]);
    EXPECT_NE(maps[3], maps[2]);
    EXPECT_EQ(maps[4], maps[3]);
    EXPECT_EQ(maps[5], maps[3]);
    EXPECT_EQ(maps[6], maps[2]) << "the erased rectangle undone";
    EXPECT_EQ(maps[7], maps[1]) << "the fill undone";
    EXPECT_EQ(maps[8], maps[0]) << "the first rectangle undone";
    EXPECT_EQ(maps[9], maps[1]);
    EXPECT_EQ(maps[10], maps[2]);
    EXPECT_EQ(maps[11], maps[3]);
}

TEST_F(MapTools, EscapeDuringADragEndsTheProgramWithNothingWritten) {
    set_up_map();
    press(centre_x(2), centre_y(2), 1, shift);
    add(centre_x(6), centre_y(5), 1, 2);
    add(centre_x(6), centre_y(5), 1, 2, {ALLEGRO_KEY_ESCAPE});
    add(centre_x(6), centre_y(5), 0, 4);  // let go after ESC: never seen
    std::vector<Input> all = harness::leave_menu();
    all.insert(all.end(), script.begin(), script.end());
    harness::set_script(all);
    ASSERT_EQ(run_program(), 0);
    EXPECT_LT(harness::polls(), first_top + polls);
    EXPECT_EQ(display, nullptr);
    for (int r = 0; r < map_height_cells; ++r)
        for (int c = 0; c < map_width_cells; ++c) ASSERT_EQ(layer1_cells[cell_index(1, r, c)], -1) << r << " " << c;
}

TEST_F(MapTools, PickerTakesTheActiveLayersTileAndShowsItInThePalette) {
    // 40 x 12 tiles: the palette shows 20 x 6 of them at once.
    set_up_map(map_width_cells, map_height_cells, 40, 12);
    harness::at_poll(1, [] {
        layer1_cells[cell_index(1, 1, 1)] = 435;  // row 10, column 35 of the tile-set
        layer1_cells[cell_index(1, 1, 3)] = 480;  // beyond the tile-set
        layer1_cells[cell_index(1, 1, 4)] = 9;
        layer2_cells[cell_index(1, 1, 4)] = 7;
        layer1_cells[cell_index(1, 1, 5)] = 12;  // the layer-2 cell above it is empty
    });
    struct Pick {
        int column, layer;
        std::int32_t expected;  // -1: the selection stays 3
    };
    const Pick picks[] = {{1, 1, 435}, {2, 1, -1}, {3, 1, -1}, {4, 2, 7}, {5, 2, -1}, {4, 1, 9}};
    std::vector<int> selected(std::size(picks), -100);
    std::vector<int> renders(std::size(picks), -1);
    std::vector<int> scroll_x(std::size(picks)), scroll_y(std::size(picks)), right_edge(std::size(picks)),
        bottom_edge(std::size(picks));
    Frame palette_after_first;
    for (std::size_t n = 0; n < std::size(picks); ++n) {
        const int start = next_top();
        harness::at_poll(start, [layer = picks[n].layer] {
            selected_tile = 3;
            active_layer = layer;
        });
        add(centre_x(picks[n].column), centre_y(1), 0, 1);
        add(centre_x(picks[n].column), centre_y(1), 4, 2);
        const int done = release(centre_x(picks[n].column), centre_y(1));
        count_renders(start, done, renders[n]);
        harness::at_poll(done, [&, n] {
            selected[n] = selected_tile;
            scroll_x[n] = palette_scroll_x;
            scroll_y[n] = palette_scroll_y;
            right_edge[n] = palette_right_edge();
            bottom_edge[n] = palette_bottom_edge();
        });
        if (n == 0) harness::at_poll(done, [&] { palette_after_first = harness::capture_bitmap(palette_bitmap); });
    }
    run();
    for (std::size_t n = 0; n < std::size(picks); ++n) {
        EXPECT_EQ(selected[n], picks[n].expected < 0 ? 3 : picks[n].expected) << "pick " << n;
        EXPECT_EQ(renders[n], 0) << "pick " << n;
        EXPECT_EQ(right_edge[n], palette_width + scroll_x[n]) << "pick " << n;
        EXPECT_EQ(bottom_edge[n], palette_height + scroll_y[n]) << "pick " << n;
    }
    // Each tile picked lies whole inside the palette with its selection frame,
    // and a pick of nothing leaves the palette where it was.
    for (std::size_t n = 0; n < std::size(picks); ++n) {
        if (picks[n].expected < 0) {
            EXPECT_EQ(scroll_x[n], n ? scroll_x[n - 1] : 0) << "pick " << n;
            EXPECT_EQ(scroll_y[n], n ? scroll_y[n - 1] : 0) << "pick " << n;
            continue;
        }
        const SelectionFrame frame = selection_frame(picks[n].expected, 40, {tile, tile}, scroll_x[n], scroll_y[n]);
        EXPECT_GE(frame.x1, 0) << "pick " << n;
        EXPECT_GE(frame.y1, 0) << "pick " << n;
        EXPECT_LE(frame.x2, palette_width - 1) << "pick " << n;
        EXPECT_LE(frame.y2, palette_height - 1) << "pick " << n;
    }
    // Tile 435 lay beyond the palette's view: the palette scrolled to show it.
    EXPECT_GT(scroll_x[0], 0);
    EXPECT_GT(scroll_y[0], 0);
    ASSERT_EQ(palette_after_first.width, palette_width);
    const int tile_x = 35 * tile - scroll_x[0] + palette_draw_offset;
    const int tile_y = 10 * tile - scroll_y[0] + palette_draw_offset;
    EXPECT_EQ(palette_after_first.at(tile_x + tile / 2, tile_y + tile / 2), harness::tile_colour(435));
}

TEST_F(MapTools, FloodFillOnTilesAndOnEmptyCellsOncePerPress) {
    // A ring of tile 5 around rows 3..7, columns 3..9; the rest empty, with
    // other empty values mixed in outside the ring.
    set_up_map();
    harness::at_poll(1, [] {
        for (int r = 2; r <= 8; ++r)
            for (int c = 2; c <= 10; ++c)
                if (r == 2 || r == 8 || c == 2 || c == 10) layer1_cells[cell_index(1, r, c)] = 5;
        layer1_cells[cell_index(1, 15, 15)] = -4;
        layer1_cells[cell_index(1, 0, 29)] = -2;
    });
    struct Fill {
        Cell at;
        int button;
        std::int32_t tile;
    };
    // Inside the ring; the ring; the ring emptied; every empty cell then (the
    // ring's and the outside's, whatever their empty value); the inside
    // emptied; a fill with the tile already there, which changes nothing.
    const Fill fills[] = {{{5, 6}, 1, 2},   {{2, 4}, 1, 6}, {{8, 8}, 2, 0},
                          {{19, 29}, 1, 1}, {{5, 5}, 2, 0}, {{0, 0}, 1, 1}};
    std::vector<Grid> after(std::size(fills));
    std::vector<int> renders(std::size(fills), -1);
    for (std::size_t n = 0; n < std::size(fills); ++n) {
        const int start = next_top();
        harness::at_poll(start, [tile = fills[n].tile] { selected_tile = tile; });
        press(centre_x(fills[n].at.column), centre_y(fills[n].at.row), fills[n].button, ctrl);
        // held down and moved over other cells: no second fill, no painting
        add(centre_x(0), centre_y(0), fills[n].button, 2, ctrl);
        add(centre_x(12), centre_y(5), fills[n].button, 2);
        const int done = release(centre_x(12), centre_y(5));
        count_renders(start, done, renders[n]);
        harness::at_poll(done, [&after, n] { after[n] = read_map(); });
    }
    run();

    Grid expected(map_height_cells, std::vector<std::int32_t>(map_width_cells, -1));
    for (int r = 2; r <= 8; ++r)
        for (int c = 2; c <= 10; ++c) expected[r][c] = (r == 2 || r == 8 || c == 2 || c == 10) ? 5 : 2;
    expected[15][15] = -4;
    expected[0][29] = -2;
    EXPECT_EQ(after[0], expected) << "the inside of the ring";
    for (int r = 2; r <= 8; ++r)
        for (int c = 2; c <= 10; ++c)
            if (expected[r][c] == 5) expected[r][c] = 6;
    EXPECT_EQ(after[1], expected) << "the ring";
    for (int r = 2; r <= 8; ++r)
        for (int c = 2; c <= 10; ++c)
            if (expected[r][c] == 6) expected[r][c] = -1;
    EXPECT_EQ(after[2], expected) << "the ring emptied";
    for (auto& row : expected)
        for (auto& cell : row)
            if (cell < 0) cell = 1;
    EXPECT_EQ(after[3], expected) << "every empty cell";
    for (int r = 3; r <= 7; ++r)
        for (int c = 3; c <= 9; ++c) expected[r][c] = -1;
    EXPECT_EQ(after[4], expected) << "the inside emptied";
    EXPECT_EQ(after[5], expected) << "nothing to change";
    EXPECT_EQ(renders, (std::vector<int>{1, 1, 1, 1, 1, 0}));
}

TEST_F(MapTools, FloodFillFollowsATallMapsOwnRows) {
    // 150 x 900: rows from 200 on are stored beside rows 0..199. A wall of tile
    // 5 across row 300 stops a fill started at the top.
    set_up_map(150, 900);
    harness::at_poll(1, [] {
        for (int c = 0; c < 150; ++c) layer1_cells[cell_index(1, 300, c)] = 5;
    });
    harness::at_poll(first_top, [] { selected_tile = 3; });
    int renders = -1;
    const int start = next_top();
    press(centre_x(2), centre_y(2), 1, ctrl);
    const int done = release(centre_x(2), centre_y(2));
    count_renders(start, done, renders);
    run();
    EXPECT_EQ(renders, 1);
    for (int r : {0, 100, 199, 200, 299})
        for (int c : {0, 75, 149}) EXPECT_EQ(layer1_cells[cell_index(1, r, c)], 3) << r << " " << c;
    for (int r : {301, 500, 899}) EXPECT_EQ(layer1_cells[cell_index(1, r, 0)], -1) << r;
    EXPECT_EQ(layer1_cells[cell_index(1, 300, 10)], 5);
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 150)], -1) << "the slot right of row 0 is not a cell of the map";
    EXPECT_EQ(layer1_cells[cell_index(1, 199, 999)], -1) << "nor the last slot of the page";
    int filled = 0;
    for (int r = 0; r < 900; ++r)
        for (int c = 0; c < 150; ++c) filled += layer1_cells[cell_index(1, r, c)] == 3;
    EXPECT_EQ(filled, 300 * 150);
}

class ModifierAlone : public MapTools, public testing::WithParamInterface<int> {};

// Shift or Ctrl held through plain use gives what the same use gives without
// the tools: held alone it changes nothing; drags pressed without it paint and
// erase cell by cell; F12, S (Ctrl+S: Save) and a click on a page arrow act;
// SPACE scrolls at the edges.
TEST_P(ModifierAlone, ChangesNothingThatHappensWithoutIt) {
    const int cols = 50, rows = 30;  // 1000 x 600 pixels: the view can scroll down
    const std::vector<int> key = {GetParam()};
    auto with = [](int other) { return std::vector<int>{GetParam(), other}; };
    set_up_map(cols, rows);
    Grid held_alone, painted, erased;
    int renders_alone = -1;
    float scale_after = 0;
    int page_after = 0, scroll_before = -1;

    const int start = next_top();
    add(centre_x(4), centre_y(4), 0, 6, key);
    count_renders(start, next_top() - 1, renders_alone);
    harness::at_poll(next_top(), [&] { held_alone = read_map(); });
    // a plain press, then the key while the drag goes on over two more cells
    add(centre_x(1), centre_y(1), 0, 1);
    add(centre_x(1), centre_y(1), 1, 2);
    add(centre_x(2), centre_y(1), 1, 2, key);
    add(centre_x(3), centre_y(1), 1, 2, key);
    add(centre_x(3), centre_y(1), 0, 2, key);
    harness::at_poll(next_top(), [&] { painted = read_map(); });
    // the same with the right button, pressed on an empty cell and dragged over a painted one
    add(centre_x(2), centre_y(3), 0, 1);
    add(centre_x(2), centre_y(3), 2, 2);
    add(centre_x(2), centre_y(1), 2, 2, key);
    add(centre_x(2), centre_y(1), 0, 2, key);
    harness::at_poll(next_top(), [&] { erased = read_map(); });
    // F12, then S
    add(300, 300, 0, 1, with(ALLEGRO_KEY_F12));
    add(300, 300, 0, 1, key);
    add(300, 300, 0, 1, with(ALLEGRO_KEY_S));
    add(300, 300, 0, 1, key);
    harness::at_poll(next_top(), [&] { scale_after = palette_scale; });
    // a click on the next-page arrow, the key held before the press
    add(774, 470, 0, 1, key);
    add(774, 470, 1, 1, key);
    add(774, 470, 0, 1, key);
    harness::at_poll(next_top(), [&] {
        page_after = current_page;
        scroll_before = view_scroll_y;
    });
    // SPACE with the pointer at the view's bottom edge
    add(300, 420, 0, 3, with(ALLEGRO_KEY_SPACE));
    run();

    Grid expected(rows, std::vector<std::int32_t>(cols, -1));
    EXPECT_EQ(held_alone, expected);
    EXPECT_EQ(renders_alone, 0);
    expected[1][1] = expected[1][2] = expected[1][3] = 0;
    EXPECT_EQ(painted, expected);
    expected[1][2] = -1;
    EXPECT_EQ(erased, expected);
    expected = Grid(rows, std::vector<std::int32_t>(cols, 0));  // F12 put tile 0 into every empty cell
    EXPECT_EQ(read_map(), expected);
    const bool ctrl_key = GetParam() == ALLEGRO_KEY_LCTRL || GetParam() == ALLEGRO_KEY_RCTRL;
    // S steps the palette's scale; with Ctrl it saves instead, as without the tools
    EXPECT_FLOAT_EQ(scale_after, ctrl_key ? 1.0f : 0.75f);
    EXPECT_EQ(dir.exists("map1.txt"), ctrl_key);
    EXPECT_EQ(page_after, 2);
    EXPECT_EQ(scroll_before, 0);
    EXPECT_GT(view_scroll_y, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ModifierAlone,
                         testing::Values(ALLEGRO_KEY_LSHIFT, ALLEGRO_KEY_RSHIFT, ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_RCTRL));
