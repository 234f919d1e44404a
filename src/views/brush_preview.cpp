// The brush previewed under the pointer: its tiles at half alpha over the map
// view's cells, on the back buffer only, so it is never part of view_bitmap,
// the grids or anything saved.
#include "core/editor_state.h"
#include "core/terrain_brush.h"
#include "core/view_geometry.h"
#include "model/area_tools.h"
#include "views/views.h"

#include <allegro5/allegro.h>

#include <algorithm>

namespace {

// The tile of brush cell (i, j): the selected tile for a brush of one cell.
std::int32_t brush_tile(int i, int j) { return brush.block() ? brush.at(i, j) : selected_tile; }

}  // namespace

void draw_brush_preview() {
    if (mouse_buttons != 0 || !over_map_view(mouse_y) || mouse_x < 0 || !tileset_bitmap || tileset_cols <= 0 ||
        tile_width <= 1 || tile_height <= 1)
        return;
    const PageArea area{current_page, map_rows, map_cols};
    const ScreenGeometry view = map_view_geometry();
    // Unlike painting, no preview for a point left of or above the map's corner.
    if (map_y_at(view, mouse_y) < 0 || map_x_at(view, mouse_x) < 0) return;
    const auto [row0, column0] = cell_at(view, mouse_x, mouse_y);
    if (!area_has_cell(area, row0, column0)) return;
    const int image_w = al_get_bitmap_width(tileset_bitmap), image_h = al_get_bitmap_height(tileset_bitmap);
    int clip_x, clip_y, clip_w, clip_h;
    al_get_clipping_rectangle(&clip_x, &clip_y, &clip_w, &clip_h);
    al_set_clipping_rectangle(0, 0, view_screen_width, view_screen_height);
    const ALLEGRO_COLOR half = al_map_rgba(128, 128, 128, 128);  // premultiplied: alpha 128
    const bool held = al_is_bitmap_drawing_held();
    al_hold_bitmap_drawing(true);
    // A terrain brush: the tiles a stroke here would write, wherever they go.
    const auto draw_tile = [&](std::int32_t tile, int row, int column) {
        // As the map view draws a tile: its first (tw - 1) x (th - 1) pixels, cut to the image.
        const int sx = tile % tileset_cols * tile_width, sy = tile / tileset_cols * tile_height;
        const int w = std::min(tile_width - 1, image_w - sx), h = std::min(tile_height - 1, image_h - sy);
        if (w <= 0 || h <= 0) return;
        if (view.scale == 1 && view.shrink == 1)
            return al_draw_tinted_bitmap_region(tileset_bitmap, half, sx, sy, w, h, cell_screen_x(view, column) + 1,
                                                cell_screen_y(view, row) + 1, 0);
        // At the view's zoom step: where the drawn map has the cell's map pixel
        // one in from its corner, to the fraction of a screen pixel below 1:1
        // (the cell's corner on the screen is rounded down from it).
        const double scale = static_cast<double>(view.scale) / view.shrink;
        const double x = (static_cast<double>(column) * tile_width + 1) * scale - view.scroll_x;
        const double y = (static_cast<double>(row) * tile_height + 1) * scale - view.scroll_y;
        al_draw_tinted_scaled_bitmap(tileset_bitmap, half, sx, sy, w, h, static_cast<float>(x), static_cast<float>(y),
                                     static_cast<float>(w * scale), static_cast<float>(h * scale), 0);
    };
    if (terrain_painting()) {
        for (const PreviewCell& p : terrain_preview(row0, column0))
            if (p.tile >= 0) draw_tile(p.tile, p.row, p.column);
        al_hold_bitmap_drawing(held);
        al_set_clipping_rectangle(clip_x, clip_y, clip_w, clip_h);
        return;
    }
    for (int i = 0; i < brush.height; ++i) {
        const int y0 = cell_screen_y(view, row0 + i);
        if (!over_map_view(y0)) break;
        for (int j = 0; j < brush.width; ++j) {
            const int x0 = cell_screen_x(view, column0 + j);
            if (x0 >= view_screen_width) break;
            const std::int32_t tile = brush_tile(i, j);
            if (tile < 0 || !area_has_cell(area, row0 + i, column0 + j)) continue;
            draw_tile(tile, row0 + i, column0 + j);
        }
    }
    al_hold_bitmap_drawing(held);
    al_set_clipping_rectangle(clip_x, clip_y, clip_w, clip_h);
}
