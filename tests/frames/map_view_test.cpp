// The map view as the editor shows it: probes of view_bitmap for the empty
// map's boxes, dimming of lower layers, the black-out beyond small maps, a
// negative scroll offset, and tile-sets that cannot map every tile number.
#include "views/map_view.h"
#include "core/editor_state.h"
#include "core/layer_ops.h"
#include "editor/startup.h"
#include "editor_loop.h"
#include "harness.h"
#include "text_probe.h"
#include "views/views.h"

#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using harness::Rgb;

namespace {

const Rgb black{0, 0, 0};
const Rgb box{22, 55, 55};
const Rgb glyph{38, 68, 68};
const Rgb placeholder{58, 88, 88};  // the one-tile tile-set left by the menu

// One dim: each channel keeps 205/255 of its value (rounding left to the GPU).
Rgb dimmed(Rgb c) {
    auto d = [](int v) { return (v * 205 + 127) / 255; };
    return {d(c.r), d(c.g), d(c.b)};
}

bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1; }

void set_cell(int layer, int row, int col, int value) {
    set_cell(*layer_cells(layer), cell_index(current_page, row, col), value);
}

// Runs the editor on the default 15 x 10 map of 60-pixel tiles; `before_entry`
// changes the state right before the editor renders its view on entry, and
// the view is captured at the first editor frame (after `at_first_frame`).
class MapViewFrame : public testing::Test {
protected:
    harness::Frame run(
        std::function<void()> before_entry, std::function<void()> at_first_frame = [] {}, int idle_polls = 2) {
        std::optional<harness::Frame> view;
        harness::at_poll(3, before_entry);
        harness::at_poll(4, [&] {
            at_first_frame();
            view = harness::capture_bitmap(view_bitmap);
        });
        std::vector<harness::Input> script = harness::leave_menu();
        script.push_back(harness::hold(790, 300, 0, idle_polls));
        harness::set_script(script);
        EXPECT_EQ(run_program(), 0);
        if (view && std::getenv("TARVILO_KEEP_TMP")) harness::write_png(*view, dir.path() / "view.png");
        return view.value_or(harness::Frame{});
    }

    harness::WorkDir dir;
};

TEST_F(MapViewFrame, EmptyMapShowsABoxWithAQuestionMarkInEveryCell) {
    int count = -1;
    harness::Frame view = run([] {}, [&] { count = tile_count; });
    ASSERT_EQ(view.width, 800);
    EXPECT_EQ(count, 0);
    // every cell of the view, the partly shown last column (13) and row (7) too
    for (int row = 0; row <= 7; ++row)
        for (int col = 0; col <= 13; ++col) {
            int x0 = col * 60, y0 = row * 60;
            EXPECT_EQ(view.at(x0 + 5, y0 + 50), box) << row << "," << col;
            EXPECT_EQ(view.at(x0, y0 + 30), black) << "outline left of " << row << "," << col;
            EXPECT_EQ(view.at(x0 + 10, y0 + 1), black) << "outline above " << row << "," << col;
            if (col == 13) continue;  // its "?" lies beyond the view's right edge
            EXPECT_TRUE(harness::text_shown(view, 20, x0 + 30, y0 + 18, ALLEGRO_ALIGN_CENTRE, "?", glyph))
                << row << "," << col;
        }
}

TEST_F(MapViewFrame, WithLayer3ActiveLayer1IsDimmedTwiceAndOnlyLayer3Counts) {
    int count = -1;
    harness::Frame view = run(
        [] {
            active_layer = 3;
            set_cell(1, 0, 0, 0);
            set_cell(1, 0, 1, 0);
            set_cell(2, 0, 2, 0);
            set_cell(3, 2, 2, 0);
            set_cell(3, 4, 4, 0);
        },
        [&] { count = tile_count; });
    EXPECT_EQ(count, 2);
    Rgb twice = dimmed(dimmed(box));
    EXPECT_TRUE(near(view.at(5, 170), twice)) << view.at(5, 170) << " vs " << twice;     // cell (2, 0)
    EXPECT_TRUE(near(view.at(30, 30), dimmed(dimmed(placeholder)))) << view.at(30, 30);  // layer-1 tile
    EXPECT_TRUE(near(view.at(150, 30), dimmed(placeholder))) << view.at(150, 30);        // layer-2 tile
    EXPECT_EQ(view.at(150, 150), placeholder);                                           // layer-3 tile
    EXPECT_EQ(view.at(60, 30), black);                                                   // outline
}

TEST_F(MapViewFrame, Layer2OverAFilledLayer1CellShowsItDimmedOnceAndHidesLayer3) {
    harness::Frame view = run([] {
        active_layer = 2;
        set_cell(1, 1, 1, 0);
        set_cell(3, 1, 1, 0);
    });
    EXPECT_TRUE(near(view.at(90, 100), dimmed(placeholder))) << view.at(90, 100);
    EXPECT_EQ(view.at(60, 100), black);  // its outline
    EXPECT_EQ(view.at(90, 61), black);
    EXPECT_TRUE(near(view.at(150, 100), dimmed(box))) << view.at(150, 100);  // the empty cell beside it
}

TEST_F(MapViewFrame, MapSmallerThanTheViewIsBlackBeyondItsEdges) {
    harness::Frame view = run([] {
        map_cols = 5;
        map_rows = 3;
        set_cell(1, 1, 7, 0);  // painted beyond the map: hidden
        set_cell(1, 5, 2, 0);
    });
    EXPECT_EQ(view.at(245, 170), box);  // cell (2, 4), the map's last
    for (int y = 0; y < 450; y += 3)
        for (int x = 0; x < 800; x += 3)
            if (x >= 300 || y >= 180) {
                ASSERT_EQ(view.at(x, y), black) << x << "," << y;
            }
    EXPECT_EQ(view.at(300, 150), black);
    EXPECT_EQ(view.at(299, 150), box);  // the box reaches the map's edge
    EXPECT_EQ(view.at(270, 180), black);
}

TEST_F(MapViewFrame, WideMapIsNotBlackedOutAndShowsCellsPaintedBeyondIt) {
    harness::Frame view = run([] {
        map_cols = 20;
        map_rows = 3;
        set_cell(1, 5, 2, 0);  // painted before the map was made smaller
    });
    EXPECT_EQ(view.at(150, 330), placeholder);  // cell (5, 2) below the map
    EXPECT_EQ(view.at(30, 330), black);         // empty cell outside the map: no box
    EXPECT_EQ(view.at(5, 170), box);            // row 2 is inside
    EXPECT_EQ(view.at(785, 170), box);          // no black-out on the right
}

TEST_F(MapViewFrame, NegativeScrollStartsTheFirstTileAreaAtX7) {
    harness::Frame view = run([] {},
                              [] {
                                  view_scroll_x = -6;
                                  render_map_view();
                              });
    for (int x = 0; x <= 6; ++x) EXPECT_EQ(view.at(x, 40), black) << x;
    EXPECT_EQ(view.at(7, 40), box);
    EXPECT_EQ(view.at(66, 40), black);  // the next outline moved by 6 too
    EXPECT_EQ(view.at(67, 40), box);
}

// The memory a render keeps for the next one is kept while the view is
// rendered, goes back once the editor has not rendered it for a second, and the
// render after that, in memory made afresh, shows the same picture.
TEST_F(MapViewFrame, KeptMemoryGoesBackOnceTheViewRestsAndComesBackWithTheSamePicture) {
    std::size_t rendering = 0, resting_briefly = 0, rested = 0, rendered_again = 0;
    harness::Frame again;
    harness::at_poll(6, [] { harness::advance_clock(0.6); });
    harness::at_poll(9, [&] {
        resting_briefly = map_view_memory_bytes();
        harness::advance_clock(0.6);
    });
    harness::at_poll(12, [&] {
        rested = map_view_memory_bytes();
        render_map_view();
        rendered_again = map_view_memory_bytes();
        again = harness::capture_bitmap(view_bitmap);
    });
    harness::Frame view = run([] { set_cell(1, 2, 3, 0); },  // a tile beside the boxes
                              [&] { rendering = map_view_memory_bytes(); }, 12);
    ASSERT_GE(harness::polls(), 12);
    EXPECT_GE(rendering, 800u * 600 * 4);
    EXPECT_EQ(resting_briefly, rendering) << "kept after 0.6 s";
    EXPECT_EQ(rested, 0u) << "kept after 1.2 s";
    EXPECT_EQ(rendered_again, rendering);
    ASSERT_EQ(again.width, view.width);
    EXPECT_TRUE(again.rgba == view.rgba) << "the picture rendered in fresh memory differs";
    EXPECT_EQ(view.at(3 * 60 + 30, 2 * 60 + 30), placeholder);
}

// Tile-sets set directly, without the editor's frame.
class MapViewTileset : public testing::Test {
protected:
    void SetUp() override {
        init_resources();
        clear_all_layers();
    }
    void TearDown() override { teardown(); }

    // A red image of w x h pixels as the tile-set.
    void use_red_image(int w, int h) {
        tileset_bitmap = al_create_bitmap(w, h);
        al_set_target_bitmap(tileset_bitmap);
        al_clear_to_color(al_map_rgb(200, 0, 0));
        al_set_target_backbuffer(display);
        tileset_cols = w / tile_width;
        tileset_rows = h / tile_height;
    }

    harness::WorkDir dir;
};

const Rgb red{200, 0, 0};

TEST_F(MapViewTileset, TileNumbersBeyondTheImageDrawOnlyWhatLiesInsideIt) {
    use_red_image(90, 90);  // one whole 60-pixel tile, and half a tile right of and below it
    set_cell(1, 0, 0, 0);
    set_cell(1, 0, 1, 1);  // row 1 of the image: only its upper 30 pixels exist
    set_cell(1, 0, 2, 7);  // far beyond the image
    render_map_view();
    harness::Frame view = harness::capture_bitmap(view_bitmap);
    EXPECT_EQ(view.at(59, 59), red);  // tile 0: the whole 59 x 59 tile area
    EXPECT_EQ(view.at(2, 2), red);
    EXPECT_EQ(view.at(60, 30), black);
    EXPECT_EQ(view.at(90, 20), red);  // tile 1: image rows 60..89, the upper 30 rows of its area
    EXPECT_EQ(view.at(119, 30), red);
    EXPECT_EQ(view.at(90, 31), black);
    EXPECT_EQ(view.at(90, 58), black);
    EXPECT_EQ(view.at(150, 30), black);
    EXPECT_EQ(tile_count, 3);
}

TEST_F(MapViewTileset, ImageNarrowerThanATileDrawsNoTileButKeepsBoxesOutlinesAndCount) {
    use_red_image(50, 300);
    ASSERT_EQ(tileset_cols, 0);
    set_cell(1, 0, 0, 0);
    set_cell(1, 1, 1, 12);
    render_map_view();
    harness::Frame view = harness::capture_bitmap(view_bitmap);
    EXPECT_EQ(tile_count, 2);
    EXPECT_EQ(view.at(30, 30), black);
    EXPECT_EQ(view.at(90, 90), black);
    EXPECT_EQ(view.at(150, 50), box);
    EXPECT_EQ(view.at(120, 40), black);  // outline
    EXPECT_EQ(view.at(5, 110), box);
}

}  // namespace
