// The layer selector and the page navigator through the editor's frames: the
// layer buttons, the page steps of each layer and the count of pages in use.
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

const Rgb yellow{220, 220, 20};
const Rgb grey{133, 144, 144};
const Rgb layer_face{0, 20, 20};
const Rgb active_marker{44, 66, 66};
const Rgb hover_outline{90, 140, 140};
const Rgb arrow{80, 120, 120};
const Rgb arrow_lit{120, 160, 160};

// Pointer positions of the controls.
constexpr int next_x = 774, previous_x = 723, arrow_y = 470;
constexpr int layer_x[4] = {0, 708, 738, 768};
constexpr int layer_y = 502;

class LayerPageNav : public testing::Test {
protected:
    void run(const EditorScript& script) {
        harness::on_frame([this](const Frame& frame) { page_count_shown[frame.poll] = page_count; });
        // the menu's own pauses (its exit click pauses 0.2 s) come before the first editor poll
        harness::at_poll(4, [this] { editor_pauses_from = harness::pauses().size(); });
        script.install();
        ASSERT_EQ(run_program(), 0);
    }
    static bool pages_in_use_shown(const Frame& frame, int pages) {
        return harness::text_shown(frame, 16, 568, 542, ALLEGRO_ALIGN_RIGHT, std::to_string(pages), yellow);
    }
    long page_steps() const {
        return std::count(harness::pauses().begin() + editor_pauses_from, harness::pauses().end(), 0.2);
    }

    harness::WorkDir dir;
    std::map<int, int> page_count_shown;  // poll of each shown frame -> page_count
    std::size_t editor_pauses_from = 0;
};

// Layer 1 holds a tile at (0, 0) on pages 1 to `pages`, as after loading a map set.
void load_pages_at_start(int pages) {
    harness::at_poll(1, [pages] {
        for (int page = 1; page <= pages; ++page) layer1_cells[cell_index(page, 0, 0)] = 1;
        page_count = pages + 1;
    });
}

}  // namespace

TEST_F(LayerPageNav, AFreshMapHasNoPageInUseAndTheNextArrowDoesNothing) {
    EditorScript s;
    int top = s.idle(300, 300, 1);
    s.click(next_x, arrow_y, {}, 3);
    int after = s.idle(300, 300, 1);
    run(s);
    EXPECT_TRUE(pages_in_use_shown(frame_of(top), 0));
    EXPECT_TRUE(pages_in_use_shown(frame_of(after), 0));
    EXPECT_TRUE(harness::text_shown(frame_of(after), 20, 746, 459, ALLEGRO_ALIGN_CENTRE, "1", grey));
    EXPECT_EQ(current_page, 1);
    EXPECT_EQ(page_count, 1);
    EXPECT_EQ(page_steps(), 0);
}

TEST_F(LayerPageNav, OneTileOnLayerOneLetsTheNextArrowOpenPageTwo) {
    EditorScript s;
    s.paint(30, 30);
    int one_tile = s.idle(300, 300, 1);
    int stepped = s.click(next_x, arrow_y);
    int on_page_two = s.idle(300, 300, 3);
    s.paint(90, 90);
    int painted = s.idle(300, 300, 1);
    run(s);
    EXPECT_TRUE(pages_in_use_shown(frame_of(one_tile), 1));
    EXPECT_EQ(page_count_shown[stepped + 1], 2);
    EXPECT_TRUE(harness::text_shown(frame_of(on_page_two + 4), 20, 746, 459, ALLEGRO_ALIGN_CENTRE, "2", grey));
    EXPECT_TRUE(pages_in_use_shown(frame_of(on_page_two + 4), 1));  // page 2 not counted while empty
    EXPECT_TRUE(pages_in_use_shown(frame_of(painted), 2));
    EXPECT_EQ(layer1_cells[cell_index(2, 1, 1)], 0);
    EXPECT_EQ(layer1_cells[cell_index(2, 0, 0)], -1);
    EXPECT_EQ(page_steps(), 1);
}

TEST_F(LayerPageNav, OnLayerTwoTheNextArrowStopsAtTheLastPageInUse) {
    harness::use_tileset("tiles.png", 60, 60, 2, 2);
    load_pages_at_start(3);
    EditorScript s;
    s.click(layer_x[2], layer_y);
    s.click(next_x, arrow_y, {}, 6);  // held: one step a frame while allowed
    int after = s.idle(300, 300, 1);
    run(s);
    EXPECT_EQ(active_layer, 2);
    EXPECT_EQ(current_page, 3);
    EXPECT_EQ(page_count, 4);
    EXPECT_EQ(page_steps(), 2);
    EXPECT_TRUE(harness::text_shown(frame_of(after), 20, 746, 459, ALLEGRO_ALIGN_CENTRE, "3", grey));
    EXPECT_TRUE(pages_in_use_shown(frame_of(after), 3));
}

TEST_F(LayerPageNav, ThePreviousArrowStepsBackOnEveryLayerAndStopsAtPageOne) {
    harness::use_tileset("tiles.png", 60, 60, 2, 2);
    load_pages_at_start(3);
    EditorScript s;
    s.click(next_x, arrow_y, {}, 2);  // layer 1: to page 3
    s.click(layer_x[3], layer_y);
    int back = s.click(previous_x, arrow_y);
    s.click(previous_x, arrow_y, {}, 3);
    run(s);
    EXPECT_EQ(page_count_shown[back + 1], 4);
    EXPECT_EQ(current_page, 1);
    EXPECT_EQ(active_layer, 3);
    EXPECT_EQ(page_steps(), 4);  // two forward, two back, none past page 1
}

TEST_F(LayerPageNav, ErasingPageTwoOfFivePagesInUseDropsTheCountToOne) {
    load_pages_at_start(5);
    EditorScript s;
    s.click(next_x, arrow_y);
    int erased = s.paint(30, 30, 2);  // the one layer-1 tile of page 2
    s.idle(300, 300, 6);
    int settled = s.idle(300, 300, 1);
    run(s);
    EXPECT_EQ(current_page, 2);
    EXPECT_EQ(layer1_cells[cell_index(2, 0, 0)], -1);
    std::vector<int> counts;
    for (int poll = erased + 1; poll <= settled + 1; poll += 2) counts.push_back(page_count_shown[poll]);
    EXPECT_EQ(counts, (std::vector<int>{5, 4, 3, 2, 2, 2, 2, 2}));
    EXPECT_TRUE(pages_in_use_shown(frame_of(settled), 1));
    EXPECT_EQ(layer1_cells[cell_index(5, 0, 0)], 1);  // later pages keep their cells
}

TEST_F(LayerPageNav, AnEmptyPageIsCountedWhileAnotherLayerIsActive) {
    harness::use_tileset("tiles.png", 60, 60, 2, 2);
    EditorScript s;
    s.paint(30, 30);
    s.click(next_x, arrow_y);
    int layer_one = s.idle(300, 300, 2);
    s.click(layer_x[2], layer_y);
    int layer_two = s.idle(300, 300, 2);
    s.click(layer_x[1], layer_y);
    int back_to_one = s.idle(300, 300, 2);
    run(s);
    EXPECT_TRUE(pages_in_use_shown(frame_of(layer_one + 2), 1));
    EXPECT_TRUE(pages_in_use_shown(frame_of(layer_two + 2), 2));
    EXPECT_TRUE(pages_in_use_shown(frame_of(back_to_one + 2), 1));
    EXPECT_EQ(current_page, 2);
    EXPECT_EQ(active_layer, 1);
}

// Dragging with the left button held from the map onto the next arrow can paint the
// last page and open the next in the same frame: the painted page stays in use.
TEST_F(LayerPageNav, PaintingAndOpeningTheNextPageInOneFrameKeepsThePaintedPage) {
    EditorScript s;
    s.idle(30, 30, 1);
    s.raw(harness::hold(30, 30, 0, 1));  // top of a frame
    s.raw(harness::hold(30, 30, 1, 1));  // read in the panel: the next top paints with it
    int drag = s.polls() + 1;
    s.raw(harness::hold(next_x, arrow_y, 1, 1));  // read at that top: the panel sees the arrow held
    s.raw(harness::hold(next_x, arrow_y, 0, 1));
    int later = s.idle(300, 300, 4);
    run(s);
    EXPECT_EQ(layer1_cells[cell_index(1, 0, 0)], 0);
    EXPECT_EQ(current_page, 2);
    EXPECT_EQ(page_count_shown[drag + 1], 2);
    EXPECT_EQ(page_count, 2);
    EXPECT_TRUE(pages_in_use_shown(frame_of(later + 6), 1));
}

TEST_F(LayerPageNav, OnlyLayerButtonOneWithoutATileSet) {
    EditorScript s;
    int hover = s.idle(layer_x[2], layer_y, 1);
    s.click(layer_x[2], layer_y);
    s.click(layer_x[3], layer_y);
    run(s);
    const Frame& frame = frame_of(hover);
    EXPECT_EQ(frame.at(697, 510), active_marker);
    EXPECT_NE(frame.at(727, 510), layer_face);
    EXPECT_NE(frame.at(757, 510), layer_face);
    EXPECT_TRUE(harness::text_shown(frame, 20, 702, 492, ALLEGRO_ALIGN_LEFT, "1", {200, 200, 120}));
    EXPECT_EQ(active_layer, 1);
}

TEST_F(LayerPageNav, LayerButtonsShowTheActiveLayerAndOutlineTheHoveredOne) {
    harness::use_tileset("tiles.png", 60, 60, 2, 2);
    EditorScript s;
    int hover = s.idle(layer_x[3], layer_y, 1);
    s.click(layer_x[2], layer_y);
    int on_active = s.idle(layer_x[2], layer_y, 1);
    int boundary = s.idle(720, layer_y, 1);
    run(s);
    const Frame& hovered = frame_of(hover);
    EXPECT_EQ(hovered.at(697, 510), active_marker);
    EXPECT_EQ(hovered.at(727, 510), layer_face);
    EXPECT_EQ(hovered.at(757, 510), layer_face);
    EXPECT_EQ(hovered.at(780, 500), hover_outline);  // right side of the outline of button 3
    EXPECT_TRUE(harness::text_shown(hovered, 18, 732, 493, ALLEGRO_ALIGN_LEFT, "2", {70, 100, 100}));
    EXPECT_TRUE(harness::text_shown(hovered, 18, 762, 493, ALLEGRO_ALIGN_LEFT, "3", {70, 100, 100}));
    const Frame& active = frame_of(on_active);
    EXPECT_EQ(active.at(727, 510), active_marker);
    EXPECT_EQ(active.at(697, 510), layer_face);
    EXPECT_NE(active.at(750, 500), hover_outline);  // no outline on the active button
    EXPECT_TRUE(harness::text_shown(active, 20, 732, 492, ALLEGRO_ALIGN_LEFT, "2", {200, 200, 120}));
    const Frame& between = frame_of(boundary);
    for (int x : {720, 721, 750, 751, 780, 781}) EXPECT_NE(between.at(x, 500), hover_outline) << x;
    EXPECT_EQ(active_layer, 2);
}

TEST_F(LayerPageNav, TheArrowUnderThePointerIsLit) {
    EditorScript s;
    int on_previous = s.idle(previous_x, arrow_y, 1);
    int on_next = s.idle(next_x, arrow_y, 1);
    int on_neither = s.idle(746, arrow_y, 1);
    run(s);
    EXPECT_EQ(frame_of(on_previous).at(722, 470), arrow_lit);
    EXPECT_EQ(frame_of(on_previous).at(772, 470), arrow);
    EXPECT_EQ(frame_of(on_next).at(722, 470), arrow);
    EXPECT_EQ(frame_of(on_next).at(772, 470), arrow_lit);
    EXPECT_EQ(frame_of(on_neither).at(722, 470), arrow);
    EXPECT_EQ(frame_of(on_neither).at(772, 470), arrow);
}
