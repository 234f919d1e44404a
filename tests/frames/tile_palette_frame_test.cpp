// The tile palette in the running editor: tiles at their cells, picking with
// strict bounds, the scales, the blinking selection frame, tile-sets larger
// than 50 x 50 tiles or without a whole tile, and the palette scrolling zones.
#include "core/editor_state.h"
#include "core/view_geometry.h"
#include "editor_loop.h"
#include "harness.h"

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include <algorithm>

using harness::Frame;
using harness::hold;
using harness::Input;
using harness::Rgb;

namespace {

const Rgb palette_background{44, 66, 66};
const Rgb grey{222, 222, 222};
const Rgb black{0, 0, 0};

// A click for the pick table: the pointer held with `buttons` for four polls,
// then released; `expected` -1 means the selection must stay as it was.
struct Click {
    int x, y, buttons;
    int expected;
};
constexpr int click_polls = 6;
constexpr int unchanged = -1;

class TilePalette : public testing::Test {
protected:
    // Makes `name` the editor's tile-set, loaded while the menu runs as a chosen image is.
    void use_tileset(const std::string& name, int tile_size = 60) {
        harness::at_poll(1, [name, tile_size] {
            tile_width = tile_height = tile_size;
            tileset_bitmap = al_load_bitmap(name.c_str());
            map_document.tileset_name = name;
        });
    }
    // The menu takes polls 1 to 3; editor frame k polls 2k + 2 and 2k + 3.
    static void start(std::vector<Input> editor_input) {
        std::vector<Input> script = harness::leave_menu();
        script.insert(script.end(), editor_input.begin(), editor_input.end());
        harness::set_script(script);
    }
    // Polls that begin the editor's input; the first editor frame's top poll is 4.
    static constexpr int first_editor_poll = 4;

    // Runs the clicks one after another, each from `before` as the selection,
    // and gives the selection after each.
    std::vector<int> run_clicks(const std::vector<Click>& clicks, int before) {
        std::vector<int> after(clicks.size(), -100);
        std::vector<Input> script = {hold(300, 300, 0, 2)};
        int poll = first_editor_poll + 2;
        for (std::size_t n = 0; n < clicks.size(); ++n, poll += click_polls) {
            harness::at_poll(poll, [before] { selected_tile = before; });
            harness::at_poll(poll + click_polls, [&after, n] { after[n] = selected_tile; });
            script.push_back(hold(clicks[n].x, clicks[n].y, clicks[n].buttons, 4));
            script.push_back(hold(clicks[n].x, clicks[n].y, 0, 2));
        }
        script.push_back(hold(300, 300, 0, 2));
        start(script);
        EXPECT_EQ(run_program(), 0);
        return after;
    }

    static void expect_clicks(const std::vector<Click>& clicks, const std::vector<int>& after, int before) {
        for (std::size_t n = 0; n < clicks.size(); ++n) {
            int expected = clicks[n].expected == unchanged ? before : clicks[n].expected;
            EXPECT_EQ(after[n], expected)
                << "click at (" << clicks[n].x << ", " << clicks[n].y << ") with buttons " << clicks[n].buttons;
        }
    }

    harness::WorkDir dir;
};

// The palette as drawn by editor frame `frame` (1 for the first).
void capture_palette_after_frame(int frame, Frame& out) {
    harness::at_poll(2 * frame + 3, [&out] { out = harness::capture_bitmap(palette_bitmap); });
}

// Whether the selection frame's line crossing (x, y) or (x, y + 1) shows `colour`.
bool frame_line_shows(const Frame& f, int x, int y, Rgb colour) {
    return f.at(x, y) == colour || f.at(x, y + 1) == colour;
}

}  // namespace

TEST_F(TilePalette, TilesAtTheirCellsWithoutTheirLastColumnAndRow) {
    // 8 x 4 tiles of 60 pixels, each solid in its own colour but with a white
    // last column and row, which the palette must never show.
    harness::at_poll(1, [] {
        tileset_bitmap = al_create_bitmap(480, 240);
        al_set_target_bitmap(tileset_bitmap);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 8; ++c) {
                Rgb colour = harness::tile_colour(r * 8 + c);
                al_draw_filled_rectangle(c * 60, r * 60, c * 60 + 60, r * 60 + 60,
                                         al_map_rgb(colour.r, colour.g, colour.b));
                al_draw_filled_rectangle(c * 60 + 59, r * 60, c * 60 + 60, r * 60 + 60, al_map_rgb(255, 255, 255));
                al_draw_filled_rectangle(c * 60, r * 60 + 59, c * 60 + 60, r * 60 + 60, al_map_rgb(255, 255, 255));
            }
        map_document.tileset_name = "bordered.png";
        selected_tile = 31;  // its frame lies outside the bitmap
    });
    Frame palette;
    capture_palette_after_frame(1, palette);
    start({hold(300, 300, 0, 4)});
    ASSERT_EQ(run_program(), 0);
    if (std::getenv("TARVILO_KEEP_TMP")) harness::write_png(palette, dir.path() / "palette.png");
    ASSERT_EQ(palette.width, 400);
    ASSERT_EQ(palette.height, 130);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 7; ++j)
            for (int dx : {0, 30, 59})
                for (int dy : {0, 30, 59}) {
                    int x = 60 * j + 3 + dx, y = 60 * i + 3 + dy;
                    if (x < 400 && y < 130) {
                        EXPECT_EQ(palette.at(x, y), harness::tile_colour(i * 8 + j)) << "(" << x << ", " << y << ")";
                    }
                }
    for (int n = 0; n < 130; n += 7) {
        EXPECT_EQ(palette.at(2, n), palette_background) << n;
        EXPECT_EQ(palette.at(n, 2), palette_background) << n;
    }
    int white = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 400; ++x) white += palette.at(x, y) == Rgb{255, 255, 255};
    EXPECT_EQ(white, 0);
}

TEST_F(TilePalette, ClicksPickTheTileUnderThePointer) {
    harness::write_tileset("tiles.png", 60, 60, 8, 4);
    use_tileset("tiles.png");
    std::vector<Click> clicks;
    // every corner of the pick zone of each tile in the first two rows
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 7; ++j) {
            clicks.push_back({60 * j + 11, 60 * i + 461, 1, i * 8 + j});
            clicks.push_back({std::min(60 * j + 69, 409), 60 * i + 519, 1, i * 8 + j});
        }
    const std::vector<Click> more = {
        {40, 585, 1, 16},                                    // the third row, partly shown
        {70, 480, 1, unchanged},  {130, 480, 1, unchanged},  // on a line between columns
        {100, 520, 1, unchanged}, {100, 580, 1, unchanged},  // on a line between rows
        {10, 480, 1, unchanged},  {100, 460, 1, unchanged},  // outside the pick area
        {410, 480, 1, unchanged}, {100, 590, 1, unchanged}, {100, 480, 3, unchanged},
        {100, 480, 2, unchanged}, {100, 480, 0, unchanged},  // not the left button alone
    };
    clicks.insert(clicks.end(), more.begin(), more.end());
    std::vector<int> after = run_clicks(clicks, 5);
    expect_clicks(clicks, after, 5);
}

TEST_F(TilePalette, ClicksBeyondTheLastTileLeaveTheSelection) {
    harness::write_tileset("three.png", 60, 60, 3, 1);
    use_tileset("three.png");
    const std::vector<Click> clicks = {
        {100, 480, 1, 1},         {160, 500, 1, 2},         {250, 480, 1, unchanged},
        {100, 530, 1, unchanged}, {380, 580, 1, unchanged},
    };
    expect_clicks(clicks, run_clicks(clicks, 0), 0);
}

struct ScaleCase {
    float scale;
    int cell;
};

class TilePaletteScale : public TilePalette, public testing::WithParamInterface<ScaleCase> {};

TEST_P(TilePaletteScale, CellsOfTheScaledSize) {
    const ScaleCase c = GetParam();
    harness::write_tileset("tiles.png", 60, 60, 8, 4);
    use_tileset("tiles.png");
    harness::at_poll(2, [c] {
        palette_scale = c.scale;
        selected_tile = 27;  // its frame lies away from the probed cells
    });
    Frame palette;
    capture_palette_after_frame(1, palette);
    const int s = c.cell;
    const std::vector<Click> clicks = {
        {10 + s - 1, 470, 1, 0},
        {10 + s, 470, 1, unchanged},
        {10 + s + 1, 470, 1, 1},
        {15, 460 + s - 1, 1, 0},
        {15, 460 + s, 1, unchanged},
        {15, 460 + s + 1, 1, 8},
        {10 + 2 * s + 1, 460 + s + 1, 1, 10},
    };
    expect_clicks(clicks, run_clicks(clicks, 3), 3);
    using harness::tile_colour;
    EXPECT_EQ(palette.at(s + 3, 20), tile_colour(1));
    EXPECT_EQ(palette.at(s + 2, 20), tile_colour(0));
    EXPECT_EQ(palette.at(20, s + 3), tile_colour(8));
    EXPECT_EQ(palette.at(20, s + 2), tile_colour(0));
    EXPECT_EQ(palette.at(2 * s + 3, s + 3), tile_colour(10));
    EXPECT_EQ(palette.at(2 * s + 2, s + 3), tile_colour(9));
}

INSTANTIATE_TEST_SUITE_P(HalfAndFourThirds, TilePaletteScale,
                         testing::Values(ScaleCase{2.0f, 30}, ScaleCase{0.75f, 80}),
                         [](const testing::TestParamInfo<ScaleCase>& param_info) {
                             return "Cells" + std::to_string(param_info.param.cell);
                         });

TEST_F(TilePalette, SelectionFrameBlinksFiftyFramesGreyThenFiftyBlack) {
    harness::write_tileset("tiles.png", 60, 60, 8, 4);
    use_tileset("tiles.png");
    std::vector<int> phases;
    std::vector<Rgb> shown;  // the frame's top line at palette (30, 2), as the screen shows it
    harness::on_frame([&](const Frame& f) {
        if (f.poll <= 3) return;  // the menu's frames
        phases.push_back(blink_phase);
        shown.push_back(frame_line_shows(f, 40, 462, grey)    ? grey
                        : frame_line_shows(f, 40, 462, black) ? black
                                                              : f.at(40, 462));
    });
    start({hold(300, 300, 0, 2 * 201)});
    ASSERT_EQ(run_program(), 0);
    ASSERT_GE(phases.size(), 200u);
    for (std::size_t n = 0; n < 200; ++n) EXPECT_EQ(phases[n], (n / 50) % 2 == 0 ? 1 : 0) << "frame " << n + 1;
    // the screen shows the palette drawn in the frame before
    for (std::size_t n = 1; n < 200; ++n) EXPECT_EQ(shown[n], phases[n - 1] ? grey : black) << "frame " << n + 1;
}

TEST_F(TilePalette, WithoutATileSetTheFrameIsBlackAndStill) {
    harness::at_poll(1, [] { selected_tile = 7; });
    int selected_after_first_frame = -1;
    harness::at_poll(5, [&] { selected_after_first_frame = selected_tile; });
    std::vector<int> phases, counters;
    std::vector<Rgb> shown;
    harness::on_frame([&](const Frame& f) {
        if (f.poll <= 3) return;
        phases.push_back(blink_phase);
        counters.push_back(blink_counter);
        shown.push_back(f.at(40, 462) == black || f.at(40, 463) == black ? black : f.at(40, 462));
    });
    start({hold(300, 300, 0, 2 * 150), hold(100, 480, 1, 20), hold(40, 480, 1, 20)});
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(selected_after_first_frame, 0);
    EXPECT_EQ(selected_tile, 0);
    ASSERT_GE(phases.size(), 150u);
    for (std::size_t n = 0; n < phases.size(); ++n) {
        EXPECT_EQ(phases[n], 0) << "frame " << n + 1;
        EXPECT_TRUE(counters[n] == 149 || counters[n] == 150) << counters[n];
        if (n > 0) {
            EXPECT_EQ(shown[n], black) << "frame " << n + 1;
        }
    }
}

// 64 x 64 tiles of 20 pixels: 4096 tiles, more than 50 columns and rows.
TEST_F(TilePalette, LargeTileSetIsFullyOfferedAfterScrolling) {
    harness::write_tileset("big.png", 20, 20, 64, 64);
    use_tileset("big.png", 20);
    // SPACE held with the pointer in the lower right corner scrolls right and down
    // until the right edge passes 1280 + 5 and the bottom edge 1280 + 5.
    const int scroll_polls = 2 * 600;
    Frame palette;
    capture_palette_after_frame(600, palette);
    int scroll_x = -1, scroll_y = -1, right_edge = -1, bottom_edge = -1;
    harness::at_poll(first_editor_poll + scroll_polls, [&] {
        scroll_x = palette_scroll_x;
        scroll_y = palette_scroll_y;
        right_edge = palette_right_edge();
        bottom_edge = palette_bottom_edge();
    });
    std::vector<Input> script = {hold(400, 580, 0, scroll_polls, {ALLEGRO_KEY_SPACE})};
    int last_tile = -1, deep_tile = -1;
    const int pick_poll = first_editor_poll + scroll_polls;
    harness::at_poll(pick_poll + 6, [&] { last_tile = selected_tile; });
    harness::at_poll(pick_poll + 12, [&] { deep_tile = selected_tile; });
    // tile (63, 63): 10 + 1260 - 886 < x < 10 + 1280 - 886, 460 + 1260 - 1156 < y < 460 + 1280 - 1156
    script.push_back(hold(394, 574, 1, 4));
    script.push_back(hold(394, 574, 0, 2));
    // tile (58, 45): 24 < x < 44, 464 < y < 484
    script.push_back(hold(34, 474, 1, 4));
    script.push_back(hold(34, 474, 0, 2));
    start(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(right_edge, 1286);
    EXPECT_EQ(bottom_edge, 1286);
    EXPECT_EQ(scroll_x, 886);
    EXPECT_EQ(scroll_y, 1156);
    EXPECT_EQ(last_tile, 63 * 64 + 63);
    EXPECT_EQ(deep_tile, 58 * 64 + 45);
    ASSERT_EQ(palette_index.size(), 64u);
    ASSERT_EQ(palette_index[63].size(), 64u);
    EXPECT_EQ(palette_index[63][63], 4095);
    EXPECT_EQ(palette_index[58][45], 58 * 64 + 45);
    // tiles drawn at j x 20 - 886 + 3 and i x 20 - 1156 + 3
    EXPECT_EQ(palette.at(63 * 20 - 886 + 13, 63 * 20 - 1156 + 13), harness::tile_colour(4095));
    EXPECT_EQ(palette.at(45 * 20 - 886 + 13, 58 * 20 - 1156 + 13), harness::tile_colour(58 * 64 + 45));
    EXPECT_EQ(palette.at(399, 129), palette_background);  // past the last column and row
}

TEST_F(TilePalette, ScrollingZonesStepTwoPixelsAndPauseByTheScale) {
    // 8 x 4 tiles of 60 pixels at scale 0.75: the scaled tile-set is 640 x 320.
    harness::write_tileset("tiles.png", 60, 60, 8, 4);
    use_tileset("tiles.png");
    harness::at_poll(2, [] { palette_scale = 0.75f; });
    struct Seen {
        int poll, scroll_x, scroll_y, right_edge, bottom_edge;
        std::size_t pauses;  // palette pauses so far
    };
    std::vector<Seen> seen;
    harness::on_frame([&](const Frame& f) {
        if (f.poll > 3)
            seen.push_back({f.poll, palette_scroll_x, palette_scroll_y, palette_right_edge(), palette_bottom_edge(),
                            static_cast<std::size_t>(
                                std::count(harness::pauses().begin(), harness::pauses().end(), 0.75f / 250.0))});
    });
    // right button alone in the right zone, then both buttons, then the left button
    // alone (neither scrolls without SPACE), then SPACE in the up-left corner to the limits
    start({hold(350, 520, 2, 20), hold(350, 520, 3, 20), hold(350, 520, 1, 20),
           hold(350, 560, 0, 300, {ALLEGRO_KEY_SPACE}), hold(50, 470, 0, 300, {ALLEGRO_KEY_SPACE})});
    ASSERT_EQ(run_program(), 0);
    auto at = [&](int poll) {
        for (const Seen& s : seen)
            if (s.poll >= poll) return s;
        ADD_FAILURE() << "no frame at poll " << poll;
        return Seen{};
    };
    // the right button: 2 pixels a frame (a frame is 2 polls) and a pause of 0.75 / 250 s per frame
    Seen a = at(8), b = at(18);
    EXPECT_EQ(b.scroll_x - a.scroll_x, b.poll - a.poll);
    EXPECT_EQ(b.right_edge - a.right_edge, b.poll - a.poll);
    EXPECT_EQ(b.scroll_y, 0);
    long palette_pauses = std::count(harness::pauses().begin(), harness::pauses().end(), 0.75f / 250.0);
    EXPECT_GE(palette_pauses, (b.poll - a.poll) / 2);
    // both buttons, and the left button alone, leave the palette where it was
    Seen c = at(28), d = at(60);
    EXPECT_EQ(c.scroll_x, d.scroll_x);
    EXPECT_EQ(c.scroll_y, d.scroll_y);
    EXPECT_EQ(d.pauses, c.pauses);  // no palette pause while neither scrolls
    // SPACE in the lower right: to the limits, first even edges at or past 640 + 5 and 320 + 5
    Seen e = at(360);
    EXPECT_EQ(e.right_edge, 646);
    EXPECT_EQ(e.scroll_x, 246);
    EXPECT_EQ(e.bottom_edge, 326);
    EXPECT_EQ(e.scroll_y, 196);
    // SPACE in the upper left: back to 0 and no further
    Seen f = seen.back();
    EXPECT_EQ(f.scroll_x, 0);
    EXPECT_EQ(f.scroll_y, 0);
    EXPECT_EQ(f.right_edge, 400);
    EXPECT_EQ(f.bottom_edge, 130);
}

struct NoWholeTile {
    const char* name;
    int width, height;
};

class TilePaletteNoWholeTile : public TilePalette, public testing::WithParamInterface<NoWholeTile> {};

TEST_P(TilePaletteNoWholeTile, NothingDrawnOrPickedAndSelectionZero) {
    const NoWholeTile c = GetParam();
    harness::write_tileset(c.name, c.width, c.height, 1, 1);
    use_tileset(c.name);
    // 60-pixel tiles over a smaller image, as a map file can leave them (the
    // menu's tile-size limits would not): set in the first editor frame.
    harness::at_poll(4, [] {
        tile_width = tile_height = 60;
        tileset_cols = al_get_bitmap_width(tileset_bitmap) / tile_width;
        tileset_rows = al_get_bitmap_height(tileset_bitmap) / tile_height;
        selected_tile = 3;
    });
    Frame palette;
    capture_palette_after_frame(12, palette);
    start({hold(40, 480, 1, 10), hold(40, 480, 2, 10), hold(350, 560, 0, 10, {ALLEGRO_KEY_SPACE})});
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(selected_tile, 0);
    EXPECT_EQ(tileset_cols * tileset_rows, 0);
    ASSERT_EQ(palette.width, 400);
    int other = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 400; ++x) other += !(palette.at(x, y) == palette_background);
    EXPECT_EQ(other, 0);
}

INSTANTIATE_TEST_SUITE_P(NarrowOrLow, TilePaletteNoWholeTile,
                         testing::Values(NoWholeTile{"narrow.png", 30, 300}, NoWholeTile{"low.png", 300, 30},
                                         NoWholeTile{"tiny.png", 10, 10}),
                         [](const testing::TestParamInfo<NoWholeTile>& param_info) {
                             std::string name = param_info.param.name;
                             return name.substr(0, name.find('.'));
                         });
