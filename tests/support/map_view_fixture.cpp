// Helpers for map view tests and benchmarks: tile-sets, grid contents.
#include "map_view_fixture.h"

#include "core/editor_state.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace harness {

// The editor's global state is set directly here, without going through its user interface.
// use_tileset derives the tile-set's columns and rows from the current tile_width and tile_height,
// so those must be set, and not zero, beforehand. Both fill functions write to whichever page
// current_page names at the time of the call.
void use_tileset(const std::string& name) {
    ALLEGRO_BITMAP* bitmap = al_load_bitmap(name.c_str());
    if (!bitmap) throw std::runtime_error("cannot load " + name);
    al_convert_mask_to_alpha(bitmap, al_map_rgb(255, 0, 255));
    // The old image goes only after the new one has loaded, so a failed load leaves the previous
    // tile-set in use.
    if (tileset_bitmap) al_destroy_bitmap(tileset_bitmap);
    tileset_bitmap = bitmap;
    tileset_cols = al_get_bitmap_width(bitmap) / tile_width;
    tileset_rows = al_get_bitmap_height(bitmap) / tile_height;
}

// The raw generator output is reduced with %, since mt19937 gives the same sequence everywhere
// while the standard distributions may differ between libraries.
void fill_layer_randomly(int layer, int rows, int cols, int max_tile, int empty_one_in, unsigned seed) {
    std::mt19937 random(seed);
    LayerGrid& grid = *layer_cells(layer);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            if (!cell_addressable(row, col)) continue;
            // Zero or less means no empty cells, and then no random number is drawn for this test.
            bool empty = empty_one_in > 0 && random() % empty_one_in == 0;
            // An empty cell is -1. With max_tile 5 the others get 0 to 5; max_tile must not be
            // negative.
            set_cell(grid, cell_index(current_page, row, col),
                     empty ? -1 : static_cast<std::int32_t>(random() % (max_tile + 1)));
        }
}

void fill_whole_page(int layer, std::int32_t value) {
    fill_cells(*layer_cells(layer), current_page * page_cells, page_cells, value);
}

}  // namespace harness

namespace harness {

void write_pattern_tileset(const std::string& name, int w, int h) {
    int flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(w, h);
    al_set_new_bitmap_flags(flags);
    if (!bitmap) throw std::runtime_error("cannot create " + name);
    ALLEGRO_BITMAP* target = al_get_target_bitmap();
    al_set_target_bitmap(bitmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Mask pixels come in blocks 3 wide and 5 high, every seventh block along a row: x 0
            // to 2, then 21 to 23 in the top rows.
            bool mask = (x / 3 + y / 5) % 7 == 0;
            al_put_pixel(
                x, y,
                mask ? al_map_rgb(255, 0, 255) : al_map_rgb((x * 5) % 250, (y * 7) % 250, 40 + (x + 3 * y) % 200));
        }
    if (target) al_set_target_bitmap(target);
    // The result is kept so that the bitmap is freed before a failure is thrown.
    bool saved = al_save_bitmap(name.c_str(), bitmap);
    al_destroy_bitmap(bitmap);
    if (!saved) throw std::runtime_error("cannot write " + name);
}

}  // namespace harness
