// The control panel through the editor's frames: command buttons and their
// hover and clear-all faces, the readouts and the zoom ratio, and the commands
// that the main loop carries out (menu, clear, clear all, quit).
#include "core/editor_state.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "text_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

using harness::EditorScript;
using harness::Frame;
using harness::frame_of;
using harness::Rgb;

namespace {

// The test compares exact pixel values, so these must equal the colours the panel draws. The same
// grey serves the tile count and page number of a page that is not full and the zoom ratio without
// a tile-set.
const Rgb face{160, 180, 180};
const Rgb hover{200, 220, 220};
const Rgb label{20, 70, 90};
const Rgb clear_all_red{220, 20, 20};
const Rgb yellow{220, 220, 20};
const Rgb grey{133, 144, 144};

class ControlPanel : public testing::Test {
protected:
    // Runs the whole program to its end, so hooks and script steps must be in place before the
    // call and the checks on frames and grids come after it. The ASSERT leaves this helper alone:
    // after a failed run the test body still goes on to its own checks.
    void run(const EditorScript& script) {
        script.install();
        ASSERT_EQ(run_program(), 0);
    }
    // Built with the fixture, so it exists before a test body makes its tile-set.
    harness::WorkDir dir;
};

// A point inside button n's inner fill that no label reaches.
struct Probe {
    int x, y;
};
// Entry 0 is a filler that lets the button number, which is also the command number, index the
// table directly.
const Probe fill_probe[7] = {{0, 0}, {588, 539}, {694, 539}, {588, 563}, {694, 563}, {588, 587}, {694, 587}};

}  // namespace

TEST_F(ControlPanel, OnlyTheButtonStrictlyUnderThePointerIsLitAndChosen) {
    struct HoverCase {
        int x, y, button;
    };
    // Button 0 stands for no button. The points sit on edges and in gaps: y 544 and 546 both miss
    // between buttons 1 and 3, and x 789 still hits button 6 while 790 does not.
    const HoverCase cases[] = {
        {636, 534, 1}, {582, 534, 0}, {636, 544, 0}, {686, 534, 0}, {636, 546, 0}, {738, 534, 2},
        {636, 558, 3}, {738, 558, 4}, {636, 582, 5}, {738, 582, 6}, {789, 591, 6}, {790, 591, 0},
    };
    // Filled while the program runs, because the command changes from frame to frame and its final
    // value would say nothing about the earlier pointer positions.
    std::map<int, int> command_shown;  // poll of the shown frame -> command
    harness::on_frame([&](const Frame& frame) { command_shown[frame.poll] = command; });
    EditorScript s;
    std::vector<int> tops;
    for (const HoverCase& c : cases) tops.push_back(s.idle(c.x, c.y, 1));
    run(s);
    for (std::size_t i = 0; i < tops.size(); ++i) {
        const HoverCase& c = cases[i];
        const Frame& frame = frame_of(tops[i]);
        // The editor polls twice a frame and a shown frame carries the number of its second poll,
        // hence one more than the top poll that idle returned.
        EXPECT_EQ(command_shown[tops[i] + 1], c.button) << "pointer at " << c.x << ", " << c.y;
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ(frame.at(fill_probe[n].x, fill_probe[n].y), n == c.button ? hover : face)
                << "button " << n << " with the pointer at " << c.x << ", " << c.y;
    }
}

TEST_F(ControlPanel, LabelsFromTheTextTableWithQuitInDarkRed) {
    EditorScript s;
    int top = s.idle(300, 300, 1);
    run(s);
    const Frame& frame = frame_of(top);
    const int label_x[7] = {0, 636, 738, 636, 738, 636, 738};
    const int label_y[7] = {0, 526, 526, 550, 550, 574, 574};
    for (int n = 1; n <= 6; ++n) {
        // Quit is command 6. The text table counts from text_first_command, so button n has entry
        // n - 1 after it: the clear button, 5, is at offset 4.
        Rgb colour = n == 6 ? Rgb{140, 40, 60} : label;
        EXPECT_TRUE(harness::text_shown(frame, 14, label_x[n], label_y[n], ALLEGRO_ALIGN_CENTRE,
                                        ui_text[text_first_command + n - 1], colour))
            << "label of button " << n << ": " << ui_text[text_first_command + n - 1];
    }
    // This point is in the clear button: with neither Space nor the pointer there it keeps the
    // ordinary face.
    EXPECT_EQ(frame.at(588, 587), face);
}

TEST_F(ControlPanel, SpaceOverTheClearButtonShowsItsClearAllFace) {
    EditorScript s;
    // Three frames separate the two conditions: Space with the pointer on the button, Space with
    // it elsewhere, and the pointer on it without Space. Just the first may turn the button red.
    int over = s.idle(636, 582, 1, {ALLEGRO_KEY_SPACE});
    int elsewhere = s.idle(300, 300, 1, {ALLEGRO_KEY_SPACE});
    int without = s.idle(636, 582, 1);
    run(s);
    const Frame& red = frame_of(over);
    EXPECT_EQ(red.at(588, 587), clear_all_red);
    EXPECT_TRUE(harness::text_shown(red, 14, 636, 574, ALLEGRO_ALIGN_CENTRE, ui_text[text_clear_all], {222, 222, 222}));
    const Frame& normal = frame_of(elsewhere);
    EXPECT_EQ(normal.at(588, 587), face);
    EXPECT_TRUE(
        harness::text_shown(normal, 14, 636, 574, ALLEGRO_ALIGN_CENTRE, ui_text[text_first_command + 4], label));
    const Frame& lit = frame_of(without);
    EXPECT_EQ(lit.at(588, 587), hover);
    EXPECT_TRUE(harness::text_shown(lit, 14, 636, 574, ALLEGRO_ALIGN_CENTRE, ui_text[text_first_command + 4], label));
}

TEST_F(ControlPanel, ReadoutsOfAFreshMapWithoutATileSet) {
    EditorScript s;
    int top = s.idle(300, 300, 1);
    run(s);
    const Frame& frame = frame_of(top);
    EXPECT_TRUE(harness::text_shown(frame, 16, 568, 462, ALLEGRO_ALIGN_RIGHT, "0", yellow));    // selected tile
    EXPECT_TRUE(harness::text_shown(frame, 16, 568, 482, ALLEGRO_ALIGN_RIGHT, "1", yellow));    // placeholder: 1 tile
    EXPECT_TRUE(harness::text_shown(frame, 16, 568, 502, ALLEGRO_ALIGN_RIGHT, "0", grey));      // page not full
    EXPECT_TRUE(harness::text_shown(frame, 16, 568, 522, ALLEGRO_ALIGN_RIGHT, "150", yellow));  // 15 x 10 cells
    EXPECT_TRUE(harness::text_shown(frame, 16, 568, 542, ALLEGRO_ALIGN_RIGHT, "0", yellow));    // pages in use
    EXPECT_TRUE(harness::text_shown(frame, 16, 568, 567, ALLEGRO_ALIGN_RIGHT, "1:1", grey));    // no tile-set
    // The same text in yellow must not match, which shows that the probe tells colours apart and
    // the grey match above means something.
    EXPECT_FALSE(harness::text_shown(frame, 16, 568, 567, ALLEGRO_ALIGN_RIGHT, "1:1", yellow));
}

TEST_F(ControlPanel, TileCountTurnsYellowWhenThePageIsFull) {
    // A page of 2 x 2 cells is full after four tiles, so the three paints below leave it one short
    // and the fourth, at (90, 90), fills it.
    harness::at_poll(1, [] {
        map_rows = 2;
        map_cols = 2;
    });
    EditorScript s;
    s.paint(30, 30);
    s.paint(90, 30);
    s.paint(30, 90);
    int three = s.idle(300, 300, 1);
    s.paint(90, 90);
    int four = s.idle(300, 300, 1);
    run(s);
    const Frame& not_full = frame_of(three);
    EXPECT_TRUE(harness::text_shown(not_full, 16, 568, 502, ALLEGRO_ALIGN_RIGHT, "3", grey));
    EXPECT_TRUE(harness::text_shown(not_full, 16, 568, 522, ALLEGRO_ALIGN_RIGHT, "4", yellow));
    EXPECT_TRUE(harness::text_shown(not_full, 20, 746, 459, ALLEGRO_ALIGN_CENTRE, "1", grey));  // page number
    const Frame& full = frame_of(four);
    EXPECT_TRUE(harness::text_shown(full, 16, 568, 502, ALLEGRO_ALIGN_RIGHT, "4", yellow));
    EXPECT_TRUE(harness::text_shown(full, 20, 746, 459, ALLEGRO_ALIGN_CENTRE, "1", yellow));
}

TEST_F(ControlPanel, ZoomRatioFollowsThePaletteScaleOnceATileSetIsChosen) {
    harness::use_tileset("tiles.png", 60, 60, 2, 3);
    EditorScript s;
    std::vector<int> tops{s.idle(300, 300, 1)};
    // The scale changes at the end of the frame that has S down, so a second frame without the key
    // is needed to see the new ratio. The fifth step closes the cycle: 1:4 follows 4:1, and 1:1
    // comes round again.
    for (int step = 0; step < 5; ++step) {
        s.idle(300, 300, 1, {ALLEGRO_KEY_S});  // one scale step at the end of the frame
        tops.push_back(s.idle(300, 300, 1));
    }
    run(s);
    const char* expected[] = {"1:1", "2:1", "4:1", "1:4", "1:2", "1:1"};
    for (std::size_t i = 0; i < tops.size(); ++i) {
        const Frame& frame = frame_of(tops[i]);
        EXPECT_TRUE(harness::text_shown(frame, 16, 568, 567, ALLEGRO_ALIGN_RIGHT, expected[i], yellow))
            << "after " << i << " steps";
    }
    // The 2 x 3 tile-set gives 6 tiles, in place of the placeholder's 1.
    EXPECT_TRUE(harness::text_shown(frame_of(tops[0]), 16, 568, 482, ALLEGRO_ALIGN_RIGHT, "6", yellow));
}

TEST_F(ControlPanel, HoverAloneRunsNoCommand) {
    EditorScript s;
    s.paint(30, 30);
    s.idle(636, 582, 3);            // over the clear button, no button down
    int top = s.idle(738, 582, 3);  // over quit
    run(s);
    // Tile number 0 is a painted cell; an empty one holds -1. The paint must therefore have
    // survived the hover over the clear button.
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], 0);
    // Three frames of two polls each run from top to top + 5, so a frame after that poll means
    // quit was not carried out.
    EXPECT_NE(harness::frame_after_poll(top + 5), nullptr);  // still running after hovering quit
}

TEST_F(ControlPanel, QuitEndsTheProgramAfterTheTeardown) {
    EditorScript s;
    s.idle(300, 300, 2);
    int top = s.click(738, 582);
    // Input queued behind the quitting click; it must never be read, so the cell checked below
    // stays at -1.
    s.paint(30, 30);
    run(s);
    // The quitting frame makes its two polls, top and top + 1, and the loop ends there.
    EXPECT_EQ(harness::polls(), top + 1);  // nothing polled after the quitting frame
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], -1);
    // The teardown sets these pointers to null, so they can be checked after the program has
    // returned.
    EXPECT_EQ(display, nullptr);
    EXPECT_EQ(view_bitmap, nullptr);
    EXPECT_EQ(font_14, nullptr);
}

TEST_F(ControlPanel, MenuButtonGoesBackToTheMenuAndTheMapStays) {
    std::vector<int> shown;
    harness::on_frame([&](const Frame& frame) { shown.push_back(frame.poll); });
    EditorScript s;
    s.paint(30, 30);
    int top = s.click(636, 534);
    // The menu polls once a frame, so these two inputs are the frames shown at top + 2 and top +
    // 3.
    s.raw(harness::hold(400, 470, 0, 2));  // two frames of the menu
    for (const harness::Input& input : harness::leave_menu()) s.raw(input);
    // The pointer rests over the second cell with no button down, so the tile count must still be
    // 1 at the end.
    s.raw(harness::hold(90, 30, 0, 4));
    run(s);
    // the editor polls twice a frame, the menu once
    EXPECT_EQ(std::count(shown.begin(), shown.end(), top + 1), 0);  // the click's frame is not shown
    EXPECT_EQ(std::count(shown.begin(), shown.end(), top + 2), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), top + 3), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), top + 8), 1);  // editor again: polls +7 and +8
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], 0);
    EXPECT_EQ(tile_count, 1);
}

// A tile on layer 1 and one on layer 2 of page 2, a tile on page 1 of layer 1.
static void paint_two_pages(EditorScript& s) {
    // The order matters: the page is changed before the layer, and the script ends on page 2 with
    // layer 2 active, which is the state the clear commands act on.
    s.paint(30, 30);
    s.click(774, 470);  // next page
    s.paint(30, 30);
    s.click(740, 500);  // layer 2
    s.paint(90, 30);
}

TEST_F(ControlPanel, ClearEmptiesThePageOfTheActiveLayerOnly) {
    harness::use_tileset("tiles.png", 60, 60, 2, 3);
    EditorScript s;
    paint_two_pages(s);
    s.click(636, 582);
    s.idle(300, 300, 2);
    run(s);
    EXPECT_EQ(current_page, 2);
    EXPECT_EQ(active_layer, 2);
    EXPECT_EQ(layer2_cells[cell_index(2, 0, 1)], -1);
    EXPECT_EQ(layer1_cells[cell_index(2, 0, 0)], 0);
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], 0);
    EXPECT_EQ(tile_count, 0);
    // One more than the pages in use: layer 1 still has tiles on pages 1 and 2, so clearing layer
    // 2 leaves 3. An empty map has 1, as the next test checks.
    EXPECT_EQ(page_count, 3);
}

TEST_F(ControlPanel, ClearWithSpaceEmptiesEveryLayerAndGoesBackToPageOneOfLayerOne) {
    harness::use_tileset("tiles.png", 60, 60, 2, 3);
    // Written straight into the grid on a layer and page the script never visits, so a clear that
    // stopped at the active layer or the painted pages would be caught.
    harness::at_poll(1, [] { layer3_cells[cell_index(40, 5, 7)] = 3; });
    EditorScript s;
    paint_two_pages(s);
    s.click(636, 582, {ALLEGRO_KEY_SPACE});
    int after = s.idle(300, 300, 1);
    run(s);
    EXPECT_EQ(current_page, 1);
    EXPECT_EQ(active_layer, 1);
    EXPECT_EQ(page_count, 1);
    for (const LayerGrid* grid : {&layer1_cells, &layer2_cells, &layer3_cells}) {
        int empty = 0;
        // Counting the empty cells over all pages gives one check per layer instead of one for
        // each cell.
        for (int i = 0; i < grid_cells; ++i) empty += get_cell(*grid, i) == -1;
        EXPECT_EQ(empty, grid_cells);
    }
    const Frame& frame = frame_of(after);
    EXPECT_TRUE(harness::text_shown(frame, 20, 746, 459, ALLEGRO_ALIGN_CENTRE, "1", grey));
    EXPECT_TRUE(harness::text_shown(frame, 16, 568, 542, ALLEGRO_ALIGN_RIGHT, "0", yellow));
}

// Six button pauses and one at the panel's end, then the frame's own pause.
TEST_F(ControlPanel, PacesTheFrameWithAPauseAfterEachButtonAndOneAtItsEnd) {
    std::map<int, std::size_t> pauses_before;  // poll -> pauses recorded before it
    EditorScript s;
    int top = s.idle(636, 534, 3);
    // Takes the number of pauses at the top of three successive frames, two polls apart, which
    // bounds two whole frames. The hook runs later, inside run, so it copies poll but refers to
    // the map.
    for (int poll = top; poll <= top + 4; poll += 2)
        harness::at_poll(poll, [&pauses_before, poll] { pauses_before[poll] = harness::pauses().size(); });
    run(s);
    for (int poll = top; poll < top + 4; poll += 2) {
        // The pauses between two tops belong to one frame: counts of 40 and 48, say, would select
        // entries 40 to 47, the eight expected.
        std::vector<double> frame(harness::pauses().begin() + pauses_before[poll],
                                  harness::pauses().begin() + pauses_before[poll + 2]);
        EXPECT_EQ(frame, std::vector<double>(8, 0.001)) << "frame from poll " << poll;
    }
}
