// Time of one tile palette update (index table, tiles, picking, frame) for
// tile-sets of growing size, 20-pixel tiles at scale 1. Needs an X display.
#include "core/editor_state.h"
#include "core/still_frames.h"
#include "views/views.h"

#include <allegro5/allegro_primitives.h>
#include <benchmark/benchmark.h>

#include <cstdio>

static bool open_display() {
    if (display) return true;
    if (!al_init() || !al_init_primitives_addon()) return false;
    display = al_create_display(800, 600);
    if (!display) return false;
    palette_bitmap = al_create_bitmap(400, 130);
    map_document.tileset_name = "bench.png";
    return palette_bitmap != nullptr;
}

// A tile-set of n x n tiles of 20 pixels; range(1) 1 scrolls to its far corner.
static void BM_UpdateTilePalette(benchmark::State& state) {
    if (!open_display()) {
        state.SkipWithError("no display");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    tile_width = tile_height = 20;
    tileset_cols = tileset_rows = n;
    tileset_bitmap = al_create_bitmap(20 * n, 20 * n);
    al_set_target_bitmap(tileset_bitmap);
    al_clear_to_color(al_map_rgb(90, 120, 60));
    al_set_target_backbuffer(display);
    palette_scroll_x = state.range(1) ? 20 * n - 395 : 0;
    palette_scroll_y = state.range(1) ? 20 * n - 125 : 0;
    mouse_x = 200, mouse_y = 520, mouse_buttons = 1;
    int counter = 150, phase = 0;
    for (auto _ : state) {
        // the palette is drawn again only when what it shows may have changed: say so every time
        forget_shown_frame();
        // one palette update as the editor's frame makes it: the pick, then the drawing
        fill_palette_index();
        const PalettePick pick = read_tile_palette();
        if (pick.kind != PalettePick::none) selected_tile = pick.tile;
        const Blink blink = next_blink({counter, phase});
        counter = blink.counter;
        phase = blink.phase;
        draw_tile_palette(blink);
        // reading a pixel back waits until the drawing is done
        benchmark::DoNotOptimize(al_get_pixel(palette_bitmap, 0, 0));
    }
    al_destroy_bitmap(tileset_bitmap);
    tileset_bitmap = nullptr;
}
BENCHMARK(BM_UpdateTilePalette)->Args({8, 0})->Args({50, 0})->Args({64, 0})->Args({64, 1})->Args({200, 1});

BENCHMARK_MAIN();
