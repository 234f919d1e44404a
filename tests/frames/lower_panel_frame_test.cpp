// The lower panel as the editor draws it on entry: background, bevel, the
// palette well, the readout box with its labels and the two group frames.
#include "core/editor_state.h"
#include "editor_loop.h"
#include "harness.h"
#include "text_probe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using harness::Frame;
using harness::hold;
using harness::Rgb;

namespace {

const Rgb background{80, 120, 120};
const Rgb light_bevel{140, 180, 180};
const Rgb dark_bevel{20, 60, 60};
const Rgb well{44, 66, 66};
const Rgb black{0, 0, 0};
const Rgb box_fill{50, 70, 70};
const Rgb box_outline{20, 40, 40};
const Rgb label{133, 155, 155};

// Whether `colour` shows within two pixels of a box edge, along a line across it.
bool edge_shows(const Frame& f, int x, int y, bool vertical_edge, Rgb colour) {
    for (int d = -2; d <= 2; ++d)
        if ((vertical_edge ? f.at(x + d, y) : f.at(x, y + d)) == colour) return true;
    return false;
}

// A box: its fill just inside, its outline on all four edges, something else just outside.
void expect_box(const Frame& f, int x1, int y1, int x2, int y2, Rgb fill, Rgb outline, Rgb outside) {
    int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    SCOPED_TRACE(testing::Message() << "box (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")");
    EXPECT_EQ(f.at(x1 + 3, my), fill);
    EXPECT_EQ(f.at(x2 - 3, my), fill);
    EXPECT_EQ(f.at(mx, y1 + 3), fill);
    EXPECT_EQ(f.at(mx, y2 - 3), fill);
    EXPECT_TRUE(edge_shows(f, x1, my, true, outline));
    EXPECT_TRUE(edge_shows(f, x2, my, true, outline));
    EXPECT_TRUE(edge_shows(f, mx, y1, false, outline));
    EXPECT_TRUE(edge_shows(f, mx, y2, false, outline));
    EXPECT_EQ(f.at(x1 - 3, my), outside);
    EXPECT_EQ(f.at(x2 + 3, my), outside);
}

// The text table with some lines replaced (entry i is line i + 1).
std::string text_table_with(std::map<int, std::string> replaced) {
    std::ifstream in(TARVILO_ASSETS_DIR "/txt88.txt");
    std::ostringstream out;
    std::string line;
    for (int entry = 0; std::getline(in, line); ++entry) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto it = replaced.find(entry);
        out << (it == replaced.end() ? line : it->second) << "\n";
    }
    return out.str();
}

class LowerPanel : public testing::Test {
protected:
    // Enters the editor and captures panel_bitmap right after it was drawn.
    Frame run_and_capture_panel() {
        Frame panel;
        harness::at_poll(4, [&] { panel = harness::capture_bitmap(panel_bitmap); });
        std::vector<harness::Input> script = harness::leave_menu();
        script.push_back(hold(300, 300, 0, 6));
        harness::set_script(script);
        EXPECT_EQ(run_program(), 0);
        if (std::getenv("TARVILO_KEEP_TMP")) harness::write_png(panel, dir.path() / "panel.png");
        return panel;
    }

    harness::WorkDir dir;
};

}  // namespace

TEST_F(LowerPanel, BackgroundBevelWellBoxAndFrames) {
    Frame p = run_and_capture_panel();
    ASSERT_EQ(p.width, 800);
    ASSERT_EQ(p.height, 150);
    for (auto [x, y] : {std::pair{417, 75}, {577, 75}, {600, 120}, {700, 37}, {400, 146}, {796, 75}, {3, 75}})
        EXPECT_EQ(p.at(x, y), background) << "(" << x << ", " << y << ")";
    // light along the top and left edges, dark along the bottom and right
    for (int x : {1, 100, 400, 799}) EXPECT_EQ(p.at(x, 0), light_bevel) << x;
    for (int y : {1, 75, 147}) EXPECT_EQ(p.at(0, y), light_bevel) << y;
    for (int x : {3, 100, 400, 797}) {
        EXPECT_EQ(p.at(x, 148), dark_bevel) << x;
        EXPECT_EQ(p.at(x, 149), dark_bevel) << x;
    }
    for (int y : {2, 75, 147}) {
        EXPECT_EQ(p.at(798, y), dark_bevel) << y;
        EXPECT_EQ(p.at(799, y), dark_bevel) << y;
    }
    expect_box(p, 8, 8, 412, 142, well, black, background);
    EXPECT_EQ(p.at(9, 9), well);  // the 2-pixel margin around the palette
    expect_box(p, 422, 8, 572, 142, box_fill, box_outline, background);
    expect_box(p, 582, 8, 790, 34, box_fill, black, background);
    expect_box(p, 582, 40, 790, 66, box_fill, black, background);
}

TEST_F(LowerPanel, LabelsAtTheirPlacesAsPlainText) {
    dir.write("txt88.txt", text_table_with({{40, "Page 100%"},
                                            {41, "%s %d layer"},
                                            {50, "Tile %d:"},
                                            {51, "Tiles:"},
                                            {52, "Filled:"},
                                            {53, "Cells in a page of this map, more than the box holds"},
                                            {54, "Pages:"},
                                            {55, "Zoom %%:"}}));
    Frame p = run_and_capture_panel();
    EXPECT_TRUE(harness::text_shown(p, 16, 590, 12, ALLEGRO_ALIGN_LEFT, "Page 100%", label));
    EXPECT_TRUE(harness::text_shown(p, 16, 590, 44, ALLEGRO_ALIGN_LEFT, "%s %d layer", label));
    EXPECT_TRUE(harness::text_shown(p, 16, 426, 11, ALLEGRO_ALIGN_LEFT, "Tile %d:", label));
    // a long label is not cut: it runs over the box's edge into the background
    EXPECT_TRUE(harness::text_shown(p, 16, 426, 31, ALLEGRO_ALIGN_LEFT, "Tiles:", label));
    EXPECT_TRUE(harness::text_shown(p, 16, 426, 51, ALLEGRO_ALIGN_LEFT, "Filled:", label));
    EXPECT_TRUE(harness::text_shown(p, 16, 426, 71, ALLEGRO_ALIGN_LEFT,
                                    "Cells in a page of this map, more than the box holds", label));
    EXPECT_EQ(p.at(600, 75), background);  // beside the text, past the box
    EXPECT_TRUE(harness::text_shown(p, 16, 426, 91, ALLEGRO_ALIGN_LEFT, "Pages:", label));
    EXPECT_TRUE(harness::text_shown(p, 16, 426, 116, ALLEGRO_ALIGN_LEFT, "Zoom %%:", label));
    EXPECT_FALSE(harness::text_shown(p, 16, 426, 111, ALLEGRO_ALIGN_LEFT, "Zoom %%:", label));
}

TEST_F(LowerPanel, AnEmptyLabelDrawsNothingButItsFrameStays) {
    dir.write("txt88.txt", text_table_with({{41, ""}, {50, ""}}));
    Frame p = run_and_capture_panel();
    expect_box(p, 582, 40, 790, 66, box_fill, black, background);
    expect_box(p, 422, 8, 572, 142, box_fill, box_outline, background);
    for (int y = 41; y < 66; ++y)
        for (int x = 583; x < 789; ++x) ASSERT_EQ(p.at(x, y), box_fill) << "(" << x << ", " << y << ")";
    for (int y = 10; y < 30; ++y)
        for (int x = 424; x < 570; ++x) ASSERT_EQ(p.at(x, y), box_fill) << "(" << x << ", " << y << ")";
    EXPECT_TRUE(harness::text_shown(p, 16, 426, 31, ALLEGRO_ALIGN_LEFT, ui_text[text_first_readout + 1], label));
}

TEST_F(LowerPanel, DrawnOnceOnEntryAndShownUnderTheMapView) {
    bool panel_target_left = false, palette_target_left = false;
    // poll 4 comes right after the panel was drawn, poll 5 right after the palette
    harness::at_poll(4, [&] { panel_target_left = al_get_target_bitmap() == al_get_backbuffer(display); });
    harness::at_poll(5, [&] { palette_target_left = al_get_target_bitmap() == al_get_backbuffer(display); });
    const std::string tile_label = ui_text[text_first_readout].empty() ? "Tile:" : ui_text[text_first_readout];
    harness::at_poll(6, [] { ui_text[text_first_readout] = "Changed"; });
    std::vector<harness::Input> script = harness::leave_menu();
    script.push_back(hold(300, 300, 0, 8));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_TRUE(panel_target_left);
    EXPECT_TRUE(palette_target_left);
    const Frame& screen = harness::frames().back();
    EXPECT_EQ(screen.at(417, 525), background);
    EXPECT_EQ(screen.at(400, 450), light_bevel);
    EXPECT_EQ(screen.at(400, 599), dark_bevel);
    EXPECT_EQ(screen.at(9, 525), well);  // the well's margin left of the palette
    EXPECT_EQ(screen.at(410, 525), well);
    // the label keeps the text it had when the editor was entered
    EXPECT_TRUE(harness::text_shown(screen, 16, 426, 461, ALLEGRO_ALIGN_LEFT, "Tile:", label));
    EXPECT_FALSE(harness::text_shown(screen, 16, 426, 461, ALLEGRO_ALIGN_LEFT, "Changed", label));
}
