// The map view's small computations: which cells the view's window covers,
// where a cell's tile lies in the tile-set image, and whether the area beyond
// a small map is blacked out. No drawing here.
#pragma once

// The cells the view draws: rows first_row..last_row and columns
// first_col..last_col, both bounds inclusive.
struct ViewWindow {
    int first_row, last_row, first_col, last_col;
};

// Integer division truncates toward zero, so offsets of -9 to -1 start at
// cell 0; the window always takes one row and one column more than fit.
constexpr ViewWindow map_view_window(int scroll_x, int scroll_y, int tile_w, int tile_h) {
    int first_col = scroll_x / tile_w;
    int first_row = scroll_y / tile_h;
    return {first_row, first_row + 450 / tile_h + 1, first_col, first_col + 800 / tile_w + 1};
}

// A rectangle of the tile-set image; empty when w or h is 0.
struct TileSource {
    int x, y, w, h;
    constexpr bool empty() const { return w <= 0 || h <= 0; }
};

// The (tile_w - 1) x (tile_h - 1) source of tile number n, cut to the part that
// lies inside the image. Empty for an empty cell (n < 0) and when the image is
// narrower than one tile (tileset_cols 0), so nothing divides by zero.
constexpr TileSource tile_source(int n, int set_cols, int tile_w, int tile_h, int image_w, int image_h) {
    if (n < 0 || set_cols <= 0) return {0, 0, 0, 0};
    long long x = static_cast<long long>(n % set_cols) * tile_w;
    long long y = static_cast<long long>(n / set_cols) * tile_h;
    if (x >= image_w || y >= image_h) return {0, 0, 0, 0};
    long long w = tile_w - 1, h = tile_h - 1;
    if (x + w > image_w) w = image_w - x;
    if (y + h > image_h) h = image_h - y;
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

// The area right of and below the map is blacked out only when the whole map
// fits in the view in both directions.
constexpr bool map_fits_view(int cols, int rows, int tile_w, int tile_h) {
    return static_cast<long long>(cols) * tile_w <= 799 && static_cast<long long>(rows) * tile_h <= 449;
}
