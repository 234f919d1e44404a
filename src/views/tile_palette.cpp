// The tile palette: the whole tile-set cut into tiles and drawn scaled into
// palette_bitmap every frame, picking with the left button, and the blinking
// frame around the selected tile.
#include "core/editor_state.h"
#include "views/palette_rules.h"
#include "views/views.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>

// palette_index[r][c] = r x tileset_cols + c, sized to the tile-set every call,
// so any number of rows and columns of tiles is offered.
static void fill_palette_index() {
    int rows = std::max(tileset_rows, 0);
    int cols = std::max(tileset_cols, 0);
    palette_index.resize(rows);
    for (int r = 0; r < rows; ++r) {
        palette_index[r].resize(cols);
        for (int c = 0; c < cols; ++c) palette_index[r][c] = r * cols + c;
    }
}

// Each tile is drawn from the upper-left (tile_width - 1) x (tile_height - 1) of it, so the
// last pixel column and row of every tile never show. Only the cells that can
// reach into the bitmap are drawn; the others would be cut off anyway.
static void draw_palette_tiles(PaletteCell cell) {
    CellSpan rows = palette_visible_cells(tileset_rows, cell.height, palette_scroll_y, palette_height);
    CellSpan cols = palette_visible_cells(tileset_cols, cell.width, palette_scroll_x, palette_width);
    for (int i = rows.first; i <= rows.last; ++i)
        for (int j = cols.first; j <= cols.last; ++j) {
            int t = palette_index[i][j];
            float source_x = static_cast<float>(tile_width * (t % tileset_cols));
            float source_y = static_cast<float>(tile_height * (t / tileset_cols));
            float x = j * cell.width - palette_scroll_x + palette_draw_offset;
            float y = i * cell.height - palette_scroll_y + palette_draw_offset;
            al_draw_scaled_bitmap(tileset_bitmap, source_x, source_y, tile_width - 1, tile_height - 1, x, y,
                                  cell.width, cell.height, 0);
        }
}

static void draw_selection_frame(PaletteCell cell, int grey) {
    SelectionFrame frame = selection_frame(selected_tile, tileset_cols, cell, palette_scroll_x, palette_scroll_y);
    al_draw_rectangle(frame.x1, frame.y1, frame.x2, frame.y2, al_map_rgb(grey, grey, grey), 1);
}

void update_tile_palette(int* blink_counter, int* blink_phase) {
    bool has_tiles = tileset_cols > 0 && tileset_rows > 0 && tileset_bitmap;
    fill_palette_index();
    al_set_target_bitmap(palette_bitmap);
    al_clear_to_color(al_map_rgb(44, 66, 66));
    PaletteCell cell = palette_cell_size(tile_width, tile_height, palette_scale);
    if (has_tiles) draw_palette_tiles(cell);

    int picked = palette_pick(mouse_x, mouse_y, mouse_buttons, tileset_cols, tileset_rows, cell, palette_scroll_x,
                              palette_scroll_y);
    if (picked >= 0) selected_tile = picked;
    selected_tile = selection_in_range(selected_tile, tileset_cols, tileset_rows);

    Blink blink = next_blink({*blink_counter, *blink_phase});
    blink = settle_blink(blink, tileset_chosen());
    *blink_counter = blink.counter;
    *blink_phase = blink.phase;
    if (has_tiles) draw_selection_frame(cell, selection_grey(blink));
    al_set_target_backbuffer(display);
}
