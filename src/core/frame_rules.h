// The small computations of the editor's frame: scroll zones and limits,
// the cell under the pointer and the coordinate readouts. No drawing here.
#pragma once

// Edge scrolling zones of the map view (pointer as of the previous poll).
constexpr bool in_view_right_zone(int x, int y) { return x >= 751 && x <= 797 && y <= 449; }
constexpr bool in_view_left_zone(int x, int y) { return x >= 1 && x <= 49 && y <= 449; }
constexpr bool in_view_down_zone(int y) { return y >= 401 && y <= 449; }
constexpr bool in_view_up_zone(int y) { return y >= 1 && y <= 49; }

// Limits of the map view, on the view's right and bottom edges in map pixels.
constexpr bool may_scroll_view_right(int right_edge, int map_width) { return right_edge <= map_width + 4; }
// Right steps are allowed up to W + 4, so mixing 2- and 5-pixel steps can leave the
// edge at W + 8 or W + 9; scrolling back from there is allowed too, so the view
// never gets stuck. Views that never moved right (edge 800) are not affected.
constexpr bool may_scroll_view_left(int right_edge, int map_width) {
    if (right_edge < 796) return false;
    return right_edge <= map_width + 7 || (right_edge > 800 && right_edge <= map_width + 9);
}
constexpr bool may_scroll_view_down(int bottom_edge, int map_height) { return bottom_edge <= map_height + 154; }
// The upper bound H + th x th + 7 lies above the furthest a down step can take
// the edge (H + 159) for tiles of 13 pixels and more; for smaller tiles it is
// raised to H + 159, so a view scrolled to its bottom can always scroll back.
constexpr bool may_scroll_view_up(int bottom_edge, int map_height, int tile_h) {
    const int reach = tile_h * tile_h + 7 < 159 ? 159 : tile_h * tile_h + 7;
    return bottom_edge >= 596 && bottom_edge <= map_height + reach;
}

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

// The four coordinate readouts: whole columns or rows hidden on each side.
constexpr int columns_hidden_left(int right_edge, int tile_w) { return (right_edge - 800) / tile_w; }
constexpr int columns_hidden_right(int right_edge, int map_width, int tile_w) {
    return (map_width - right_edge) / tile_w;
}
constexpr int rows_hidden_above(int bottom_edge, int tile_h) { return (bottom_edge - 600) / tile_h; }
constexpr int rows_hidden_below(int bottom_edge, int map_height, int tile_h) {
    return (map_height - bottom_edge + 150) / tile_h;
}
