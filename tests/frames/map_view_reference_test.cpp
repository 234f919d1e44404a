// The batched map view renderer against the plain cell-by-cell reference:
// both render the same state and every pixel of view_bitmap must agree, over
// a table of tile sizes, scroll offsets, layers, map sizes and tile-sets.
#include "core/editor_state.h"
#include "core/frame_rules.h"
#include "core/layer_ops.h"
#include "editor/startup.h"
#include "harness.h"
#include "map_view_fixture.h"
#include "reference_map_view.h"
#include "views/map_view.h"
#include "views/views.h"

#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

struct Case {
    int tw, th;
    int cols, rows;  // map size
    int scroll_x, scroll_y;
    int layer;
    int image_w, image_h;        // tile-set image size in pixels
    int paint_cols, paint_rows;  // painted area of the page, may reach beyond the map
    int max_tile;                // tile numbers painted: 0..max_tile (some beyond the tile-set)
};

std::string describe(const Case& c) {
    std::ostringstream out;
    out << "tiles " << c.tw << "x" << c.th << ", map " << c.cols << "x" << c.rows << ", scroll (" << c.scroll_x << ", "
        << c.scroll_y << "), layer " << c.layer << ", image " << c.image_w << "x" << c.image_h << ", painted "
        << c.paint_cols << "x" << c.paint_rows << ", tiles 0.." << c.max_tile;
    return out.str();
}

class MapViewReference : public testing::Test {
protected:
    void SetUp() override {
        init_resources();
        clear_all_layers();
    }
    void TearDown() override {
        map_view_compose_in_memory = true;
        teardown();
    }

    // Renders c with both renderers; returns the number of differing pixels.
    int differences(const Case& c, unsigned seed) {
        set_up(c, seed);
        return differences_now();
    }

    void set_up(const Case& c, unsigned seed) {
        tile_width = c.tw;
        tile_height = c.th;
        map_cols = c.cols;
        map_rows = c.rows;
        view_scroll_x = c.scroll_x;
        view_scroll_y = c.scroll_y;
        active_layer = c.layer;
        harness::write_pattern_tileset("tiles.png", c.image_w, c.image_h);
        harness::use_tileset("tiles.png");
        for (int layer = 1; layer <= 3; ++layer) {
            harness::fill_whole_page(layer, -1);
            harness::fill_layer_randomly(layer, c.paint_rows, c.paint_cols, c.max_tile, 2 + layer, seed + layer);
        }
    }

    int differences_now() {
        render_map_view();
        draw_calls = map_view_draw_calls;
        harness::Frame fast = harness::capture_bitmap(view_bitmap);
        render_reference_map_view();
        harness::Frame plain = harness::capture_bitmap(view_bitmap);
        int count = 0;
        for (std::size_t i = 0; i < fast.rgba.size(); ++i) count += fast.rgba[i] != plain.rgba[i];
        if (count && std::getenv("TARVILO_KEEP_TMP")) {
            harness::write_png(fast, dir.path() / "fast.png");
            harness::write_png(plain, dir.path() / "plain.png");
        }
        return count;
    }

    harness::WorkDir dir;
    int draw_calls = 0;  // of the last render_map_view
};

// Image sizes: whole tiles, ragged edges (partial tiles at the right and
// bottom), and narrower than one tile (no tile can be mapped).
const Case cases[] = {
    // 20-pixel tiles, large map, every layer, scroll offsets -9, 0 and odd
    {20, 20, 100, 60, 0, 0, 1, 200, 120, 100, 60, 70},
    {20, 20, 100, 60, -9, -9, 2, 200, 120, 100, 60, 70},
    {20, 20, 100, 60, 33, 17, 3, 207, 133, 100, 60, 80},
    {20, 20, 100, 60, 1, 451, 3, 200, 120, 100, 60, 70},
    // 37-pixel tiles: the window's last row and column only partly visible
    {37, 37, 40, 30, 0, 0, 1, 370, 222, 40, 30, 70},
    {37, 37, 40, 30, -9, 0, 2, 370, 222, 40, 30, 70},
    {37, 37, 40, 30, 111, -9, 3, 380, 230, 40, 30, 70},
    {37, 37, 40, 30, 35, 73, 3, 370, 222, 40, 30, 70},
    // 60-pixel tiles, the default 15 x 10 map and neighbours painted beyond it
    {60, 60, 15, 10, 0, 0, 1, 300, 180, 20, 14, 20},
    {60, 60, 15, 10, 105, 159, 2, 300, 180, 20, 14, 20},
    {60, 60, 15, 10, -9, -7, 3, 300, 180, 20, 14, 20},
    // maps smaller than the view (black-out) with cells painted beyond them
    {60, 60, 5, 3, 0, 0, 1, 300, 180, 16, 10, 14},
    {60, 60, 5, 3, -9, -9, 3, 300, 180, 16, 10, 14},
    {20, 20, 7, 4, 0, 0, 2, 200, 120, 45, 30, 70},
    {37, 37, 21, 12, 3, 5, 3, 370, 222, 30, 20, 70},
    // as wide as the view but not as tall: no black-out
    {60, 60, 20, 3, 0, 0, 3, 300, 180, 20, 12, 14},
    // non-square tiles
    {20, 37, 80, 30, 13, 9, 3, 200, 222, 80, 30, 70},
    {60, 23, 30, 40, 59, 45, 2, 300, 161, 30, 40, 40},
    // tile numbers far beyond the tile-set
    {20, 20, 100, 60, 5, 5, 3, 60, 40, 100, 60, 100000},
    // tile-set narrower than one tile
    {60, 60, 15, 10, 0, 0, 3, 50, 300, 15, 10, 5},
    // the grid's last row and column in the window's extra row and column
    {20, 20, 1000, 200, 19209, 3559, 3, 200, 120, 1000, 200, 70},
    {60, 60, 1000, 200, 59209, 11559, 2, 300, 180, 1000, 200, 20},
    // a tall map: rows from 200 on, and columns beyond its 200 with no slot
    {20, 20, 200, 1000, 3209, 19559, 3, 200, 120, 200, 1000, 70},
    {20, 20, 200, 1000, 3209, 3990, 2, 200, 120, 200, 1000, 70},
    // tiles under 20 pixels: the pixel "?"
    {13, 13, 100, 60, 4, 4, 3, 130, 130, 100, 60, 90},
    {8, 11, 150, 60, 0, 0, 2, 80, 88, 150, 60, 90},
    {16, 16, 70, 40, -9, 7, 1, 128, 64, 70, 40, 40},
    {8, 8, 130, 80, 3, -9, 1, 128, 64, 130, 80, 140},
    {19, 8, 60, 80, 11, 5, 3, 190, 64, 60, 80, 60},
    {8, 8, 40, 20, 0, 0, 2, 64, 32, 50, 30, 40},
};

// Where the "?" fits in a cell the view is composed in memory and put on the
// display by one upload; the other cases draw their passes.
TEST_F(MapViewReference, SamePixelsAsTheCellByCellOrder) {
    unsigned seed = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(differences(c, seed++), 0) << describe(c);
        if (c.tw >= 20 && c.th >= 20) {
            EXPECT_EQ(draw_calls, 1) << describe(c);
        }
    }
}

TEST_F(MapViewReference, SamePixelsWithEveryPassDrawn) {
    map_view_compose_in_memory = false;
    unsigned seed = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(differences(c, seed++), 0) << describe(c);
        EXPECT_GT(draw_calls, 1) << describe(c);
    }
}

// The tile-set changes without the view being told: in place (as the mask
// conversion does) and replaced by another image of the same size.
TEST_F(MapViewReference, SamePixelsAfterTheTilesetChanges) {
    for (int i : {2, 6, 10}) {
        set_up(cases[i], 7);
        ASSERT_EQ(differences_now(), 0) << describe(cases[i]);
        al_set_target_bitmap(tileset_bitmap);
        al_draw_filled_rectangle(0, 0, 3 * tile_width, 2 * tile_height, al_map_rgb(200, 10, 90));
        al_set_target_backbuffer(display);
        EXPECT_EQ(differences_now(), 0) << "painted over, " << describe(cases[i]);
        al_convert_mask_to_alpha(tileset_bitmap, al_map_rgb(200, 10, 90));
        EXPECT_EQ(differences_now(), 0) << "masked, " << describe(cases[i]);
        harness::write_pattern_tileset("other.png", cases[i].image_h, cases[i].image_w);
        ALLEGRO_BITMAP* turned = al_load_bitmap("other.png");
        ASSERT_NE(turned, nullptr);
        ALLEGRO_BITMAP* same_size = al_create_bitmap(cases[i].image_w, cases[i].image_h);
        al_set_target_bitmap(same_size);
        al_draw_rotated_bitmap(turned, 0, 0, 0, cases[i].image_w, ALLEGRO_PI / 2 * 3, 0);
        al_set_target_backbuffer(display);
        al_destroy_bitmap(turned);
        al_destroy_bitmap(tileset_bitmap);
        tileset_bitmap = same_size;
        EXPECT_EQ(differences_now(), 0) << "replaced, " << describe(cases[i]);
    }
}

// Half-transparent tile pixels blend with what lies under them: those views are drawn.
TEST_F(MapViewReference, SamePixelsForHalfTransparentTiles) {
    for (int i : {2, 7, 10}) {
        set_up(cases[i], 11);
        al_set_target_bitmap(tileset_bitmap);
        al_draw_filled_rectangle(0, 0, 4 * tile_width, 3 * tile_height, al_map_rgba(30, 60, 0, 128));
        al_set_target_backbuffer(display);
        EXPECT_EQ(differences_now(), 0) << describe(cases[i]);
        EXPECT_GT(draw_calls, 1) << describe(cases[i]);
    }
}

// All three layers empty: every cell of the map carries the marker.
TEST_F(MapViewReference, SamePixelsForEmptyMaps) {
    for (Case c : cases) {
        c.max_tile = 0;
        c.paint_cols = c.paint_rows = 0;
        EXPECT_EQ(differences(c, 0), 0) << describe(c);
    }
}

// 16- and 8-pixel maps larger than the view, stepped by the main loop's arrow
// keys' 5 pixels to the right edge, the bottom, back to the left and to the top:
// at each edge and on the way the view's own bitmap equals the reference, and
// the way back ends where it began.
TEST_F(MapViewReference, SmallTilesScrolledToEveryEdgeAndBack) {
    for (Case c :
         {Case{16, 16, 70, 40, 0, 0, 3, 128, 64, 70, 40, 40}, Case{8, 8, 130, 80, 0, 0, 2, 128, 64, 130, 80, 140},
          Case{8, 8, 130, 80, 0, 0, 1, 64, 32, 60, 30, 40}}) {
        set_up(c, 5);
        const int width = c.cols * c.tw, height = c.rows * c.th;
        int right = 800, bottom = 600, steps = 0;
        auto check = [&](const char* where) {
            view_scroll_x = right - 800;
            view_scroll_y = bottom - 600;
            EXPECT_EQ(differences_now(), 0)
                << where << " at (" << view_scroll_x << ", " << view_scroll_y << "), " << describe(c);
        };
        for (; may_scroll_view_right(right, width); ++steps) {
            right += 5;
            if (steps % 37 == 0) check("on the way right");
        }
        EXPECT_GE(right, width + 5);
        check("right edge");
        for (; may_scroll_view_down(bottom, height); ++steps) {
            bottom += 5;
            if (steps % 37 == 0) check("on the way down");
        }
        EXPECT_GE(bottom, height + 155);
        check("bottom right");
        for (; may_scroll_view_left(right, width); ++steps) {
            right -= 5;
            if (steps % 37 == 0) check("on the way left");
        }
        EXPECT_LE(right, 800) << describe(c);
        check("bottom left");
        for (; may_scroll_view_up(bottom, height, c.th); ++steps) {
            bottom -= 5;
            if (steps % 37 == 0) check("on the way up");
        }
        EXPECT_LE(bottom, 600) << describe(c);
        check("back at the top left");
    }
}

TEST_F(MapViewReference, SamePixelsOnAnotherPage) {
    current_page = 57;
    unsigned seed = 100;
    for (int i : {0, 2, 6, 10}) EXPECT_EQ(differences(cases[i], seed++), 0) << describe(cases[i]);
}

}  // namespace
