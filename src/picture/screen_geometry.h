// The map view's screen geometry: a screen point to its map cell, a cell to
// its rectangle on the screen, the cells in sight, the view's edges in map
// pixels and the scroll limits on them. Everything that maps the pointer or a
// cell to the screen goes through here. No drawing and no state.
#pragma once

#include "picture/map_view_geometry.h"

// The map view on the screen: 800 x 450 pixels from the window's corner; the
// lower panel starts at y 450.
constexpr int view_screen_width = 800;
constexpr int view_screen_height = 450;
constexpr int view_last_y = view_screen_height - 1;

// How the map lies under the view: its cell size and scroll offsets in map
// pixels, and the view scale, screen pixels per map pixel (1 for now; every
// function below takes it into account, so that a zoom changes only it).
struct ScreenGeometry {
    int tile_width;
    int tile_height;
    int scroll_x;
    int scroll_y;
    int scale = 1;
};

struct MapCell {
    int row;
    int column;
    constexpr bool operator==(const MapCell&) const = default;
};

// Screen pixels to map pixels: rounded down, so that the screen pixels left of
// the view's corner (at a scale above 1) belong to the map pixel they show.
constexpr int screen_to_map(int pixels, int scale) {
    return pixels >= 0 ? pixels / scale : -((-pixels + scale - 1) / scale);
}

// The map pixel under screen point (x, y).
constexpr int map_x_at(const ScreenGeometry& g, int x) { return g.scroll_x + screen_to_map(x, g.scale); }
constexpr int map_y_at(const ScreenGeometry& g, int y) { return g.scroll_y + screen_to_map(y, g.scale); }

// The cell under screen point (x, y), inside the map or not. Integer division
// truncates toward zero, so a point up to a cell left of or above the map's
// corner still falls in row or column 0, as painting has always found it.
constexpr MapCell cell_at(const ScreenGeometry& g, int x, int y) {
    return {map_y_at(g, y) / g.tile_height, map_x_at(g, x) / g.tile_width};
}

// Whether screen point (x, y) lies over the map view rather than the lower
// panel: only its y is bounded (the pointer may stray left of or above the window).
constexpr bool over_map_view(int y) { return y <= view_last_y; }

// A cell's rectangle on the screen: its top-left corner and its size.
struct ScreenRect {
    int x, y, width, height;
    constexpr bool operator==(const ScreenRect&) const = default;
};

constexpr int cell_screen_x(const ScreenGeometry& g, int column) {
    return (column * g.tile_width - g.scroll_x) * g.scale;
}
constexpr int cell_screen_y(const ScreenGeometry& g, int row) { return (row * g.tile_height - g.scroll_y) * g.scale; }
constexpr ScreenRect cell_rect(const ScreenGeometry& g, MapCell cell) {
    return {cell_screen_x(g, cell.column), cell_screen_y(g, cell.row), g.tile_width * g.scale, g.tile_height * g.scale};
}

// The cells the view draws (one row and one column more than fit).
constexpr ViewWindow visible_cells(const ScreenGeometry& g) {
    return map_view_window(g.scroll_x, g.scroll_y, g.tile_width, g.tile_height);
}

// The view's right and bottom edges as the scroll limits and the readouts
// count them: in map pixels, from the window's right edge (800) and bottom edge
// (600, the lower panel included) at no scroll.
constexpr int view_right_edge(const ScreenGeometry& g) { return g.scroll_x + 800 / g.scale; }
constexpr int view_bottom_edge(const ScreenGeometry& g) { return g.scroll_y + 600 / g.scale; }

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

// The four coordinate readouts: whole columns or rows hidden on each side.
constexpr int columns_hidden_left(int right_edge, int tile_w) { return (right_edge - 800) / tile_w; }
constexpr int columns_hidden_right(int right_edge, int map_width, int tile_w) {
    return (map_width - right_edge) / tile_w;
}
constexpr int rows_hidden_above(int bottom_edge, int tile_h) { return (bottom_edge - 600) / tile_h; }
constexpr int rows_hidden_below(int bottom_edge, int map_height, int tile_h) {
    return (map_height - bottom_edge + 150) / tile_h;
}
