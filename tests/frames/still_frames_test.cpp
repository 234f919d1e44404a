// Still frames on every screen: with the program drawing every frame, each frame
// it would have left undrawn shows the very picture on screen before it, so the
// pictures shown are the same either way; idle frames are still, and a frame
// whose picture changes (a hover, a blink of the palette frame, a key seen by the
// control panel's own poll) is drawn. The skipped frame drawn after all by its
// second poll shows what the frame would have shown.
#include "core/still_frames.h"
#include "core/editor_state.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

using harness::EditorScript;
using harness::Frame;
using harness::hold;
using harness::Input;
using harness::Rgb;

namespace {

// What the screen would show with still frames left undrawn, compared with
// every frame drawn.
struct StillFrameWatch {
    int frames = 0;
    int still = 0;
    std::vector<int> differing;  // polls of still frames whose picture differs from the one on screen
    std::vector<std::uint8_t> on_screen;

    void start() {
        skip_still_frames = false;
        harness::on_frame([this](const Frame& f) {
            ++frames;
            if (!last_frame_still) {
                on_screen = f.rgba;
                return;
            }
            ++still;
            if (f.rgba != on_screen) differing.push_back(f.poll);
        });
    }
};

class StillFrames : public testing::Test {
protected:
    void run(const std::vector<Input>& script) {
        watch.start();
        harness::set_script(script);
        ASSERT_EQ(run_program(), 0);
    }
    void expect_same_pictures(int at_least_still) {
        EXPECT_TRUE(watch.differing.empty()) << "a still frame differs, first after poll " << watch.differing.front();
        EXPECT_GE(watch.still, at_least_still) << "of " << watch.frames << " frames";
        EXPECT_LT(watch.still, watch.frames) << "some frames change the picture";
    }
    harness::WorkDir dir;
    StillFrameWatch watch;
};

void append(std::vector<Input>& to, const std::vector<Input>& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace

TEST_F(StillFrames, MenuShowsTheSamePicturesAsWhenEveryFrameIsDrawn) {
    // idle, a hovered arrow, the hovered chooser button, idle again; ESC ends it
    run({hold(60, 560, 0, 40), hold(543, 215, 0, 10), hold(575, 175, 0, 10), hold(60, 560, 0, 40)});
    expect_same_pictures(80);
}

TEST_F(StillFrames, ChooserShowsTheSamePicturesAsWhenEveryFrameIsDrawn) {
    harness::write_tileset("a.png", 20, 20, 2, 1);
    harness::write_tileset("b.png", 20, 20, 2, 1);
    std::vector<Input> script = {hold(575, 175, 0, 1), hold(575, 175, 1, 1), hold(575, 175, 0, 1)};
    const int row_1_y = 270 - 9 * 2 + 18 + 29;
    append(script,
           {hold(60, 560, 0, 30), hold(400, row_1_y, 0, 10), hold(400, row_1_y + 18, 0, 10), hold(60, 560, 0, 30)});
    run(script);
    expect_same_pictures(60);
}

TEST_F(StillFrames, EditorShowsTheSamePicturesThroughBlinksHoversAndKeys) {
    harness::use_tileset("tiles.png", 60, 60, 8, 4);
    EditorScript s;
    s.idle(400, 200, 120);                             // the palette frame blinks at frames 50 and 100
    s.idle(630, 582, 10);                              // hovering the clear button
    s.raw(hold(630, 582, 0, 1));                       // a top poll without SPACE ...
    s.raw(hold(630, 582, 0, 5, {ALLEGRO_KEY_SPACE}));  // ... whose control panel poll sees it
    s.raw(hold(400, 200, 0, 2 * 60 - 6));
    run(s.inputs());
    expect_same_pictures(150);
}

TEST_F(StillFrames, InfoScreenShowsTheSamePicturesAsWhenEveryFrameIsDrawn) {
    EditorScript s;
    s.idle(400, 200, 5);
    s.click(738, 558);  // the info button
    // the screen polls once a frame: idle, its close button hovered, idle
    s.raw(hold(100, 300, 0, 30));
    s.raw(hold(701, 540, 0, 10));
    s.raw(hold(100, 300, 0, 30));
    run(s.inputs());
    expect_same_pictures(55);
}

// A frame left undrawn until the control panel's poll finds SPACE held over the
// clear button is drawn after all, whole: the button red, the rest as before.
TEST_F(StillFrames, AFrameSkippedUntilItsSecondPollIsDrawnWhole) {
    harness::use_tileset("tiles.png", 60, 60, 8, 4);
    EditorScript s;
    s.idle(630, 582, 20);
    const int top = s.polls() + 1;
    s.raw(hold(630, 582, 0, 1));
    s.raw(hold(630, 582, 0, 3, {ALLEGRO_KEY_SPACE}));
    std::map<int, bool> still_at;
    harness::on_frame([&](const Frame& f) { still_at[f.poll] = last_frame_still; });
    s.install();
    ASSERT_EQ(run_program(), 0);

    EXPECT_TRUE(still_at[top - 1]) << "the frame before is idle and left undrawn";
    EXPECT_FALSE(still_at[top + 1]);
    const Frame* before = harness::frame_after_poll(top - 1);
    const Frame* after = harness::frame_after_poll(top + 1);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->at(588, 580), (Rgb{200, 220, 220})) << "hovered";
    EXPECT_EQ(after->at(588, 580), (Rgb{220, 20, 20})) << "red while SPACE is held over it";
    int differing = 0;
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3)
            if (!(x >= 582 && x <= 684 && y >= 572 && y <= 592)) differing += !(before->at(x, y) == after->at(x, y));
    EXPECT_EQ(differing, 0) << "pixels outside the clear button";
}

// With still frames left undrawn, a blink of the palette's frame shows that
// frame alone in its new colour: the rest of the picture on screen stays as it
// was, and nothing else is drawn or flipped.
TEST_F(StillFrames, ABlinkShowsTheSelectionFrameAlone) {
    harness::use_tileset("tiles.png", 60, 60, 8, 4);
    EditorScript s;
    s.idle(400, 200, 240);  // the frame's colour changes every 50 frames
    std::vector<Frame> shown;
    harness::on_frame([&](const Frame& f) { shown.push_back(f); });
    s.install();
    ASSERT_EQ(run_program(), 0);
    ASSERT_GE(shown.size(), 200u);
    // The outline of tile 0's frame, (3, 3)-(64, 64) in the palette at (10, 460)
    // on screen, lands on the palette's pixel columns and rows 2 and 63.
    const int x = 10 + 2, y = 460 + 30;
    int changes = 0;
    for (std::size_t i = 20; i < shown.size(); ++i) {
        const Frame &before = shown[i - 1], &now = shown[i];
        if (before.at(x, y) == now.at(x, y)) continue;
        ++changes;
        EXPECT_TRUE(now.at(x, y) == (Rgb{222, 222, 222}) || now.at(x, y) == (Rgb{0, 0, 0})) << now.at(x, y);
        int elsewhere = 0;
        for (int py = 0; py < 600; ++py)
            for (int px = 0; px < 800; ++px) {
                const bool on_outline =
                    px >= 11 && px <= 76 && py >= 461 && py <= 526 && !(px >= 15 && px <= 70 && py >= 465 && py <= 520);
                if (!on_outline && !(before.at(px, py) == now.at(px, py))) ++elsewhere;
            }
        EXPECT_EQ(elsewhere, 0) << "pixels away from the frame changed with the blink after poll " << now.poll;
    }
    EXPECT_GE(changes, 3) << "the frame blinks";
    EXPECT_GE(harness::frame_parts_shown(), static_cast<std::size_t>(changes)) << "each blink shown alone";
}
