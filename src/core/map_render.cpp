// The map view's count and its freshness mark. tile_count keeps the count of
// the last render until the next one.
#include "core/map_render.h"

#include "core/editor_state.h"

static bool view_stale = false;

void count_tiles() {
    const LayerGrid* grid = layer_cells(active_layer);
    int count = 0;
    if (grid)
        for (int row = 0; row < map_rows; ++row)
            for (int col = 0; col < map_cols; ++col)
                if (cell_addressable(row, col) && get_cell(*grid, cell_index(current_page, row, col)) >= 0) ++count;
    tile_count = count;
}

void note_map_view_stale() { view_stale = true; }

bool map_view_stale() {
    const bool stale = view_stale;
    view_stale = false;
    return stale;
}
