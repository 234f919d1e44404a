// The small computations of the editor's frame: the scroll zones and the
// palette's scroll limits. The map view's limits and readouts are its screen
// geometry's (picture/screen_geometry.h). No drawing here.
#pragma once

#include "picture/screen_geometry.h"

// Edge scrolling zones of the map view (pointer as of the previous poll).
constexpr bool in_view_right_zone(int x, int y) { return x >= 751 && x <= 797 && y <= 449; }
constexpr bool in_view_left_zone(int x, int y) { return x >= 1 && x <= 49 && y <= 449; }
constexpr bool in_view_down_zone(int y) { return y >= 401 && y <= 449; }
constexpr bool in_view_up_zone(int y) { return y >= 1 && y <= 49; }

// Palette scrolling zones (the palette lies at (10, 460) to (409, 589)).
constexpr bool in_palette_right_zone(int x, int y) { return x >= 311 && x <= 409 && y >= 459 && y <= 589; }
constexpr bool in_palette_left_zone(int x, int y) { return x >= 9 && x <= 107 && y >= 459 && y <= 589; }
constexpr bool in_palette_down_zone(int x, int y) { return x >= 9 && x <= 409 && y >= 541 && y <= 589; }
constexpr bool in_palette_up_zone(int x, int y) { return x >= 9 && x <= 409 && y >= 459 && y <= 507; }

// Palette limits; width and height are the scaled tile-set's size in floating point.
constexpr bool may_scroll_palette_right(int right_edge, double width) { return right_edge < width + 5; }
constexpr bool may_scroll_palette_left(int right_edge, double width) {
    return right_edge >= 401 && right_edge <= width + 7;
}
constexpr bool may_scroll_palette_down(int bottom_edge, double height) { return bottom_edge < height + 5; }
constexpr bool may_scroll_palette_up(int bottom_edge, double height) {
    return bottom_edge >= 131 && bottom_edge <= height + 10;
}
