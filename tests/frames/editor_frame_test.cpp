// The editor's frame driven through the scripted door: readouts, arrow-key
// scrolling to its limit, painting and erasing with the one-poll lag, and ESC.
#include "core/editor_state.h"
#include "core/main_loop.h"
#include "harness.h"
#include "text_probe.h"

#include <gtest/gtest.h>

using harness::hold;
using harness::Input;
using harness::Rgb;

namespace {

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

    harness::WorkDir dir;
};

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

TEST_F(EditorFrame, RightArrowScrollsFivePixelsAFrameUpToItsLimit) {
    std::vector<int> edges;
    harness::on_frame([&](const harness::Frame& frame) {
        if (frame.poll > 3) edges.push_back(view_right_edge);  // editor frames only
    });
    start({hold(300, 300, 0, 60, {ALLEGRO_KEY_RIGHT})});
    ASSERT_EQ(run_program(), 0);
    ASSERT_GE(edges.size(), 25u);
    EXPECT_EQ(edges.front(), 805);
    EXPECT_EQ(edges[1], 810);
    EXPECT_EQ(edges.back(), 905);
    EXPECT_EQ(view_scroll_x, 105);
    EXPECT_TRUE(harness::text_shown(harness::frames().back(), 16, 792, 240, ALLEGRO_ALIGN_RIGHT, "0", readout_yellow));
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
