// The menu screen through the scripted door: its layout, stepping with a held
// button and the recorded pauses, the limits, leaving with and without an
// image, and ESC.
#include "core/editor_state.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "reference_map_view.h"
#include "text_probe.h"
#include "views/map_view.h"

#include <allegro5/allegro_font.h>
#include <gtest/gtest.h>

using harness::hold;
using harness::Input;
using harness::Rgb;

namespace {

const Rgb black{0, 0, 0};
const Rgb label{33, 133, 111};
const Rgb value{140, 170, 90};
const Rgb frame_line{22, 66, 66};
const Rgb highlight{20, 166, 166};

// Pointer positions on the menu.
constexpr int tile_width_right_x = 604, tile_width_y = 215;
constexpr int tile_height_left_x = 543, tile_height_y = 255;

class MenuScreen : public testing::Test {
protected:
    // The script, then the exit button's click and a pointer at rest in the editor.
    void start(std::vector<Input> menu_input) {
        menu_input.push_back(hold(300, 300, 0, 1));
        for (const Input& in : harness::leave_menu()) menu_input.push_back(in);
        menu_input.push_back(hold(300, 300, 0, 4));
        harness::set_script(menu_input);
    }
    void record_tile_widths() {
        harness::on_frame([this](const harness::Frame&) { widths.push_back(tile_width); });
    }

    harness::WorkDir dir;
    std::vector<int> widths;
};

}  // namespace

TEST_F(MenuScreen, FirstScreenShowsItsLayoutInItsColours) {
    harness::set_script({hold(tile_width_right_x, tile_width_y, 0, 3)});
    ASSERT_EQ(run_program(), 0);
    ASSERT_FALSE(harness::frames().empty());
    const harness::Frame& f = harness::frames().back();
    if (std::getenv("TARVILO_KEEP_TMP")) harness::write_png(f, dir.path() / "menu.png");
    EXPECT_TRUE(harness::text_shown(f, 20, 400, 60, ALLEGRO_ALIGN_CENTRE, ui_text[text_menu_title], label));
    EXPECT_TRUE(harness::text_shown(f, 28, 400, 125, ALLEGRO_ALIGN_CENTRE, " M E N U ", highlight));
    EXPECT_TRUE(harness::text_shown(f, 20, 400, 80, ALLEGRO_ALIGN_CENTRE, "v 2.2", label));
    EXPECT_TRUE(harness::text_shown(f, 20, 190, 163, ALLEGRO_ALIGN_LEFT, ui_text[text_tileset_label], label));
    EXPECT_TRUE(harness::text_shown(f, 16, 575, 166, ALLEGRO_ALIGN_CENTRE, ui_text[text_choose], label));
    const char* values[4] = {"60", "60", "15", "10"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(harness::text_shown(f, 20, 190, 203 + 40 * k, ALLEGRO_ALIGN_LEFT,
                                        ui_text[text_first_size_label + k], label))
            << k;
        EXPECT_TRUE(harness::text_shown(f, 20, 574, 204 + 40 * k, ALLEGRO_ALIGN_CENTRE, values[k], value)) << k;
        EXPECT_EQ(f.at(400, 199 + 40 * k), frame_line) << k;  // top line of the row frame
        EXPECT_EQ(f.at(400, 201 + 40 * k), black) << k;
        EXPECT_EQ(f.at(543, 215 + 40 * k), frame_line) << k;  // left arrow
        if (k > 0) {
            EXPECT_EQ(f.at(604, 215 + 40 * k), frame_line) << k;
        }
    }
    EXPECT_EQ(f.at(604, 215), label);  // the hovered right arrow of the tile width
    EXPECT_TRUE(harness::text_shown(f, 16, 400, 370, ALLEGRO_ALIGN_CENTRE, ui_text[text_tall_map_rule], label));
    EXPECT_TRUE(harness::text_shown(f, 16, 400, 463, ALLEGRO_ALIGN_CENTRE, ui_text[text_start], label));
    EXPECT_EQ(f.at(400, 159), frame_line);  // file row frame
    EXPECT_EQ(f.at(400, 161), black);
    EXPECT_EQ(f.at(400, 458), frame_line);  // exit button, outer line
    EXPECT_EQ(f.at(400, 461), label);       // and inner line
    EXPECT_EQ(f.at(5, 595), black);
    // no image yet: "- - -" after the file row label, and no image size
    EXPECT_EQ(map_document.tileset_name, "???");
    EXPECT_FALSE(harness::text_shown(f, 16, 360, 400, ALLEGRO_ALIGN_CENTRE, ui_text[text_image_size], label));
}

TEST_F(MenuScreen, NoFileMarkStartsTenPixelsAfterTheFileRowLabel) {
    int label_width = 0;
    harness::on_frame(
        [&](const harness::Frame&) { label_width = al_get_text_width(font_20, ui_text[text_tileset_label].c_str()); });
    harness::set_script({hold(300, 300, 0, 3)});
    ASSERT_EQ(run_program(), 0);
    ASSERT_GT(label_width, 0);
    const harness::Frame& f = harness::frames().back();
    EXPECT_TRUE(harness::text_shown(f, 16, 200 + label_width, 166, ALLEGRO_ALIGN_LEFT, "- - -", value));
}

TEST_F(MenuScreen, PointingAtTheButtonsHighlightsTheirLabels) {
    std::vector<harness::Frame> seen;
    harness::on_frame([&](const harness::Frame& f) { seen.push_back(f); });
    // the chooser button is pointed at in frame 2, the exit button in frame 4
    harness::set_script({hold(575, 175, 0, 2), hold(400, 470, 0, 2)});
    ASSERT_EQ(run_program(), 0);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_TRUE(harness::text_shown(seen[1], 16, 575, 166, ALLEGRO_ALIGN_CENTRE, ui_text[text_choose], highlight));
    EXPECT_TRUE(harness::text_shown(seen[1], 16, 400, 463, ALLEGRO_ALIGN_CENTRE, ui_text[text_start], label));
    EXPECT_TRUE(harness::text_shown(seen[3], 16, 400, 463, ALLEGRO_ALIGN_CENTRE, ui_text[text_start], highlight));
    EXPECT_TRUE(harness::text_shown(seen[3], 16, 575, 166, ALLEGRO_ALIGN_CENTRE, ui_text[text_choose], label));
}

// Frame 1 sees the pointer of no poll yet; each later frame sees the previous
// poll's pointer and the current poll's buttons.
TEST_F(MenuScreen, AHeldArrowStepsOnceThenEveryFrameWithShorterPauses) {
    record_tile_widths();
    start({hold(tile_width_right_x, tile_width_y, 0, 2), hold(tile_width_right_x, tile_width_y, 1, 4),
           hold(tile_width_right_x, tile_width_y, 0, 2)});
    ASSERT_EQ(run_program(), 0);
    ASSERT_GE(widths.size(), 8u);
    EXPECT_EQ(std::vector<int>(widths.begin(), widths.begin() + 8), (std::vector<int>{60, 60, 61, 62, 63, 64, 64, 64}));
    const std::vector<double>& p = harness::pauses();
    ASSERT_GE(p.size(), 8u);
    EXPECT_EQ(std::vector<double>(p.begin(), p.begin() + 8),
              (std::vector<double>{0.001, 0.001, 0.2, 0.02, 0.02, 0.02, 0.001, 0.001}));
    EXPECT_EQ(tile_width, 64);
    EXPECT_TRUE(harness::text_shown(harness::frames()[2], 20, 574, 204, ALLEGRO_ALIGN_CENTRE, "61", value));
}

// Any combination other than the left button alone: no step, no pause, and the
// repeat flag as it was, so the left button's next step pauses only 0.02 s.
TEST_F(MenuScreen, OtherButtonsNeitherStepNorPauseNorResetTheRepeat) {
    record_tile_widths();
    start({hold(tile_width_right_x, tile_width_y, 0, 1), hold(tile_width_right_x, tile_width_y, 1, 1),
           hold(tile_width_right_x, tile_width_y, 2, 1), hold(tile_width_right_x, tile_width_y, 3, 1),
           hold(tile_width_right_x, tile_width_y, 1, 1), hold(tile_width_right_x, tile_width_y, 0, 1)});
    ASSERT_EQ(run_program(), 0);
    ASSERT_GE(widths.size(), 6u);
    EXPECT_EQ(std::vector<int>(widths.begin(), widths.begin() + 6), (std::vector<int>{60, 61, 61, 61, 62, 62}));
    const std::vector<double>& p = harness::pauses();
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(std::vector<double>(p.begin(), p.begin() + 4), (std::vector<double>{0.001, 0.2, 0.02, 0.001}));
}

TEST_F(MenuScreen, TileSizeLimitsWaitForTheLeftButtonAlone) {
    tile_width = 150;  // wider than the 100 x 100 stand-in while no image is chosen
    record_tile_widths();
    start({hold(300, 300, 0, 3), hold(300, 300, 2, 2), hold(300, 300, 1, 1), hold(300, 300, 0, 1)});
    ASSERT_EQ(run_program(), 0);
    ASSERT_GE(widths.size(), 6u);
    EXPECT_EQ(std::vector<int>(widths.begin(), widths.begin() + 6), (std::vector<int>{150, 150, 150, 150, 150, 20}));
}

TEST_F(MenuScreen, NoImageLimitsTheTileSizeTo100) {
    tile_height = 21;
    start({hold(tile_height_left_x, tile_height_y, 0, 2), hold(tile_height_left_x, tile_height_y, 1, 3)});
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(tile_height, 99);  // 20, then 100, then 99
}

TEST_F(MenuScreen, MapSizeLimitsActOnThePointerAloneEveryFrame) {
    map_cols = 300;
    map_rows = 400;  // both above 200: a state that stepping cannot produce
    std::vector<std::pair<int, int>> sizes;
    harness::on_frame([&](const harness::Frame&) { sizes.emplace_back(map_cols, map_rows); });
    start({hold(543, 295, 0, 3), hold(604, 295, 0, 2), hold(604, 335, 0, 2)});
    ASSERT_EQ(run_program(), 0);
    ASSERT_GE(sizes.size(), 7u);
    EXPECT_EQ(sizes[3], std::make_pair(300, 400));  // columns' left arrow: no rule
    EXPECT_EQ(sizes[4], std::make_pair(200, 400));  // columns' right arrow
    EXPECT_EQ(sizes[6], std::make_pair(200, 200));  // rows' right arrow
}

TEST_F(MenuScreen, StepsOfTheMapSizeWrapAndKeepOneDimensionAt200) {
    map_cols = 200;
    map_rows = 1;
    // rows' left arrow held for one frame: 1000 rows; then pointing at the rows' right arrow: 200
    std::vector<int> rows;
    harness::on_frame([&](const harness::Frame&) { rows.push_back(map_rows); });
    start({hold(543, 335, 0, 1), hold(543, 335, 1, 1), hold(543, 335, 0, 1), hold(604, 335, 0, 2)});
    ASSERT_EQ(run_program(), 0);
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[1], 1000);
    EXPECT_EQ(rows[2], 1000);
    EXPECT_EQ(rows[4], 200);
}

TEST_F(MenuScreen, LeavingWithoutAnImageGivesOneTileOfTheTileSize) {
    harness::Frame tileset;
    // Poll 14 is in the first editor frame, long after the menu was left.
    harness::at_poll(14, [&] { tileset = harness::capture_bitmap(tileset_bitmap); });
    start({hold(tile_width_right_x, tile_width_y, 0, 1), hold(tile_width_right_x, tile_width_y, 1, 3),
           hold(tile_width_right_x, tile_width_y, 0, 1), hold(tile_height_left_x, tile_height_y, 0, 1),
           hold(tile_height_left_x, tile_height_y, 1, 1), hold(tile_height_left_x, tile_height_y, 0, 1)});
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(tile_width, 63);
    EXPECT_EQ(tile_height, 59);
    EXPECT_EQ(tileset.width, 63);
    EXPECT_EQ(tileset.height, 59);
    ASSERT_FALSE(tileset.rgba.empty());
    EXPECT_EQ(tileset.at(0, 0), (Rgb{58, 88, 88}));
    EXPECT_EQ(tileset.at(62, 58), (Rgb{58, 88, 88}));
    EXPECT_EQ(tileset_cols, 1);
    EXPECT_EQ(tileset_rows, 1);
    EXPECT_EQ(view_scroll_x, 0);
    EXPECT_EQ(palette_scroll_y, 0);
}

TEST_F(MenuScreen, EscapeOnTheMenuEndsTheProgram) {
    harness::set_script({hold(300, 300, 0, 3), hold(300, 300, 0, 1, {ALLEGRO_KEY_ESCAPE}),
                         // never reached: the exit button's click
                         hold(400, 470, 1, 1), hold(400, 470, 0, 1), hold(300, 300, 0, 10)});
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(harness::polls(), 4);
    EXPECT_EQ(harness::frames_shown(), 4u);  // the menu's four frames, no editor frame
    EXPECT_EQ(display, nullptr);
}

// Shift held on a left arrow steps a tile size of 20 to 19; from there plain
// steps go on down to 8, and 8 stepped left wraps to the image's size (the 100
// x 100 stand-in). 19 stepped right gives 20, from which a plain left step
// wraps to the image's size again.
TEST_F(MenuScreen, ShiftStepsTheTileSizeBelow20DownTo8) {
    constexpr int tile_width_left_x = 543;
    tile_height = 20;
    std::vector<std::pair<int, int>> sizes;
    harness::on_frame([&](const harness::Frame&) { sizes.emplace_back(tile_width, tile_height); });
    const std::vector<int> shift = {ALLEGRO_KEY_LSHIFT};
    start({hold(tile_height_left_x, tile_height_y, 0, 1), hold(tile_height_left_x, tile_height_y, 1, 1, shift),
           hold(tile_height_left_x, tile_height_y, 0, 1), hold(tile_height_left_x, tile_height_y, 1, 1),
           hold(tile_height_left_x, tile_height_y, 0, 1), hold(tile_height_left_x, tile_height_y, 1, 10),
           hold(tile_height_left_x, tile_height_y, 0, 1), hold(tile_height_left_x, tile_height_y, 1, 1),
           hold(tile_height_left_x, tile_height_y, 0, 1),
           // the width: 20 with Shift, then right from 19, then a plain left step
           hold(tile_width_left_x, tile_width_y, 0, 1), hold(tile_width_left_x, tile_width_y, 1, 1, shift),
           hold(tile_width_right_x, tile_width_y, 0, 1), hold(tile_width_right_x, tile_width_y, 1, 1),
           hold(tile_width_left_x, tile_width_y, 0, 1), hold(tile_width_left_x, tile_width_y, 1, 1),
           hold(tile_width_left_x, tile_width_y, 0, 1)});
    tile_width = 20;
    ASSERT_EQ(run_program(), 0);
    std::vector<int> heights, widths_seen;
    for (std::size_t i = 0; i < sizes.size() && i < 25; ++i) {
        heights.push_back(sizes[i].second);
        widths_seen.push_back(sizes[i].first);
    }
    ASSERT_EQ(heights.size(), 25u);
    EXPECT_EQ(std::vector<int>(heights.begin(), heights.begin() + 19),
              (std::vector<int>{20, 19, 19, 18, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 8, 100, 100, 100}));
    EXPECT_EQ(std::vector<int>(widths_seen.begin() + 19, widths_seen.end()),
              (std::vector<int>{19, 19, 20, 20, 100, 100}));
    EXPECT_EQ(tile_width, 100);
    EXPECT_EQ(tile_height, 100);
}

// A 16 x 16 tile size (a loaded or restored map) keeps its 16 through clicks
// on other arrows, on no arrow, and through leaving the menu.
TEST_F(MenuScreen, SixteenPixelTilesSurviveClicksAndLeaving) {
    tile_width = 16;
    tile_height = 16;
    std::vector<std::pair<int, int>> sizes;
    int image_w = 0, image_h = 0;  // the tile-set as the last frame (in the editor) saw it
    harness::on_frame([&](const harness::Frame&) {
        sizes.emplace_back(tile_width, tile_height);
        image_w = al_get_bitmap_width(tileset_bitmap);
        image_h = al_get_bitmap_height(tileset_bitmap);
    });
    start({hold(604, 295, 0, 1), hold(604, 295, 1, 1), hold(604, 295, 0, 1), hold(300, 300, 0, 1), hold(300, 300, 1, 3),
           hold(300, 300, 0, 1)});
    const int cols = map_cols;
    ASSERT_EQ(run_program(), 0);
    ASSERT_GE(sizes.size(), 8u);
    for (const auto& s : sizes) EXPECT_EQ(s, std::make_pair(16, 16));
    EXPECT_EQ(map_cols, cols + 1);  // the click on the columns' arrow did step
    EXPECT_EQ(tile_width, 16);
    EXPECT_EQ(tile_height, 16);
    EXPECT_EQ(tileset_cols, 1);  // the one-tile stand-in of 16 x 16
    EXPECT_EQ(tileset_rows, 1);
    EXPECT_EQ(image_w, 16);
    EXPECT_EQ(image_h, 16);
}

// A 16-pixel map set loaded by the Load button keeps its tiles through a visit
// to the menu with clicks on it, and the view then draws it as the reference does.
TEST_F(MenuScreen, ALoadedSixteenPixelMapKeepsItsTilesThroughTheMenu) {
    harness::use_tileset("tiles.png", 16, 16, 8, 4);  // 128 x 64
    std::string map1 = "tiles.png\r\n16 16 50 30 1\r\n1\r\n";
    for (int i = 0; i < 50 * 30; ++i) map1 += std::to_string(i % 7 == 0 ? -1 : i % 32) + (i % 50 == 49 ? "\r\n" : " ");
    dir.write("map1.txt", map1);
    std::vector<Input> script = harness::leave_menu();
    // Load, then the Menu button held until the menu runs, then the columns'
    // right arrow clicked and a click on no arrow
    for (const Input& in : {hold(300, 300, 0, 2), hold(630, 558, 1, 4), hold(630, 558, 0, 6), hold(636, 534, 0, 2),
                            hold(636, 534, 1, 3), hold(636, 534, 0, 2), hold(604, 295, 0, 1), hold(604, 295, 1, 1),
                            hold(604, 295, 0, 1), hold(300, 300, 0, 1), hold(300, 300, 1, 2), hold(300, 300, 0, 1)})
        script.push_back(in);
    for (const Input& in : harness::leave_menu()) script.push_back(in);
    script.push_back(hold(300, 300, 0, 4));
    int polls = 0;
    for (const Input& in : script) polls += in.polls;
    harness::set_script(script);
    std::vector<std::pair<int, int>> sizes;  // tile sizes from the first frame with the loaded map on
    bool menu_seen = false;
    harness::on_frame([&](const harness::Frame& f) {
        if (map_cols == 50 || map_cols == 51) sizes.emplace_back(tile_width, tile_height);
        menu_seen = menu_seen || (map_cols == 50 && f.at(400, 199) == frame_line);
    });
    int differing = -1;
    harness::at_poll(polls, [&] {
        render_map_view();
        harness::Frame view = harness::capture_bitmap(view_bitmap);
        render_reference_map_view();
        harness::Frame reference = harness::capture_bitmap(view_bitmap);
        differing = 0;
        for (std::size_t i = 0; i < view.rgba.size(); ++i) differing += view.rgba[i] != reference.rgba[i];
    });
    ASSERT_EQ(run_program(), 0);
    EXPECT_TRUE(menu_seen);
    ASSERT_GE(sizes.size(), 10u);
    for (const auto& size : sizes) EXPECT_EQ(size, std::make_pair(16, 16));
    EXPECT_EQ(map_cols, 51);  // the click on the columns' arrow stepped
    EXPECT_EQ(tileset_cols, 8);
    EXPECT_EQ(tileset_rows, 4);
    EXPECT_EQ(differing, 0);
}
