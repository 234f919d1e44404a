// The map view's zoom steps: below 1:1 the view is what `tarvilo render --view
// --scale` draws of the same part of the map (run as its own process with no
// display), within 2 a channel; above 1:1 it is the 1:1 view with every pixel
// repeated; and in the running editor the wheel and the Ctrl keys step about
// the pointer or the centre, the step is shown, and painting, a rectangle and
// a stamp land on the cells the step puts under the pointer.
#include "core/conflicts.h"
#include "core/editor_state.h"
#include "core/layer_ops.h"
#include "core/view_geometry.h"
#include "editor/startup.h"
#include "editor_loop.h"
#include "editor_script.h"
#include "harness.h"
#include "map_view_fixture.h"
#include "model/map_set.h"
#include "text_probe.h"
#include "views/map_view.h"
#include "views/views.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

using harness::Rgb;

namespace {

int step_of(int scale, int shrink) {
    for (int step = 0; step < view_step_count; ++step)
        if (view_step_scale(step).scale == scale && view_step_scale(step).shrink == shrink) return step;
    return -1;
}

// The column (or row) whose span [floor(c x size x scale / shrink), ...) holds
// pixel p of the drawn map, found by walking the cells.
int cell_holding(int p, int size, int scale, int shrink) {
    int c = 0;
    while (static_cast<long long>(c + 1) * size * scale / shrink <= p) ++c;
    return c;
}

struct ZoomCase {
    int shrink, tw, th, cols, rows, layer, scroll_x, scroll_y;
};

void PrintTo(const ZoomCase& c, std::ostream* os) {
    *os << "1/" << c.shrink << ", " << c.tw << "x" << c.th << " tiles, map " << c.cols << "x" << c.rows << ", layer "
        << c.layer << ", scrolled " << c.scroll_x << "," << c.scroll_y;
}

class ZoomedView : public testing::Test {
protected:
    void SetUp() override {
        init_resources();
        clear_all_layers();
    }
    void TearDown() override {
        view_step = view_step_1to1;
        teardown();
    }
    void make_map(int tw, int th, int cols, int rows, int layer) {
        tile_width = tw;
        tile_height = th;
        map_cols = cols;
        map_rows = rows;
        active_layer = layer;
        current_page = 1;
        harness::write_pattern_tileset("tiles.png", tw * 7 + 5, th * 4 + 3);
        harness::use_tileset("tiles.png");
        for (int l = 1; l <= 3; ++l) harness::fill_layer_randomly(l, rows, cols, 30, 2 + l, 17 + l);
    }
    harness::Frame render_at(int step, int scroll_x, int scroll_y) {
        view_step = step;
        view_scroll_x = scroll_x;
        view_scroll_y = scroll_y;
        render_map_view();
        return harness::capture_bitmap(view_bitmap);
    }
    harness::WorkDir dir;
};

class ShrunkView : public ZoomedView, public testing::WithParamInterface<ZoomCase> {};

TEST_P(ShrunkView, IsWhatRenderViewScaleDrawsOfTheSamePart) {
    const ZoomCase& c = GetParam();
    make_map(c.tw, c.th, c.cols, c.rows, c.layer);
    const harness::Frame editor = render_at(step_of(1, c.shrink), c.scroll_x, c.scroll_y);

    const MapSize size{c.tw, c.th, c.cols, c.rows, 1};
    const LayerGrid* const grids[3] = {&layer1_cells, &layer2_cells, &layer3_cells};
    ASSERT_TRUE(save_map_set("tiles.png", size, grids, false));
    const std::string layers = c.layer == 1 ? "1" : c.layer == 2 ? "1-2" : "1-3";
    const std::string command = "env -u DISPLAY " TARVILO_BINARY " render --view --layers " + layers + " --scale " +
                                std::to_string(1.0 / c.shrink) + " -o view.png";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ALLEGRO_BITMAP* ours = al_load_bitmap_flags("view.png", ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    ASSERT_NE(ours, nullptr);
    const harness::Frame cli = harness::capture_bitmap(ours);
    al_destroy_bitmap(ours);
    ASSERT_EQ(cli.width, c.cols * c.tw / c.shrink);

    int compared = 0;
    for (int y = 0; y < view_screen_height; ++y)
        for (int x = 0; x < view_screen_width; ++x) {
            const Rgb a = editor.at(x, y);
            const int u = x + c.scroll_x, v = y + c.scroll_y;
            if (u >= cli.width || v >= cli.height) {
                ASSERT_EQ(a, (Rgb{0, 0, 0})) << "beyond the map at (" << x << ", " << y << ")";
                continue;
            }
            const Rgb b = cli.at(u, v);
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            ASSERT_LE(d, 2) << "pixel (" << x << ", " << y << "): editor " << a << ", command line " << b;
            ++compared;
        }
    EXPECT_GT(compared, 100000);
}

INSTANTIATE_TEST_SUITE_P(Maps, ShrunkView,
                         testing::Values(ZoomCase{2, 32, 32, 60, 40, 3, 40, 30}, ZoomCase{2, 20, 20, 90, 30, 1, 0, 0},
                                         ZoomCase{8, 20, 20, 300, 150, 3, 10, 5},
                                         ZoomCase{8, 16, 16, 400, 200, 2, 0, 0},
                                         ZoomCase{4, 8, 8, 400, 200, 3, 20, 10}));

// Above 1:1 the view is the 1:1 view from the scroll offsets divided by the
// scale, every pixel repeated scale times a side and shifted by the remainders,
// the red outlines of cells in conflict included.
TEST_F(ZoomedView, AStepUpRepeatsEveryPixelOfTheOneToOneView) {
    make_map(20, 20, 60, 40, 3);
    conflict_cells = {{1, 1, 3, 4}, {3, 1, 6, 9}, {2, 1, 7, 12}};
    for (ConflictCell& c : conflict_cells) c.ours = map_document.cell(c.layer, c.page, c.row, c.column);  // open
    for (int scale : {2, 3}) {
        for (auto [sx, sy] : {std::pair{0, 0}, std::pair{101, 37}, std::pair{200, 100}}) {
            const harness::Frame one = render_at(view_step_1to1, sx / scale, sy / scale);
            const harness::Frame up = render_at(step_of(scale, 1), sx, sy);
            for (int y = 0; y < view_screen_height; ++y)
                for (int x = 0; x < view_screen_width; ++x) {
                    // The conflicts' count at the lower left is drawn at the screen's own size, not repeated.
                    if (y >= 403 && x < 400) continue;
                    ASSERT_EQ(up.at(x, y), one.at((x + sx % scale) / scale, (y + sy % scale) / scale))
                        << scale << "x scrolled " << sx << "," << sy << " at (" << x << ", " << y << ")";
                }
        }
    }
    conflict_cells.clear();
}

// ---- in the running editor ----

const std::vector<int> ctrl = {ALLEGRO_KEY_LCTRL};
const Rgb readout{222, 222, 22};

struct Cell {
    int row, column;
};

class ZoomedEditor : public testing::Test {
protected:
    ZoomedEditor() { harness::keep_frames(1000); }
    // A 40 x 30 map of 20-pixel tiles from an 8 x 4 tile-set, all cells empty.
    void set_up_map() {
        harness::use_tileset("tiles.png", 20, 20, 8, 4);
        harness::at_poll(1, [] {
            tile_width = tile_height = 20;
            map_cols = 40;
            map_rows = 30;
        });
    }
    // The geometry as it stands after poll `poll`.
    void note_geometry(int poll, ScreenGeometry& out) {
        harness::at_poll(poll, [&out] { out = map_view_geometry(); });
    }
    // The cell the geometry puts under (x, y), from the cells' spans.
    static Cell under(const ScreenGeometry& g, int x, int y) {
        return {cell_holding(g.scroll_y + y, g.tile_height, g.scale, g.shrink),
                cell_holding(g.scroll_x + x, g.tile_width, g.scale, g.shrink)};
    }
    static std::int32_t tile_at(Cell c) { return layer1_cells[cell_index(1, c.row, c.column)]; }
    void run(harness::EditorScript& script) {
        script.idle(600, 440, 2);
        script.install();
        ASSERT_EQ(run_program(), 0);
    }
    harness::WorkDir dir;
};

// The wheel over the view steps about the pointer: the map pixel under it
// stays under it; each notch is one step, down to 1/8 and up to 4x, no further.
TEST_F(ZoomedEditor, TheWheelStepsAboutThePointer) {
    set_up_map();
    harness::EditorScript script;
    script.idle(300, 200, 2);
    ScreenGeometry before{}, in1{}, in2{}, out1{};
    int top = script.wheel(300, 200, 1);
    note_geometry(top - 1, before);
    note_geometry(top + 1, in1);
    top = script.wheel(300, 200, 1);
    note_geometry(top + 1, in2);
    top = script.wheel(250, 150, -1);
    note_geometry(top + 1, out1);
    const int label_top = script.idle(250, 150, 2);
    int many = 0;
    for (int i = 0; i < 9; ++i) many = script.wheel(250, 150, -1);
    ScreenGeometry smallest{};
    note_geometry(many + 1, smallest);
    run(script);

    EXPECT_EQ(before.scale * 10 + before.shrink, 11);
    EXPECT_EQ(in1.scale, 2);
    EXPECT_EQ(in2.scale, 3);
    EXPECT_EQ(out1.scale, 2);
    EXPECT_EQ(smallest.shrink, 8);
    EXPECT_EQ(map_x_at(before, 300), map_x_at(in1, 300));
    EXPECT_EQ(map_y_at(before, 200), map_y_at(in1, 200));
    EXPECT_EQ(map_x_at(in1, 300), map_x_at(in2, 300));
    EXPECT_EQ(map_y_at(in1, 200), map_y_at(in2, 200));
    EXPECT_EQ(map_x_at(in2, 250), map_x_at(out1, 250));
    EXPECT_EQ(map_y_at(in2, 150), map_y_at(out1, 150));
    EXPECT_TRUE(harness::text_shown(harness::frame_of(label_top), 16, 8, 4, ALLEGRO_ALIGN_LEFT, "2x", readout));
}

// Ctrl with - and = step about the view's centre, Ctrl+9 fits the whole map,
// Ctrl+0 is 1:1 again, where no step is shown.
TEST_F(ZoomedEditor, TheCtrlKeysStepAboutTheCentreFitAndReturnToOneToOne) {
    set_up_map();
    harness::EditorScript script;
    script.idle(600, 440, 2);
    std::vector<int> keys = ctrl;
    keys.push_back(ALLEGRO_KEY_EQUALS);
    const int in = script.idle(600, 440, 1, keys);
    script.idle(600, 440, 1, ctrl);
    keys = ctrl;
    keys.push_back(ALLEGRO_KEY_PAD_MINUS);
    const int out = script.idle(600, 440, 1, keys);
    script.idle(600, 440, 1, ctrl);
    keys = ctrl;
    keys.push_back(ALLEGRO_KEY_9);
    const int fit = script.idle(600, 440, 1, keys);
    const int fit_shown = script.idle(600, 440, 1, ctrl);
    keys = ctrl;
    keys.push_back(ALLEGRO_KEY_0);
    const int back = script.idle(600, 440, 1, keys);
    const int back_shown = script.idle(600, 440, 1);
    ScreenGeometry after_in{}, after_out{}, after_fit{}, after_back{};
    note_geometry(in + 1, after_in);
    note_geometry(out + 1, after_out);
    note_geometry(fit + 1, after_fit);
    note_geometry(back + 1, after_back);
    run(script);

    EXPECT_EQ(after_in.scale, 2);
    // about the centre (400, 225): the map pixel there stays there
    EXPECT_EQ(map_x_at(after_in, 400), 400);
    EXPECT_EQ(map_y_at(after_in, 225), 225);
    EXPECT_EQ(after_out.scale * 10 + after_out.shrink, 11);
    // 800 x 600 pixels fit 800 x 450 only at 1/2
    EXPECT_EQ(after_fit.shrink, 2);
    EXPECT_EQ(after_fit.scroll_x, 0);
    EXPECT_EQ(after_fit.scroll_y, 0);
    EXPECT_EQ(after_back.scale * 10 + after_back.shrink, 11);
    EXPECT_TRUE(harness::text_shown(harness::frame_of(fit_shown), 16, 8, 4, ALLEGRO_ALIGN_LEFT, "1/2", readout));
    EXPECT_FALSE(harness::text_shown(harness::frame_of(back_shown), 16, 8, 4, ALLEGRO_ALIGN_LEFT, "1/2", readout));
}

// Each way to step: the notches the wheel turns over (300, 200) first (up
// positive), then the wheel or Ctrl with a key in one frame, and the step after it.
struct ZoomKeyCase {
    const char* name;
    int notches_before;
    int notches;           // the step by the wheel, or
    std::vector<int> key;  // with Ctrl
    int step_after;
};

void PrintTo(const ZoomKeyCase& c, std::ostream* os) { *os << c.name; }

class ZoomKeys : public ZoomedEditor, public testing::WithParamInterface<ZoomKeyCase> {};

// The frame whose poll reads the step shows it, label and all, and renders the
// view for it once: the step costs one render, never two, before its frame is
// on screen; the next frame, with nothing pressed, renders nothing.
TEST_P(ZoomKeys, TheFrameThatReadsAStepShowsItAfterOneRender) {
    const ZoomKeyCase& c = GetParam();
    set_up_map();
    harness::EditorScript script;
    script.idle(600, 440, 2);
    std::string label_before = view_step_label(view_step_1to1);
    if (c.notches_before != 0) {
        script.wheel(300, 200, c.notches_before);
        label_before = view_step_label(view_step_1to1 + c.notches_before);
        script.idle(600, 440, 2);
    }
    int top = 0;
    if (c.key.empty()) {
        top = script.wheel(300, 200, c.notches);
    } else {
        std::vector<int> keys = ctrl;
        keys.insert(keys.end(), c.key.begin(), c.key.end());
        script.idle(600, 440, 1, ctrl);
        top = script.idle(600, 440, 1, keys);
    }
    const int after = script.idle(600, 440, 2);
    int renders_before = -1, renders_in_frame = -1, renders_next = -1, step = -1;
    harness::at_poll(top, [&] { renders_before = map_view_renders; });
    harness::at_poll(top + 2, [&] {
        renders_in_frame = map_view_renders - renders_before;
        step = view_step;
    });
    harness::at_poll(after + 2, [&] { renders_next = map_view_renders - renders_before - renders_in_frame; });
    run(script);

    EXPECT_EQ(step, c.step_after);
    EXPECT_EQ(renders_in_frame, 1);
    EXPECT_EQ(renders_next, 0);
    const harness::Frame& shown = harness::frame_of(top);
    const std::string label = view_step_label(c.step_after);
    if (!label.empty())
        EXPECT_TRUE(harness::text_shown(shown, 16, 8, 4, ALLEGRO_ALIGN_LEFT, label, readout)) << label;
    else
        EXPECT_FALSE(harness::text_shown(shown, 16, 8, 4, ALLEGRO_ALIGN_LEFT, label_before, readout)) << label_before;
}

// The 40 x 30 map of 20-pixel tiles (800 x 600 pixels) fits the view at 1/2.
INSTANTIATE_TEST_SUITE_P(Keys, ZoomKeys,
                         testing::Values(ZoomKeyCase{"WheelUp", 0, 1, {}, view_step_1to1 + 1},
                                         ZoomKeyCase{"WheelDown", 0, -1, {}, view_step_1to1 - 1},
                                         ZoomKeyCase{"CtrlEquals", 0, 0, {ALLEGRO_KEY_EQUALS}, view_step_1to1 + 1},
                                         ZoomKeyCase{"CtrlPadPlus", 0, 0, {ALLEGRO_KEY_PAD_PLUS}, view_step_1to1 + 1},
                                         ZoomKeyCase{"CtrlMinus", 0, 0, {ALLEGRO_KEY_MINUS}, view_step_1to1 - 1},
                                         ZoomKeyCase{"CtrlPadMinus", 0, 0, {ALLEGRO_KEY_PAD_MINUS}, view_step_1to1 - 1},
                                         ZoomKeyCase{"CtrlNine", 0, 0, {ALLEGRO_KEY_9}, view_step_1to1 - 1},
                                         ZoomKeyCase{"CtrlNineFrom3x", 2, 0, {ALLEGRO_KEY_9}, view_step_1to1 - 1},
                                         ZoomKeyCase{"CtrlZeroFrom3x", 2, 0, {ALLEGRO_KEY_0}, view_step_1to1}),
                         [](const testing::TestParamInfo<ZoomKeyCase>& param) {
                             return std::string(param.param.name);
                         });

// Entering the editor from the menu starts at 1:1 with no scroll, whatever
// step the editor was left at.
TEST_F(ZoomedEditor, EnteringFromTheMenuStartsAtOneToOne) {
    set_up_map();
    harness::EditorScript script;
    script.idle(300, 200, 2);
    const int zoomed = script.wheel(300, 200, 2) + 1;
    script.idle(300, 200, 1);
    int step_before_menu = -1;
    harness::at_poll(zoomed + 2, [&] { step_before_menu = view_step; });
    // the Menu button held until the menu runs, then its exit
    for (const harness::Input& in :
         {harness::hold(636, 534, 0, 2), harness::hold(636, 534, 1, 3), harness::hold(636, 534, 0, 2)})
        script.raw(in);
    for (const harness::Input& in : harness::leave_menu()) script.raw(in);
    script.raw(harness::hold(300, 300, 0, 4));
    int step_after = -1, scroll_after = -1;
    harness::at_poll(script.polls(), [&] {
        step_after = view_step;
        scroll_after = view_scroll_x + view_scroll_y;
    });
    script.install();
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(step_before_menu, view_step_1to1 + 2);  // two notches in one frame: two steps
    EXPECT_EQ(step_after, view_step_1to1);
    EXPECT_EQ(scroll_after, 0);
}

// Painting and a Shift rectangle at 1/2 and 3x (the wheel turned one notch
// down, or two up) land on the cells the step puts under the pointer.
class ZoomedTools : public ZoomedEditor, public testing::WithParamInterface<int> {
protected:
    // The map set up and the wheel turned GetParam() notches (up when
    // positive) over (300, 200); `g` is the geometry of the frame after them,
    // and the poll of the last notch is returned.
    int zoom_by_the_wheel(harness::EditorScript& script, ScreenGeometry& g) {
        const int notches = GetParam();
        set_up_map();
        script.idle(300, 200, 2);
        int top = 0;
        for (int i = 0; i < std::abs(notches); ++i) top = script.wheel(300, 200, notches > 0 ? 1 : -1);
        note_geometry(top + 1, g);
        return top;
    }
};

TEST_P(ZoomedTools, PaintingAndARectangleHitTheCellsUnderThePointer) {
    {
        const int notches = GetParam();
        harness::EditorScript script;
        ScreenGeometry g{};
        zoom_by_the_wheel(script, g);
        script.paint(95, 57);
        script.paint(333, 111);
        // a rectangle from (130, 200) to (221, 280)
        script.idle(130, 200, 1, {ALLEGRO_KEY_LSHIFT});
        script.raw(harness::hold(130, 200, 1, 4, {ALLEGRO_KEY_LSHIFT}));
        script.raw(harness::hold(221, 280, 1, 4));
        script.raw(harness::hold(221, 280, 0, 4));
        script.idle(600, 440, 2);
        std::vector<std::int32_t> cells;
        harness::at_poll(script.polls(), [&cells] {
            for (int i = 0; i < cell_index(2, 0, 0); ++i) cells.push_back(get_cell(layer1_cells, i));
        });
        run(script);

        ASSERT_EQ(g.scale * 10 + g.shrink, notches > 0 ? 31 : 12);
        const Cell a = under(g, 95, 57), b = under(g, 333, 111);
        const Cell from = under(g, 130, 200), to = under(g, 221, 280);
        int painted = 0;
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 40; ++c) {
                const bool in_rect = r >= from.row && r <= to.row && c >= from.column && c <= to.column;
                const bool hit = (r == a.row && c == a.column) || (r == b.row && c == b.column) || in_rect;
                const std::int32_t tile = cells[cell_index(1, r, c)];
                EXPECT_EQ(tile >= 0, hit) << "cell " << r << "," << c << " at " << g.scale << "/" << g.shrink;
                painted += tile >= 0;
            }
        EXPECT_GT(painted, 2);
    }
}

// A 2 x 2 block stamped at 1/2 and 3x lies with its top-left at the cell
// under the pointer.
TEST_P(ZoomedTools, AStampLandsWithItsCornerOnTheCellUnderThePointer) {
    {
        harness::EditorScript script;
        ScreenGeometry g{};
        const int top = zoom_by_the_wheel(script, g);
        harness::at_poll(top + 2, [] {
            Brush block{2, 2, {3, 4, 11, 12}};
            set_brush(block);
        });
        script.idle(300, 200, 1);
        script.paint(201, 123);
        script.idle(600, 440, 2);
        std::vector<std::int32_t> cells;
        harness::at_poll(script.polls(), [&cells] {
            for (int i = 0; i < cell_index(2, 0, 0); ++i) cells.push_back(get_cell(layer1_cells, i));
        });
        run(script);

        const Cell corner = under(g, 201, 123);
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 40; ++c) {
                const int i = r - corner.row, j = c - corner.column;
                const std::int32_t want = i >= 0 && i < 2 && j >= 0 && j < 2 ? std::array{3, 4, 11, 12}[i * 2 + j] : -1;
                EXPECT_EQ(cells[cell_index(1, r, c)], want)
                    << "cell " << r << "," << c << " at " << g.scale << "/" << g.shrink;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, ZoomedTools, testing::Values(-1, 2), [](const testing::TestParamInfo<int>& param) {
    return param.param < 0 ? std::string("Half") : std::string("Triple");
});

}  // namespace
