// The map view's screen geometry: a screen point to its map cell, a cell to
// its rectangle on the screen, the cells in sight, the view's edges in map
// pixels and the scroll limits on them. Everything that maps the pointer or a
// cell to the screen goes through here, at every step of the view's zoom (its
// steps and the scroll kept about a point across a step are here too). No
// drawing and no state.
#pragma once

#include "picture/map_view_geometry.h"

// The map view on the screen: 800 x 450 pixels from the window's corner; the
// lower panel starts at y 450.
constexpr int view_screen_width = 800;
constexpr int view_screen_height = 450;
constexpr int view_last_y = view_screen_height - 1;

// How the map lies under the view: its cell size, the view scale as screen
// pixels per map pixel (scale / shrink, one of the two 1: 1/8 .. 4) and the
// scroll offsets, in pixels of the map as drawn at that scale (map pixels at
// 1:1), so that a scroll step is the same number of screen pixels at every scale.
// Cell c starts at floor(c x tile size x scale / shrink) of the drawn map.
struct ScreenGeometry {
    int tile_width;
    int tile_height;
    int scroll_x;
    int scroll_y;
    int scale = 1;
    int shrink = 1;
};

struct MapCell {
    int row;
    int column;
    constexpr bool operator==(const MapCell&) const = default;
};

// a / b rounded down, for b > 0.
constexpr long long floor_quotient(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Screen pixels to map pixels at 1:1 (a whole scale): rounded down, so that the
// screen pixels left of the view's corner belong to the map pixel they show.
constexpr int screen_to_map(int pixels, int scale) { return static_cast<int>(floor_quotient(pixels, scale)); }

// The map pixel under screen point (x, y): the first of those it covers when
// the view is shrunk.
constexpr int map_x_at(const ScreenGeometry& g, int x) {
    return static_cast<int>(floor_quotient(static_cast<long long>(g.scroll_x + x) * g.shrink, g.scale));
}
constexpr int map_y_at(const ScreenGeometry& g, int y) {
    return static_cast<int>(floor_quotient(static_cast<long long>(g.scroll_y + y) * g.shrink, g.scale));
}

// Where cell edge `index` (of cells `size` map pixels long) lies in the drawn map.
constexpr int drawn_edge(long long index, int size, int scale, int shrink) {
    return static_cast<int>(floor_quotient(index * size * scale, shrink));
}
// The cell whose drawn span [drawn_edge(c), drawn_edge(c + 1)) holds drawn pixel
// p. Integer division truncates toward zero, so a point up to a cell left of or
// above the map's corner still falls in row or column 0, as painting has always found it.
constexpr int drawn_cell(int p, int size, int scale, int shrink) {
    return static_cast<int>((static_cast<long long>(p + 1) * shrink - 1) / (static_cast<long long>(size) * scale));
}

// The cell under screen point (x, y), inside the map or not.
constexpr MapCell cell_at(const ScreenGeometry& g, int x, int y) {
    return {drawn_cell(g.scroll_y + y, g.tile_height, g.scale, g.shrink),
            drawn_cell(g.scroll_x + x, g.tile_width, g.scale, g.shrink)};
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
    return drawn_edge(column, g.tile_width, g.scale, g.shrink) - g.scroll_x;
}
constexpr int cell_screen_y(const ScreenGeometry& g, int row) {
    return drawn_edge(row, g.tile_height, g.scale, g.shrink) - g.scroll_y;
}
constexpr ScreenRect cell_rect(const ScreenGeometry& g, MapCell cell) {
    const int x = cell_screen_x(g, cell.column), y = cell_screen_y(g, cell.row);
    return {x, y, cell_screen_x(g, cell.column + 1) - x, cell_screen_y(g, cell.row + 1) - y};
}

// The map's width and height as drawn at the view's scale.
constexpr int drawn_map_width(const ScreenGeometry& g, int cols) {
    return drawn_edge(cols, g.tile_width, g.scale, g.shrink);
}
constexpr int drawn_map_height(const ScreenGeometry& g, int rows) {
    return drawn_edge(rows, g.tile_height, g.scale, g.shrink);
}

// The cells the view draws (one row and one column more than fit).
constexpr ViewWindow visible_cells(const ScreenGeometry& g) {
    if (g.scale == 1 && g.shrink == 1) return map_view_window(g.scroll_x, g.scroll_y, g.tile_width, g.tile_height);
    const MapCell first = cell_at(g, 0, 0), last = cell_at(g, view_screen_width - 1, view_screen_height - 1);
    return {first.row, last.row + 1, first.column, last.column + 1};
}

// The view's right and bottom edges as the scroll limits count them: in pixels
// of the drawn map, from the window's right edge (800) and bottom edge (600,
// the lower panel included) at no scroll.
constexpr int view_right_edge(const ScreenGeometry& g) { return g.scroll_x + 800; }
constexpr int view_bottom_edge(const ScreenGeometry& g) { return g.scroll_y + 600; }

// The largest scroll offsets the limits below reach: the map's right or bottom
// edge on the view's (a view wider than the map stays at 0).
constexpr int last_scroll_x(const ScreenGeometry& g, int cols) {
    const int last = drawn_map_width(g, cols) + 4 - 800;
    return last > 0 ? last : 0;
}
constexpr int last_scroll_y(const ScreenGeometry& g, int rows) {
    const int last = drawn_map_height(g, rows) + 154 - 600;
    return last > 0 ? last : 0;
}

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

// The same four at any scale, in the same meaning: whole columns and rows of
// map pixels beyond the view's edges (at 1:1 the functions above, exactly).
// Above 1:1 an edge may cut a map pixel; it counts as shown on every side, so
// a cell of which the view shows a screen pixel is never counted hidden. Where
// the view's edge lies beyond the map's (the few pixels past it that the scroll
// limits allow, or a map smaller than the view) the blank between them counts,
// negative, in screen pixels per tile as at 1:1: below 1:1 those few pixels
// would be cells' worth of map pixels, and the readouts at the scroll limits
// would not show 0 as they do at 1:1.
struct HiddenCells {
    int left, right, above, below;
};
// Whole cells in `map_pixels` hidden beyond an edge of the view, or, where
// there are `blank_pixels` (screen pixels, more than 0) between the view's
// edge and the map's beyond it, minus the whole cells they hold at 1:1.
constexpr int whole_cells_beyond(long long map_pixels, long long blank_pixels, long long size) {
    return static_cast<int>(blank_pixels > 0 ? -(blank_pixels / size) : map_pixels / size);
}
constexpr HiddenCells hidden_cells(const ScreenGeometry& g, int cols, int rows) {
    const long long s = g.scale, d = g.shrink, tw = g.tile_width, th = g.tile_height;
    const long long left = g.scroll_x * d / s, top = g.scroll_y * d / s;
    const long long right = ((g.scroll_x + 800LL) * d + s - 1) / s, bottom = ((g.scroll_y + 450LL) * d + s - 1) / s;
    const long long blank_right = g.scroll_x + 800LL - drawn_map_width(g, cols);
    const long long blank_below = g.scroll_y + 450LL - drawn_map_height(g, rows);
    return {whole_cells_beyond(left, -g.scroll_x, tw), whole_cells_beyond(cols * tw - right, blank_right, tw),
            whole_cells_beyond(top, -g.scroll_y, th), whole_cells_beyond(rows * th - bottom, blank_below, th)};
}

// The view's zoom steps, screen pixels per map pixel: 1/8, 1/4, 1/2, 1, 2, 3, 4.
constexpr int view_step_count = 7;
constexpr int view_step_1to1 = 3;
struct ViewScale {
    int scale, shrink;
};
constexpr ViewScale view_step_scale(int step) {
    constexpr ViewScale steps[view_step_count] = {{1, 8}, {1, 4}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
    return steps[step < 0 ? 0 : step >= view_step_count ? view_step_count - 1 : step];
}
// Its label while it is not 1:1: "1/8" .. "1/2", "2x" .. "4x"; empty at 1:1.
constexpr const char* view_step_label(int step) {
    constexpr const char* labels[view_step_count] = {"1/8", "1/4", "1/2", "", "2x", "3x", "4x"};
    return labels[step < 0 ? 0 : step >= view_step_count ? view_step_count - 1 : step];
}

// The geometry after a change of scale about screen point (x, y): the map point
// under it stays under it (to the pixel, where the new scale allows), then the
// scroll offsets are kept within the limits of the map at the new scale.
constexpr ScreenGeometry rescaled_about(const ScreenGeometry& g, ViewScale to, int x, int y, int cols, int rows) {
    ScreenGeometry out = g;
    out.scale = to.scale;
    out.shrink = to.shrink;
    const long long num = static_cast<long long>(g.shrink) * to.scale,
                    den = static_cast<long long>(g.scale) * to.shrink;
    const int sx = static_cast<int>(floor_quotient((g.scroll_x + x) * num, den)) - x;
    const int sy = static_cast<int>(floor_quotient((g.scroll_y + y) * num, den)) - y;
    const int max_x = last_scroll_x(out, cols), max_y = last_scroll_y(out, rows);
    out.scroll_x = sx < 0 ? 0 : sx > max_x ? max_x : sx;
    out.scroll_y = sy < 0 ? 0 : sy > max_y ? max_y : sy;
    return out;
}

// The largest step at which the whole map fits the 800 x 450 view, or the
// smallest step when none does.
constexpr int step_fitting_map(int tile_w, int tile_h, int cols, int rows) {
    for (int step = view_step_count - 1; step > 0; --step) {
        const ScreenGeometry g{tile_w, tile_h, 0, 0, view_step_scale(step).scale, view_step_scale(step).shrink};
        if (drawn_map_width(g, cols) <= view_screen_width && drawn_map_height(g, rows) <= view_screen_height)
            return step;
    }
    return 0;
}
