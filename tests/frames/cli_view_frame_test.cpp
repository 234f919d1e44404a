// `tarvilo render --view` against the editor's own map view: the editor
// renders a map that fits its window, the command line (run as its own
// process with no display) renders the same map set saved to disk, and the
// two pictures of the map's area must agree within 1 per colour channel (the
// editor dims and draws the "?" through the display, the command line on the CPU).
// Also the editor as `tarvilo edit` opens it (the command line's checks run
// first in its process), at every kind of tile size, "?" markers and dims included.
#include "cli/commands.h"
#include "core/editor_state.h"
#include "core/layer_ops.h"
#include "editor/startup.h"
#include "editor_loop.h"
#include "harness.h"
#include "map_view_fixture.h"
#include "model/map_set.h"
#include "views/map_view.h"
#include "views/views.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

struct ViewCase {
    int tw, th, cols, rows, layer;
};

void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.tw << "x" << c.th << " tiles, map " << c.cols << "x" << c.rows << ", layer " << c.layer;
}

class CliView : public testing::TestWithParam<ViewCase> {
protected:
    void SetUp() override {
        init_resources();
        clear_all_layers();
    }
    void TearDown() override { teardown(); }
    harness::WorkDir dir;
};

TEST_P(CliView, MatchesTheEditorsRenderWithinOne) {
    const ViewCase& c = GetParam();
    tile_width = c.tw;
    tile_height = c.th;
    map_cols = c.cols;
    map_rows = c.rows;
    view_scroll_x = view_scroll_y = 0;
    active_layer = c.layer;
    current_page = 1;
    harness::write_pattern_tileset("tiles.png", c.tw * 7 + 5, c.th * 4 + 3);
    harness::use_tileset("tiles.png");
    for (int layer = 1; layer <= 3; ++layer)
        harness::fill_layer_randomly(layer, c.rows, c.cols, 30, 2 + layer, 17 + layer);
    render_map_view();
    harness::Frame editor = harness::capture_bitmap(view_bitmap);

    const MapSize size{c.tw, c.th, c.cols, c.rows, 1};
    const LayerGrid* const grids[3] = {&layer1_cells, &layer2_cells, &layer3_cells};
    ASSERT_TRUE(save_map_set("tiles.png", size, grids, false));
    std::string layers = c.layer == 1 ? "1" : c.layer == 2 ? "1-2" : "1-3";
    std::string command = "env -u DISPLAY " TARVILO_BINARY " render --view --layers " + layers + " -o view.png";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ALLEGRO_BITMAP* ours = al_load_bitmap_flags("view.png", ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    ASSERT_NE(ours, nullptr);
    harness::Frame cli = harness::capture_bitmap(ours);
    al_destroy_bitmap(ours);

    ASSERT_EQ(cli.width, c.cols * c.tw);
    ASSERT_EQ(cli.height, c.rows * c.th);
    int worst = 0, differing = 0;
    for (int y = 0; y < cli.height; ++y)
        for (int x = 0; x < cli.width; ++x) {
            harness::Rgb a = editor.at(x, y), b = cli.at(x, y);
            int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            worst = std::max(worst, d);
            differing += d > 0;
            if (d > 1) ADD_FAILURE() << "pixel (" << x << ", " << y << "): editor " << a << ", command line " << b;
            if (d > 1) return;
        }
    RecordProperty("differing_pixels", differing);
}

INSTANTIATE_TEST_SUITE_P(Maps, CliView,
                         testing::Values(ViewCase{32, 32, 20, 12, 1}, ViewCase{32, 32, 20, 12, 3},
                                         ViewCase{20, 20, 39, 22, 2}, ViewCase{60, 45, 13, 9, 3},
                                         ViewCase{23, 37, 30, 11, 3}, ViewCase{16, 16, 40, 25, 1},
                                         ViewCase{8, 8, 90, 50, 3}, ViewCase{19, 8, 40, 50, 2}));

// The editor's frame after `tarvilo edit` on a map set of layers 1 and 2 (layer 1
// with empty cells, so "?" markers), against render --view of the same set,
// over the map's part of the view, the four coordinate readouts left out.
class EditView : public testing::TestWithParam<std::pair<int, int>> {
protected:
    harness::WorkDir dir;
};

bool under_a_readout(int x, int y) {
    return (y >= 236 && y < 262 && (x < 48 || x >= 752)) || (x >= 396 && x < 444 && (y < 24 || y >= 424));
}

TEST_P(EditView, DrawsTheMarkersAndDimsAsRenderView) {
    const auto [tw, th] = GetParam();
    const int cols = std::min(14, 800 / tw), rows = std::min(9, 450 / th);
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, atexit));
    ASSERT_TRUE(al_is_image_addon_initialized() || al_init_image_addon());
    harness::write_pattern_tileset("tiles.png", tw * 5 + 3, th * 3 + 2);
    current_page = 1;
    map_cols = cols;
    map_rows = rows;
    harness::fill_layer_randomly(1, rows, cols, 14, 3, 41);
    harness::fill_layer_randomly(2, rows, cols, 14, 2, 42);
    const MapSize size{tw, th, cols, rows, 1};
    const LayerGrid* const grids[3] = {&layer1_cells, &layer2_cells, &layer3_cells};
    ASSERT_TRUE(save_map_set("tiles.png", size, grids, false));
    clear_all_layers();

    const char* argv[] = {"tarvilo", "edit"};
    ASSERT_EQ(run_command_line(2, const_cast<char**>(argv)), start_editor_on_map_set);
    harness::Frame shown;
    harness::on_frame([&](const harness::Frame& f) { shown = f; });  // the last, with the pointer on the panel
    harness::set_script({harness::hold(500, 530, 0, 6)});
    ASSERT_EQ(run_program(ProgramStart::map_set), 0);
    ASSERT_EQ(active_layer, 2);
    ASSERT_FALSE(shown.rgba.empty());

    const std::string render = "env -u DISPLAY " TARVILO_BINARY " render --view -o view.png";
    ASSERT_EQ(std::system(render.c_str()), 0);
    ALLEGRO_BITMAP* ours = al_load_bitmap_flags("view.png", ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    ASSERT_NE(ours, nullptr);
    harness::Frame cli = harness::capture_bitmap(ours);
    al_destroy_bitmap(ours);
    ASSERT_EQ(cli.width, cols * tw);
    ASSERT_EQ(cli.height, rows * th);
    if (std::getenv("TARVILO_KEEP_TMP")) harness::write_png(shown, "editor.png");
    for (int y = 0; y < cli.height; ++y)
        for (int x = 0; x < cli.width; ++x) {
            if (under_a_readout(x, y)) continue;
            harness::Rgb a = shown.at(x, y), b = cli.at(x, y);
            int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            ASSERT_LE(d, 1) << "pixel (" << x << ", " << y << "): editor " << a << ", render --view " << b;
        }
}

INSTANTIATE_TEST_SUITE_P(TileSizes, EditView,
                         testing::Values(std::pair{8, 8}, std::pair{12, 17}, std::pair{19, 19}, std::pair{20, 20},
                                         std::pair{21, 23}, std::pair{24, 24}, std::pair{25, 31}, std::pair{32, 32},
                                         std::pair{33, 33}, std::pair{40, 27}, std::pair{47, 47}, std::pair{23, 37},
                                         std::pair{60, 60}, std::pair{64, 64}));

}  // namespace
