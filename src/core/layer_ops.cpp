// Whole-page and whole-layer operations on the grids, and the palette scale step.
#include "core/layer_ops.h"

#include "core/editor_state.h"
#include "platform/platform.h"
#include "views/views.h"


// Sets the map area of the current page of a grid to one value, row by row.
static void fill_map_area(LayerGrid& grid, std::int32_t value) {
    for (int row = 0; row < map_rows; ++row) fill_cells(grid, cell_index(current_page, row, 0), map_row_cells(row), value);
}

void fill_layer1_page() {
    fill_map_area(layer1_cells, selected_tile);
    render_map_view();
}

void clear_layer_page() {
    if (LayerGrid* grid = layer_cells(active_layer)) fill_map_area(*grid, -1);
}

void clear_all_layers() {
    for (LayerGrid* grid : {&layer1_cells, &layer2_cells, &layer3_cells}) fill_cells(*grid, 0, grid_cells, -1);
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
