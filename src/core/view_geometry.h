// The map view's screen geometry as the editor stands now (view scale 1), and
// the scroll edges of the view and the palette as functions of their scroll
// offsets: the right and bottom edges the scroll limits and readouts test.
#pragma once

#include "core/editor_state.h"
#include "core/palette_rules.h"
#include "picture/screen_geometry.h"

inline ScreenGeometry map_view_geometry() { return {tile_width, tile_height, view_scroll_x, view_scroll_y, 1}; }

// The map cell under the pointer (inside the map or not).
inline MapCell pointer_cell() { return cell_at(map_view_geometry(), mouse_x, mouse_y); }

inline int view_right_edge() { return view_right_edge(map_view_geometry()); }    // 800 + view_scroll_x
inline int view_bottom_edge() { return view_bottom_edge(map_view_geometry()); }  // 600 + view_scroll_y
inline int palette_right_edge() { return palette_width + palette_scroll_x; }
inline int palette_bottom_edge() { return palette_height + palette_scroll_y; }
