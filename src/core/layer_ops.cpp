// Whole-page and whole-layer operations on the grids, and the palette scale step.
#include "core/layer_ops.h"

#include "core/editor_state.h"
#include "core/map_history.h"
#include "core/map_render.h"
#include "platform/platform.h"

// Sets the map area of the current page of a layer to one value, row by row,
// through the history (which records it when a step is open).
static void fill_map_area(int layer, std::int32_t value) {
    for (int row = 0; row < map_rows; ++row)
        fill_map_cells(layer, cell_index(current_page, row, 0), map_row_cells(row), value);
}

void fill_layer1_page() {
    fill_map_area(1, selected_tile);
    count_tiles();
    note_map_view_stale();
}

void clear_layer_page() {
    if (layer_cells(active_layer)) fill_map_area(active_layer, -1);
}

void clear_all_layers() {
    for (int layer = 1; layer <= 3; ++layer) fill_map_cells(layer, 0, grid_cells, -1);
    current_page = 1;
    page_count = 1;
    active_layer = 1;
}

// Steps 1.0 -> 0.75 -> 0.5 -> 2.0 -> 1.5 -> 1.0 in 32-bit floats.
void cycle_palette_scale() {
    float x = palette_scale;
    if (x <= 1.0f) x = x - 0.25f;
    if (x > 1.0f) x = x - 0.5f;
    if (x < 0.5f) x = 2.0f;
    palette_scale = x;
    palette_scroll_x = 0;
    palette_scroll_y = 0;
    pause_seconds(0.2);
}

int highest_layer_with_tile(int page) {
    for (int layer = 3; layer > 1; --layer) {
        const LayerGrid& grid = *layer_cells(layer);
        for (int row = 0; row < map_rows; ++row) {
            const int first = cell_index(page, row, 0);
            for (int column = 0; column < map_row_cells(row); ++column)
                if (get_cell(grid, first + column) >= 0) return layer;
        }
    }
    return 1;
}
