// Time of one render_map_view, with the GPU work finished (glFinish) so the
// figure includes the rasterisation, the Allegro drawing calls it makes (the
// upload of a view composed in memory counts as one) and the bitmaps it reads
// back (the part of the tile-set its tiles come from).
// The first render after the view rested (its kept memory made afresh), the
// same renderer with every pass drawn on the display (no composing in
// memory) and the plain cell-by-cell renderer of the tests are timed
// alongside, in the same run, for scale.
// Run under an X display, for example:
//   DISPLAY=:NN build/bench/render_map_view_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// Arguments: tile size, and 1 for an empty layer 1 (every cell with its "?" box).
// With LP_NUM_THREADS=0 (llvmpipe rasterising in the calling thread) the CPU
// column shows the whole drawing work of one render.
#include "core/editor_state.h"
#include "core/layer_ops.h"
#include "core/tileset_image.h"
#include "core/view_geometry.h"
#include "editor/startup.h"
#include "harness.h"
#include "map_view_fixture.h"
#include "reference_map_view.h"
#include "views/map_view.h"
#include "views/views.h"

#include <allegro5/allegro_opengl.h>
#include <benchmark/benchmark.h>

namespace {

// A 100 x 60 map (larger than the view at every tile size) with every cell of the
// three layers filled from a 10 x 6 tile-set with transparent pixels; layer 3 active.
// state.range(1) 1 leaves layer 1 empty instead, so every cell carries the "?" box.
void set_up(int tile_size, bool empty_layer1) {
    static harness::WorkDir dir;
    static bool started = false;
    if (!started) {
        init_resources();
        clear_all_layers();
        started = true;
    }
    tile_width = tile_height = tile_size;
    map_cols = 100;
    map_rows = 60;
    view_scroll_x = 7;
    view_scroll_y = 3;
    harness::write_pattern_tileset("tiles.png", 10 * tile_size, 6 * tile_size);
    harness::use_tileset("tiles.png");
    for (int layer = 1; layer <= 3; ++layer) {
        harness::fill_whole_page(layer, -1);
        harness::fill_layer_randomly(layer, map_rows, map_cols, 59, 0, 7u + layer);
    }
    if (empty_layer1) harness::fill_whole_page(1, -1);
    active_layer = 3;
}

void time_renders(benchmark::State& state, bool in_memory) {
    set_up(static_cast<int>(state.range(0)), state.range(1) != 0);
    map_view_compose_in_memory = in_memory;
    render_map_view();
    glFinish();
    for (auto _ : state) {
        render_map_view();
        glFinish();
    }
    map_view_compose_in_memory = true;
    state.counters["draw_calls"] = map_view_draw_calls;
    state.counters["read_backs"] = map_view_read_backs;
    state.counters["tile_count"] = tile_count;
}

void BM_render_map_view(benchmark::State& state) { time_renders(state, true); }

// The map view as a frame shows it (rendered, then put on the back buffer),
// without and with the preview of a 4 x 4 block under the pointer.
void time_shown_view(benchmark::State& state, bool preview) {
    set_up(static_cast<int>(state.range(0)), false);
    Brush block{4, 4, {}};
    for (int i = 0; i < 16; ++i) block.cells.push_back(i);
    set_brush(block);
    mouse_x = 200;
    mouse_y = 200;
    mouse_buttons = 0;
    for (auto _ : state) {
        render_map_view();
        al_draw_bitmap(view_bitmap, 0, 0, 0);
        if (preview) draw_brush_preview();
        glFinish();
    }
    reset_brush();
}

void BM_view_shown(benchmark::State& state) { time_shown_view(state, false); }
void BM_view_shown_with_preview(benchmark::State& state) { time_shown_view(state, true); }

void BM_drawn_passes(benchmark::State& state) { time_renders(state, false); }

// The first render after the editor let the view rest: the memory it keeps
// between renders is made afresh, page faults and all.
void BM_render_after_rest(benchmark::State& state) {
    set_up(static_cast<int>(state.range(0)), state.range(1) != 0);
    render_map_view();
    glFinish();
    for (auto _ : state) {
        release_map_view_memory();
        render_map_view();
        glFinish();
    }
}

void BM_plain_cell_by_cell(benchmark::State& state) {
    set_up(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        render_reference_map_view();
        glFinish();
    }
}

// The largest map, all three layers of 200 x 1000 cells filled with tiles 0 to
// last_tile of the tile-set chosen, rendered at zoom step `step`, scrolled to its middle.
void time_largest_map(benchmark::State& state, int last_tile, int step) {
    map_cols = 1000;
    map_rows = 200;
    for (int layer = 1; layer <= 3; ++layer) {
        harness::fill_whole_page(layer, -1);
        harness::fill_layer_randomly(layer, map_rows, map_cols, last_tile, 0, 7u + layer);
    }
    view_step = step;
    const ScreenGeometry g = map_view_geometry();
    view_scroll_x = std::max(0, drawn_map_width(g, map_cols) / 2 - 400);
    view_scroll_y = std::max(0, drawn_map_height(g, map_rows) / 2 - 225);
    render_map_view();
    glFinish();
    for (auto _ : state) {
        render_map_view();
        glFinish();
    }
    view_step = view_step_1to1;
    view_scroll_x = 7;
    view_scroll_y = 3;
    state.counters["draw_calls"] = map_view_draw_calls;
}

// 20-pixel tiles, at zoom step state.range(0) (0: 1/8, 3: 1:1, 6: 4x).
void BM_render_zoomed_largest_map(benchmark::State& state) {
    set_up(20, false);
    time_largest_map(state, 59, static_cast<int>(state.range(0)));
}

// The same at 1/8 with real art chosen: the peer editor's desert tile-set
// (every pixel opaque) or its isometric grass and water (many pixels half
// transparent), cut into 32-pixel tiles. Skipped where the peer's examples
// are not installed.
void BM_render_zoomed_real_art(benchmark::State& state) {
    static const char* const images[] = {"/usr/share/doc/tiled/examples/tmw_desert_spacing.png",
                                         "/usr/share/doc/tiled/examples/isometric_grass_and_water.png"};
    set_up(20, false);
    tile_width = tile_height = 32;
    ALLEGRO_BITMAP* image = load_tileset_image(images[state.range(0)]);
    if (!image) {
        state.SkipWithError("the peer editor's examples are not installed");
        return;
    }
    if (tileset_bitmap) al_destroy_bitmap(tileset_bitmap);
    tileset_bitmap = image;
    tileset_cols = al_get_bitmap_width(image) / tile_width;
    tileset_rows = al_get_bitmap_height(image) / tile_height;
    time_largest_map(state, tileset_cols * tileset_rows - 1, 0);
}

}  // namespace

BENCHMARK(BM_render_zoomed_real_art)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_render_zoomed_largest_map)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_render_map_view)->ArgsProduct({{8, 20, 60}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_view_shown)->Arg(8)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_view_shown_with_preview)->Arg(8)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_render_after_rest)->Args({60, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_drawn_passes)->ArgsProduct({{20, 60}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plain_cell_by_cell)->ArgsProduct({{20, 60}, {0, 1}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
