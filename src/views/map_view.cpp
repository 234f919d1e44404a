// The map view: the current page's cells drawn into view_bitmap.
#include "core/editor_state.h"
#include "views/views.h"

// Not drawn yet: the view stays black; tile_count is counted all the same.
void render_map_view() {
    al_set_target_bitmap(view_bitmap);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_set_target_backbuffer(display);
    const std::int32_t* cells = layer_cells(active_layer);
    int count = 0;
    for (int row = 0; row < map_rows; ++row)
        for (int column = 0; column < map_cols; ++column)
            if (cells[cell_index(current_page, row, column)] >= 0) ++count;
    tile_count = count;
}
