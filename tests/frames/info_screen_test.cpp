// The info screen opened by the info button: the help page over the map, the
// close button and its release wait, ESC, and the text table read again.
#include "core/editor_state.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "panel_buttons.h"
#include "screens/info_rules.h"
#include "text_probe.h"
#include "views/control_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

using harness::EditorScript;
using harness::Frame;
using harness::frame_shown_after;
using harness::hold;
using harness::Rgb;

namespace {

const Rgb page_grey{200, 200, 200};
const Rgb close_fill{220, 220, 220};
const Rgb close_lit{230, 240, 240};
using namespace harness::buttons;
constexpr int close_x = 701, close_y = 540;

class InfoScreen : public testing::Test {
protected:
    // Clicks the info button; the screen's first poll comes right after the click's frame.
    int open_info(EditorScript& s) {
        s.idle(300, 300, 1);
        s.click(info_x, info_y);
        return s.polls() + 1;
    }
    void run(const EditorScript& script) {
        harness::on_frame([this](const Frame& frame) { command_shown[frame.poll] = command; });
        script.install();
        ASSERT_EQ(run_program(), 0);
    }
    harness::WorkDir dir;
    std::map<int, int> command_shown;
};

}  // namespace

TEST_F(InfoScreen, ShowsTheHelpPageOverTheMapView) {
    EditorScript s;
    int first = open_info(s);
    s.raw(hold(300, 300, 0, 3));
    run(s);
    const Frame& frame = frame_shown_after(first + 1);
    EXPECT_EQ(frame.at(770, 100), page_grey);
    for (int x : {19, 20, 24, 25}) EXPECT_EQ(frame.at(x, 300), Rgb(0, 0, 0)) << x;  // the two outlines
    for (int x : {22, 23, 26, 27}) EXPECT_EQ(frame.at(x, 300), page_grey) << x;
    EXPECT_EQ(frame.at(10, 590), Rgb(0, 0, 0));  // the map view covers the panel's place too
    EXPECT_EQ(frame.at(655, 545), close_fill);
    EXPECT_TRUE(harness::text_shown(frame, 16, 40, 90, ALLEGRO_ALIGN_LEFT, ui_text[text_help_heading], {0, 66, 66}));
    for (int k = 0; k < info_help_lines; ++k)
        EXPECT_TRUE(harness::text_shown(frame, 16, 40, 118 + 18 * k, ALLEGRO_ALIGN_LEFT,
                                        ui_text[text_first_help_line + k], {20, 120, 120}))
            << "help line " << k << ": " << ui_text[text_first_help_line + k];
    EXPECT_TRUE(harness::text_shown(frame, 16, 40, 535, ALLEGRO_ALIGN_LEFT, info_credit_line, {130, 150, 150}));
    EXPECT_TRUE(harness::text_shown(frame, 14, 701, 531, ALLEGRO_ALIGN_CENTRE, ui_text[text_close], {0, 40, 0}));
    EXPECT_EQ(command_shown[first + 1], 0);
}

TEST_F(InfoScreen, PointingLightensTheCloseButton) {
    EditorScript s;
    int first = open_info(s);
    s.raw(hold(close_x, close_y, 0, 2));
    s.raw(hold(651, 531, 0, 1));
    s.raw(hold(650, 531, 0, 1));
    s.raw(hold(751, 547, 0, 1));
    s.raw(hold(751, 548, 0, 1));
    run(s);
    const Rgb expected[] = {close_fill, close_lit, close_lit, close_lit, close_fill, close_lit};
    for (int i = 0; i < 6; ++i) {
        const Frame& frame = frame_shown_after(first + i);
        EXPECT_EQ(frame.at(655, 545), expected[i]) << "frame " << i;
        EXPECT_EQ(frame.at(748, 533), expected[i]) << "frame " << i;
        EXPECT_EQ(command_shown[first + i], expected[i] == close_lit ? info_close_command : 0) << "frame " << i;
    }
}

TEST_F(InfoScreen, AClickHeldOnCloseKeepsTheScreenUntilTheRelease) {
    EditorScript s;
    int first = open_info(s);
    s.raw(hold(close_x, close_y, 0, 2));
    s.raw(hold(close_x, close_y, 1, 10));  // the click that closes, held
    int released = s.polls() + 1;
    // the wait ends at the poll after the release, since the button state lags a poll
    s.raw(hold(close_x, close_y, 0, 2));
    int next_top = s.polls() + 1;
    s.raw(hold(30, 30, 0, 1));
    s.raw(hold(30, 30, 1, 1));
    s.raw(hold(30, 30, 0, 4));
    std::vector<int> shown;
    harness::on_frame([&](const Frame& frame) { shown.push_back(frame.poll); });
    s.install();
    ASSERT_EQ(run_program(), 0);
    // info frames up to the one that saw the button; none while it was held
    auto in_wait = [&](int poll) { return poll > first + 2 && poll <= released; };
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), in_wait));
    EXPECT_NE(std::find(shown.begin(), shown.end(), first + 2), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), released + 1), shown.end());  // the editor's frame goes on
    const Frame* editor = harness::frame_after_poll(next_top + 3);
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(editor->at(655, 545), close_fill);      // the panel is back
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], 0);  // and painting works
}

TEST_F(InfoScreen, EscapeWithNoButtonDownEndsTheProgram) {
    EditorScript s;
    int first = open_info(s);
    s.raw(hold(300, 300, 0, 2));
    int escape = s.polls() + 1;
    s.raw(hold(300, 300, 0, 1, {ALLEGRO_KEY_ESCAPE}));
    s.raw(hold(30, 30, 1, 10));
    run(s);
    EXPECT_EQ(harness::polls(), escape);
    EXPECT_GT(escape, first);
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], -1);
    EXPECT_EQ(display, nullptr);
}

TEST_F(InfoScreen, EscapeWithAButtonDownWaitsForTheRelease) {
    EditorScript s;
    open_info(s);
    s.raw(hold(300, 300, 1, 3));
    s.raw(hold(300, 300, 1, 2, {ALLEGRO_KEY_ESCAPE}));  // ESC while the button is down
    s.raw(hold(300, 300, 1, 3));                        // ESC let go, button still down
    int released = s.polls() + 1;
    s.raw(hold(300, 300, 0, 1));
    s.raw(hold(300, 300, 0, 6));
    run(s);
    // the key state is fresh after the wait: ESC is up, so the editor goes on
    EXPECT_GE(harness::polls(), released + 6);
    EXPECT_NE(harness::frame_after_poll(released + 1), nullptr);  // the frame that opened the screen
    EXPECT_NE(harness::frame_after_poll(released + 3), nullptr);  // and the next editor frame
}

// Reading the text table again refreshes its texts but not the map's tile-set
// name: after choosing an image, painting and a look at the help page, Save
// still names the image, layer buttons 2 and 3 stay, and the menu keeps the image.
TEST_F(InfoScreen, KeepsTheTileSetNameSoASaveStillNamesTheImage) {
    harness::use_tileset("tiles.png", 60, 60, 2, 2);
    EditorScript s;
    s.idle(300, 300, 1);
    s.paint(100, 100);
    open_info(s);
    s.raw(hold(close_x, close_y, 0, 2));
    s.raw(hold(close_x, close_y, 1, 1));
    s.raw(hold(close_x, close_y, 0, 2));
    s.resume_editor();
    const int after_close = s.idle(300, 300, 2);
    s.click(save_x, save_y);
    s.raw(hold(save_x, save_y, 0, 1));  // the release wait polls once
    s.resume_editor();
    s.idle(300, 300, 1);
    const int menu = s.click(636, 534);
    for (const harness::Input& input : harness::leave_menu()) s.raw(input);
    s.raw(hold(300, 300, 0, 4));
    std::string name_after_close;
    int buttons_after_close = 0;
    harness::at_poll(after_close, [&] {
        name_after_close = map_document.tileset_name;
        buttons_after_close = layer_buttons_shown(tileset_chosen());
    });
    int width_before_menu = 0;
    harness::at_poll(menu, [&] { width_before_menu = al_get_bitmap_width(tileset_bitmap); });
    run(s);
    EXPECT_EQ(name_after_close, "tiles.png");
    EXPECT_EQ(buttons_after_close, 3);
    const Frame& shown = harness::frame_of(after_close);
    for (int k : {2, 3}) EXPECT_EQ(shown.at(layer_button_left(k) + 2, 509), Rgb(0, 20, 20)) << "layer button " << k;
    EXPECT_EQ(dir.read("map1.txt").substr(0, 11), "tiles.png\r\n") << "the save names the image in use";
    EXPECT_EQ(width_before_menu, 120);
    EXPECT_EQ(tileset_cols, 2) << "the image, not the placeholder, after the menu";
    EXPECT_EQ(tileset_rows, 2);
}

// Some displays lose the back buffer's contents at each flip; the page must still show.
TEST_F(InfoScreen, RedrawsThePageEveryFrame) {
    EditorScript s;
    int first = open_info(s);
    s.raw(hold(300, 300, 0, 2));
    s.raw(hold(close_x, close_y, 0, 2));
    for (int poll = first + 1; poll <= first + 3; ++poll)
        harness::at_poll(poll, [] {
            ALLEGRO_BITMAP* target = al_get_target_bitmap();
            al_set_target_backbuffer(display);
            al_clear_to_color(al_map_rgb(255, 0, 255));
            al_set_target_bitmap(target);
        });
    run(s);
    for (int poll = first + 1; poll <= first + 3; ++poll) {
        const Frame& frame = frame_shown_after(poll);
        EXPECT_EQ(frame.at(770, 100), page_grey) << poll;
        EXPECT_TRUE(
            harness::text_shown(frame, 16, 40, 118, ALLEGRO_ALIGN_LEFT, ui_text[text_first_help_line], {20, 120, 120}))
            << poll;
    }
}

TEST_F(InfoScreen, ReadsTheTextTableAgainOnEveryOpening) {
    EditorScript s;
    int first = open_info(s);
    s.raw(hold(close_x, close_y, 0, 2));
    s.raw(hold(close_x, close_y, 1, 1));
    s.raw(hold(close_x, close_y, 0, 2));
    s.resume_editor();
    s.idle(300, 300, 1);
    s.click(info_x, info_y);
    int second = s.polls() + 1;
    s.raw(hold(300, 300, 0, 2));
    harness::at_poll(first + 4, [this] {
        std::string table = dir.read("txt88.txt");
        std::size_t line3 = table.find('\n', table.find('\n') + 1) + 1;
        table.replace(line3, table.find('\n', line3) - line3, "100% new help line");
        dir.write("txt88.txt", table);
    });
    run(s);
    EXPECT_FALSE(harness::text_shown(frame_shown_after(first), 16, 40, 118, ALLEGRO_ALIGN_LEFT, "100% new help line",
                                     {20, 120, 120}));
    EXPECT_TRUE(harness::text_shown(frame_shown_after(second), 16, 40, 118, ALLEGRO_ALIGN_LEFT, "100% new help line",
                                    {20, 120, 120}));
    EXPECT_EQ(ui_text[text_first_help_line], "100% new help line");
}

// The third page, on the tile sizes: Page Down from the keys page, whose
// heading row names it; a held key turns one page only, and Page Up goes back.
TEST_F(InfoScreen, ThirdPageOnTileSizesFollowsTheKeysPage) {
    EditorScript s;
    int first = open_info(s);
    s.raw(hold(300, 300, 0, 2));
    s.raw(hold(300, 300, 0, 3, {ALLEGRO_KEY_PGDN}));  // held: the keys page only
    s.raw(hold(300, 300, 0, 2));
    s.raw(hold(300, 300, 0, 2, {ALLEGRO_KEY_PGDN}));  // the tile sizes
    s.raw(hold(300, 300, 0, 2));
    s.raw(hold(300, 300, 0, 2, {ALLEGRO_KEY_RIGHT}));  // no page after the third
    s.raw(hold(300, 300, 0, 2));
    s.raw(hold(300, 300, 0, 2, {ALLEGRO_KEY_PGUP}));  // back to the keys
    s.raw(hold(300, 300, 0, 2));
    harness::keep_frames(200);
    run(s);
    const Rgb heading{0, 66, 66};
    auto page_shown = [&](int poll) {
        const Frame& f = frame_shown_after(poll);
        if (harness::text_shown(f, 16, 40, 90, ALLEGRO_ALIGN_LEFT, info_tiles_heading, heading) &&
            harness::text_shown(f, 16, 40, 118, ALLEGRO_ALIGN_LEFT, info_tiles_lines[0], {20, 120, 120}) &&
            harness::text_shown(f, 14, info_hint_right, info_hint_y, ALLEGRO_ALIGN_RIGHT, info_previous_page_hint,
                                heading))
            return 2;
        if (harness::text_shown(f, 16, 40, 90, ALLEGRO_ALIGN_LEFT, info_keys_heading, heading) &&
            harness::text_shown(f, 14, info_more_hint_right, info_more_hint_y, ALLEGRO_ALIGN_RIGHT, info_more_hint,
                                heading))
            return 1;
        if (harness::text_shown(f, 16, 40, 90, ALLEGRO_ALIGN_LEFT, ui_text[text_help_heading], heading)) return 0;
        return -1;
    };
    // polls from the screen's first: 2 idle, 3 Page Down, 2, 2 Page Down, 2, 2 Right, 2, 2 Page Up, 2
    const int after[] = {1, 3, 4, 6, 8, 10, 12, 14, 16, 18};
    const int expected[] = {0, 1, 1, 1, 2, 2, 2, 2, 1, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(page_shown(first + after[i]), expected[i]) << "frame after poll " << first + after[i];
}
