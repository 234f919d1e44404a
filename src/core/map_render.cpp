// Rendering the map view: the picture is the view's, the count the editor's.
// tile_count keeps the count of the last render until the next one.
#include "core/map_render.h"

#include "core/editor_state.h"
#include "views/views.h"

void count_tiles() {
    const LayerGrid* grid = layer_cells(active_layer);
    int count = 0;
    if (grid)
        for (int row = 0; row < map_rows; ++row)
            for (int col = 0; col < map_cols; ++col)
                if (cell_addressable(row, col) && get_cell(*grid, cell_index(current_page, row, col)) >= 0) ++count;
    tile_count = count;
}

void render_map_view() {
    draw_map_view();
    count_tiles();
}
