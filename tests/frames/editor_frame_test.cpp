// The editor's frame driven through the scripted door: readouts, scrolling by
// the arrow keys and by the pointer at a view edge with SPACE held, each to its
// limits, painting and erasing with the one-poll lag, and ESC.
#include "core/editor_state.h"
#include "core/view_geometry.h"
#include "editor_loop.h"
#include "harness.h"
#include "text_probe.h"

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>

using harness::hold;
using harness::Input;
using harness::Rgb;

namespace {

// A stretch of a scroll script: the pointer at (x, y), no button, `keys` held, for `frames` frames.
struct Phase {
    int x, y;
    std::vector<int> keys;
    int frames;
};

class EditorFrame : public testing::Test {
protected:
    // The menu takes polls 1 to 3; then each editor frame polls twice: first at
    // the top of the frame (an even poll), then in the control panel (odd).
    void start(std::vector<Input> editor_input) {
        std::vector<Input> script = harness::leave_menu();
        script.insert(script.end(), editor_input.begin(), editor_input.end());
        harness::set_script(script);
    }
    static std::int32_t cell(int row, int column) { return layer1_cells[cell_index(1, row, column)]; }
    // Runs the phases in turn and records the view's edges as each editor frame is shown.
    void run_phases(const std::vector<Phase>& phases) {
        std::vector<Input> input;
        for (const Phase& p : phases) input.push_back(hold(p.x, p.y, 0, 2 * p.frames, p.keys));
        harness::on_frame([this](const harness::Frame& frame) {
            if (frame.poll <= 3) return;  // editor frames only
            right_edges.push_back(view_right_edge());
            bottom_edges.push_back(view_bottom_edge());
        });
        start(input);
        ASSERT_EQ(run_program(), 0);
    }

    harness::WorkDir dir;
    std::vector<int> right_edges, bottom_edges;
};

// Frame by frame from `first` an edge moves by `step` until it reaches `last`, and stays there.
void expect_steps(std::span<const int> seen, int first, int step, int last, const std::string& what) {
    ASSERT_FALSE(seen.empty()) << what;
    int expected = first;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i], expected) << what << ", frame " << i;
        if (expected != last) expected += step;
    }
    EXPECT_EQ(seen.back(), last) << what << ": the limit is not reached";
}

const Rgb readout_yellow{222, 222, 22};

}  // namespace

TEST_F(EditorFrame, ReadoutsAtTheStartOfA15By10Map) {
    start({hold(300, 300, 0, 4)});
    ASSERT_EQ(run_program(), 0);
    ASSERT_FALSE(harness::frames().empty());
    const harness::Frame& frame = harness::frames().back();
    if (std::getenv("TARVILO_KEEP_TMP")) harness::write_png(frame, dir.path() / "readouts.png");
    EXPECT_TRUE(harness::text_shown(frame, 16, 8, 240, ALLEGRO_ALIGN_LEFT, "0", readout_yellow));
    EXPECT_TRUE(harness::text_shown(frame, 16, 792, 240, ALLEGRO_ALIGN_RIGHT, "1", readout_yellow));
    EXPECT_TRUE(harness::text_shown(frame, 16, 400, 4, ALLEGRO_ALIGN_LEFT, "0", readout_yellow));
    EXPECT_TRUE(harness::text_shown(frame, 16, 400, 428, ALLEGRO_ALIGN_LEFT, "2", readout_yellow));
    EXPECT_FALSE(harness::text_shown(frame, 16, 792, 240, ALLEGRO_ALIGN_RIGHT, "0", readout_yellow));
}

TEST_F(EditorFrame, AButtonSeenAtOnePollPaintsAtTheNextFramesPoll) {
    std::int32_t before_poll8 = 0, before_poll9 = 0;
    harness::at_poll(8, [&] { before_poll8 = cell(0, 0); });
    harness::at_poll(9, [&] { before_poll9 = cell(0, 0); });
    // down only at poll 7 (a control-panel poll): the top of the next frame sees it
    start({hold(30, 30, 0, 3), hold(30, 30, 1, 1), hold(30, 30, 0, 8),
           // down only at poll 16 (the top of a frame): no poll at the top of a frame ever sees it
           hold(90, 30, 1, 1), hold(90, 30, 0, 8)});
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(before_poll8, -1);
    EXPECT_EQ(before_poll9, 0);
    EXPECT_EQ(cell(0, 0), 0);
    EXPECT_EQ(cell(0, 1), -1);
}

TEST_F(EditorFrame, PaintsAboveTheLowerPanelOnly) {
    start({hold(30, 449, 1, 4), hold(90, 450, 1, 4), hold(150, 300, 0, 2)});
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(cell(7, 0), 0);
    EXPECT_EQ(cell(7, 1), -1);
}

TEST_F(EditorFrame, RightButtonErasesAndBothButtonsDoNothing) {
    start({hold(30, 30, 1, 4), hold(90, 30, 1, 4), hold(30, 30, 2, 4), hold(90, 30, 3, 4), hold(150, 30, 3, 4),
           hold(300, 300, 0, 2)});
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(cell(0, 0), -1);  // erased by the right button
    EXPECT_EQ(cell(0, 1), 0);   // both buttons do not erase
    EXPECT_EQ(cell(0, 2), -1);  // nor paint
}

TEST_F(EditorFrame, EscapeEndsTheProgramFromTheEditor) {
    // ESC must still be down at the frame's second poll, as a key held for a moment is
    start({hold(300, 300, 0, 4), hold(300, 300, 0, 2, {ALLEGRO_KEY_ESCAPE}), hold(30, 30, 1, 20)});
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(cell(0, 0), -1);  // the input after ESC was never acted on
    EXPECT_EQ(display, nullptr);
    EXPECT_EQ(view_bitmap, nullptr);
}

namespace {

// Edge scrolling with SPACE held: 2 pixels a frame while the pointer (one poll
// late) is in a zone, up to the limits of frame_rules.h. On the 900 x 600 map
// the right edge stops at 906 (W + 4 allows one more step), the left at 794
// (796 allows one more), the bottom at 756 (H + 154) and the top at 594. The
// first editor frame sees the pointer of the menu's exit click and stays put.
struct EdgeCase {
    const char* name;
    int x, y;
    std::vector<int> keys;
    int first_right, right_step, last_right;
    int first_bottom, bottom_step, last_bottom;
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class EdgeScrolling : public EditorFrame, public testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeScrolling, StepsTwoPixelsAFrameToTheLimits) {
    const EdgeCase& c = GetParam();
    run_phases({{c.x, c.y, c.keys, 90}});
    ASSERT_GE(right_edges.size(), 90u);
    EXPECT_EQ(right_edges.front(), 800);
    EXPECT_EQ(bottom_edges.front(), 600);
    const std::span<const int> right(right_edges), bottom(bottom_edges);
    expect_steps(right.subspan(1), c.first_right, c.right_step, c.last_right, "right edge");
    expect_steps(bottom.subspan(1), c.first_bottom, c.bottom_step, c.last_bottom, "bottom edge");
    EXPECT_EQ(view_scroll_x, c.last_right - 800);
    EXPECT_EQ(view_scroll_y, c.last_bottom - 600);
}

const int space = ALLEGRO_KEY_SPACE;
const EdgeCase edge_cases[] = {
    {"Right", 780, 300, {space}, 802, 2, 906, 600, 0, 600},
    {"Left", 20, 300, {space}, 798, -2, 794, 600, 0, 600},
    {"Down", 300, 420, {space}, 800, 0, 800, 602, 2, 756},
    {"Up", 300, 20, {space}, 800, 0, 800, 598, -2, 594},
    {"UpperLeftCornerBothWays", 20, 20, {space}, 798, -2, 794, 598, -2, 594},
    {"LowerRightCornerBothWays", 780, 420, {space}, 802, 2, 906, 602, 2, 756},
    {"NotWithoutSpace", 780, 420, {}, 800, 0, 800, 600, 0, 600},
    {"NotWithOtherKeys", 780, 420, {ALLEGRO_KEY_S, ALLEGRO_KEY_F12}, 800, 0, 800, 600, 0, 600},
    {"NotOverTheLowerPanel", 780, 460, {space}, 800, 0, 800, 600, 0, 600},
    {"NotJustOutsideTheZones", 798, 400, {space}, 800, 0, 800, 600, 0, 600},
};

INSTANTIATE_TEST_SUITE_P(Zones, EdgeScrolling, testing::ValuesIn(edge_cases),
                         [](const testing::TestParamInfo<EdgeCase>& run) { return std::string(run.param.name); });

// The arrow keys step 5 pixels a frame up to the same limits: on the 900 x 600
// map RIGHT stops at 905, LEFT at 795 and UP at 595, one step past the map's
// edge, and DOWN at 755. A key held after the opposite one comes back the whole way. The
// readout on that side then shows 0, not -1: the division truncates toward zero.
struct KeyCase {
    const char* name;
    int lead_key, lead_frames;  // held first, when lead_frames > 0
    int key, frames;
    bool horizontal;
    int first, step, last;     // the moving edge from the first frame of `key`
    int readout_x, readout_y;  // the readout on the side the view moved to
    int readout_align = ALLEGRO_ALIGN_LEFT;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class ArrowKeys : public EditorFrame, public testing::WithParamInterface<KeyCase> {};

TEST_P(ArrowKeys, StepFivePixelsAFrameToTheLimit) {
    const KeyCase& c = GetParam();
    std::vector<Phase> phases;
    if (c.lead_frames > 0) phases.push_back({300, 300, {c.lead_key}, c.lead_frames});
    phases.push_back({300, 300, {c.key}, c.frames});
    run_phases(phases);
    ASSERT_GE(right_edges.size(), static_cast<std::size_t>(c.lead_frames + c.frames));
    const std::span<const int> moving(c.horizontal ? right_edges : bottom_edges);
    const std::span<const int> still(c.horizontal ? bottom_edges : right_edges);
    expect_steps(moving.subspan(c.lead_frames), c.first, c.step, c.last, "moving edge");
    expect_steps(still, c.horizontal ? 600 : 800, 0, c.horizontal ? 600 : 800, "the other edge");
    EXPECT_EQ(c.horizontal ? view_scroll_x : view_scroll_y, c.last - (c.horizontal ? 800 : 600));
    const harness::Frame& last = harness::frames().back();
    EXPECT_TRUE(harness::text_shown(last, 16, c.readout_x, c.readout_y, c.readout_align, "0", readout_yellow));
    EXPECT_FALSE(harness::text_shown(last, 16, c.readout_x, c.readout_y, c.readout_align, "-1", readout_yellow));
}

const KeyCase key_cases[] = {
    {"Right", 0, 0, ALLEGRO_KEY_RIGHT, 30, true, 805, 5, 905, 792, 240, ALLEGRO_ALIGN_RIGHT},
    {"Left", 0, 0, ALLEGRO_KEY_LEFT, 10, true, 795, -5, 795, 8, 240},
    {"LeftBackFromTheRight", ALLEGRO_KEY_RIGHT, 10, ALLEGRO_KEY_LEFT, 30, true, 845, -5, 795, 8, 240},
    {"Down", 0, 0, ALLEGRO_KEY_DOWN, 40, false, 605, 5, 755, 400, 428},
    {"Up", 0, 0, ALLEGRO_KEY_UP, 10, false, 595, -5, 595, 400, 4},
    {"UpBackFromBelow", ALLEGRO_KEY_DOWN, 10, ALLEGRO_KEY_UP, 30, false, 645, -5, 595, 400, 4},
};

INSTANTIATE_TEST_SUITE_P(Keys, ArrowKeys, testing::ValuesIn(key_cases),
                         [](const testing::TestParamInfo<KeyCase>& run) { return std::string(run.param.name); });

// Edge steps of 2 and arrow steps of 5 both go right while the edge is at most
// W + 4: two edge steps (804) then RIGHT end at 909 = W + 9, and LEFT still
// brings the view back from there to its left limit.
TEST_F(EditorFrame, MixedStepsPastTheRightEdgeStillScrollBack) {
    run_phases(
        {{780, 300, {ALLEGRO_KEY_SPACE}, 3}, {300, 300, {ALLEGRO_KEY_RIGHT}, 30}, {300, 300, {ALLEGRO_KEY_LEFT}, 30}});
    ASSERT_GE(right_edges.size(), 63u);
    const std::span<const int> right(right_edges);
    expect_steps(right.first(3), 800, 2, 804, "edge scrolling");
    expect_steps(right.subspan(3, 30), 809, 5, 909, "right arrow");
    expect_steps(right.subspan(33), 904, -5, 794, "left arrow");
    EXPECT_EQ(view_scroll_x, -6);
}

}  // namespace
