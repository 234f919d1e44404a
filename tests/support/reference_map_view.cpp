// The map view drawn the slow, obvious way: per cell the layer-1 tile, the
// empty-cell box with its "?" (a pixel "?" in cells under 20 pixels), the outline, then dim and the higher layers up
// to the active one. The real renderer must give the very same pixels.
#include "reference_map_view.h"

#include "core/editor_state.h"
#include "picture/map_picture.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

namespace {

int image_w() { return tileset_bitmap ? al_get_bitmap_width(tileset_bitmap) : 0; }
int image_h() { return tileset_bitmap ? al_get_bitmap_height(tileset_bitmap) : 0; }

// Tile n's source rectangle, cut to the image; nothing when it cannot be mapped.
void draw_tile(int n, int x0, int y0) {
    if (n < 0 || tileset_cols <= 0 || !tileset_bitmap) return;
    long long sx = static_cast<long long>(n % tileset_cols) * tile_width;
    long long sy = static_cast<long long>(n / tileset_cols) * tile_height;
    long long sw = tile_width - 1, sh = tile_height - 1;
    if (sx >= image_w() || sy >= image_h()) return;
    if (sx + sw > image_w()) sw = image_w() - sx;
    if (sy + sh > image_h()) sh = image_h() - sy;
    if (sw <= 0 || sh <= 0) return;
    al_draw_bitmap_region(tileset_bitmap, sx, sy, sw, sh, x0 + 1, y0 + 1, 0);
}

void dim(int x0, int y0) {
    al_draw_filled_rectangle(x0 + 1, y0 + 1, x0 + tile_width, y0 + tile_height, al_map_rgba(0, 0, 0, 50));
}

// The pixel "?" of cells under 20 pixels, one pixel at a time.
void draw_small_question_mark(int x0, int y0) {
    const GlyphMask mask = small_question_mark(tile_width, tile_height);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.coverage[static_cast<std::size_t>(y) * mask.width + x])
                al_draw_filled_rectangle(x0 + mask.x + x, y0 + mask.y + y, x0 + mask.x + x + 1, y0 + mask.y + y + 1,
                                         al_map_rgb(38, 68, 68));
}

int cell_value(const LayerGrid& grid, int row, int col) { return get_cell(grid, cell_index(current_page, row, col)); }

void draw_cell(int row, int col) {
    int tw = tile_width, th = tile_height;
    int x0 = col * tw - view_scroll_x;
    int y0 = row * th - view_scroll_y;
    bool in_grid = cell_addressable(row, col);
    int v1 = in_grid ? cell_value(layer1_cells, row, col) : -1;
    if (in_grid) draw_tile(v1, x0, y0);
    if (in_grid && v1 < 0 && row < map_rows && col < map_cols) {
        al_draw_filled_rectangle(x0 + 1, y0 + 1, x0 + tw + 3, y0 + th + 1, al_map_rgb(22, 55, 55));
        if (small_marker_cell(tw, th))
            draw_small_question_mark(x0, y0);
        else
            al_draw_text(font_20, al_map_rgb(38, 68, 68), x0 + tw / 2, y0 + th / 3 - 2, ALLEGRO_ALIGN_CENTRE, "?");
    }
    al_draw_rectangle(x0 + 1, y0 + 1, x0 + tw + 3, y0 + th + 1, al_map_rgb(0, 0, 0), 1);
    if (active_layer == 1) return;
    dim(x0, y0);
    if (in_grid) draw_tile(cell_value(layer2_cells, row, col), x0, y0);
    if (active_layer == 2) return;
    dim(x0, y0);
    if (in_grid) draw_tile(cell_value(layer3_cells, row, col), x0, y0);
}

}  // namespace

void render_reference_map_view() {
    al_set_target_bitmap(view_bitmap);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    int first_col = view_scroll_x / tile_width;
    int first_row = view_scroll_y / tile_height;
    for (int row = first_row; row <= first_row + 450 / tile_height + 1; ++row)
        for (int col = first_col; col <= first_col + 800 / tile_width + 1; ++col) draw_cell(row, col);
    int w = map_cols * tile_width, h = map_rows * tile_height;
    if (w <= 799 && h <= 449) {
        al_draw_filled_rectangle(w, 0, 800, 450, al_map_rgb(0, 0, 0));
        al_draw_filled_rectangle(0, h, 800, 450, al_map_rgb(0, 0, 0));
    }
    al_set_target_backbuffer(display);
}
