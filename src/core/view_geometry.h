// The map view's screen geometry as the editor stands now (view scale 1), and
// the scroll edges of the view and the palette as functions of their scroll
// offsets: the right and bottom edges the scroll limits and readouts test.
#pragma once

#include "core/editor_state.h"
#include "core/palette_rules.h"
#include "picture/screen_geometry.h"

#include <algorithm>

inline ScreenGeometry map_view_geometry() {
    const ViewScale s = view_step_scale(view_step);
    return {tile_width, tile_height, view_scroll_x, view_scroll_y, s.scale, s.shrink};
}

// The view at a step up is the 1:1 picture from these offsets, its pixels
// repeated scale times a side and shifted left and up by the offsets' remainders.
inline ScreenGeometry map_view_1to1_geometry() {
    const ScreenGeometry g = map_view_geometry();
    return {tile_width, tile_height, screen_to_map(g.scroll_x, g.scale), screen_to_map(g.scroll_y, g.scale), 1, 1};
}

// The map cell under the pointer (inside the map or not).
inline MapCell pointer_cell() { return cell_at(map_view_geometry(), mouse_x, mouse_y); }

inline int view_right_edge() { return view_right_edge(map_view_geometry()); }    // 800 + view_scroll_x
inline int view_bottom_edge() { return view_bottom_edge(map_view_geometry()); }  // 600 + view_scroll_y
// The map's size and a tile's height as drawn at the view's step, which the scroll limits take.
inline int drawn_map_width() { return drawn_map_width(map_view_geometry(), map_cols); }
inline int drawn_map_height() { return drawn_map_height(map_view_geometry(), map_rows); }
inline int drawn_tile_height() {
    return std::max(1, drawn_edge(1, tile_height, map_view_geometry().scale, map_view_geometry().shrink));
}
inline int palette_right_edge() { return palette_width + palette_scroll_x; }
inline int palette_bottom_edge() { return palette_height + palette_scroll_y; }
