// The tile palette's small computations: cell size, which cells can show,
// picking, the selection frame's position and the blink step. No drawing here.
#pragma once

#include <algorithm>
#include <cmath>

// Where the palette bitmap lies on the screen, and its size.
constexpr int palette_screen_x = 10;
constexpr int palette_screen_y = 460;
constexpr int palette_width = 400;
constexpr int palette_height = 130;
// Tiles are drawn this many pixels right of and below the bitmap's corner.
constexpr int palette_draw_offset = 3;

// One palette cell: a tile divided by the palette scale (a divisor: 2 halves
// the tiles), kept in 32-bit floating point like the scale itself.
struct PaletteCell {
    float width;
    float height;
};

inline PaletteCell palette_cell_size(int tile_w, int tile_h, float scale) {
    return {static_cast<float>(tile_w) / scale, static_cast<float>(tile_h) / scale};
}

// A range of cell numbers along one axis; empty when first > last.
struct CellSpan {
    int first;
    int last;
};

// Clamps a floating-point cell number into [low, high] before it becomes an int.
inline int clamp_cell(float k, int low, int high) {
    if (!(k > low)) return low;  // also catches NaN
    if (k > high) return high;
    return static_cast<int>(k);
}

// The cells along one axis whose drawn extent (k x size - scroll + 3, one cell
// long) may reach into a bitmap `extent` pixels long. One cell of margin on each
// side absorbs rounding; drawing a cell outside the bitmap changes nothing.
inline CellSpan palette_visible_cells(int count, float size, int scroll, int extent) {
    if (count <= 0 || !(size > 0)) return {0, -1};
    float start = static_cast<float>(scroll - palette_draw_offset);
    int first = clamp_cell(std::floor(start / size) - 1, 0, count - 1);
    int last = clamp_cell(std::floor((start + extent) / size) + 1, 0, count - 1);
    return {first, last};
}

// The screen area in which a click may pick a tile.
constexpr bool in_palette_pick_area(int x, int y) { return x >= 11 && x <= 409 && y >= 461 && y <= 589; }

// The cell along one axis whose open interval
//   origin + k x size - scroll < pointer < origin + (k + 1) x size - scroll
// holds the pointer, or -1. Both bounds are strict, so a pointer exactly on the
// line between two cells hits neither. The hit cells start at the bitmap's
// corner: the 3-pixel drawing offset is deliberately not applied here.
inline int palette_hit_axis(int pointer, int origin, int scroll, float size, int count) {
    if (count <= 0 || !(size > 0)) return -1;
    float guess = std::floor(static_cast<float>(pointer - origin + scroll) / size);
    int centre = clamp_cell(guess, -1, count);
    for (int k = centre - 1; k <= centre + 1; ++k) {
        if (k < 0 || k >= count) continue;
        float low = origin + k * size - scroll;
        float high = origin + (k + 1) * size - scroll;
        if (low < pointer && pointer < high) return k;
    }
    return -1;
}

// The cell along one axis under a pointer anywhere (floor, no strict bounds),
// unclamped: what a drag from a palette tile reaches.
inline int palette_cell_under(int pointer, int origin, int scroll, float size) {
    if (!(size > 0)) return 0;
    return static_cast<int>(std::floor(static_cast<float>(pointer - origin + scroll) / size));
}

// The tile number a click picks, or -1 for none: the left button alone, inside
// the pick area, on a cell of a tile-set that has at least one whole tile.
inline int palette_pick(int x, int y, int buttons, int cols, int rows, PaletteCell cell, int scroll_x, int scroll_y) {
    if (buttons != 1 || !in_palette_pick_area(x, y) || cols <= 0 || rows <= 0) return -1;
    int column = palette_hit_axis(x, palette_screen_x, scroll_x, cell.width, cols);
    int row = palette_hit_axis(y, palette_screen_y, scroll_y, cell.height, rows);
    if (column < 0 || row < 0) return -1;
    return row * cols + column;
}

// The selected tile brought back into the tile-set: 0 when it names no tile of it.
constexpr int selection_in_range(int selected, int cols, int rows) {
    long long tiles = static_cast<long long>(cols) * rows;
    return selected < 0 || selected >= tiles ? 0 : selected;
}

// The selection frame: one pixel larger than the cell to the right and below.
// The corner is truncated toward zero (not floored) before the +4, so it keeps
// its position for cells scrolled partly off the left or top edge.
struct SelectionFrame {
    float x1, y1, x2, y2;
};

// The frame's extent along one axis: from `first` to `last` in bitmap pixels.
struct FrameSpan {
    int first;
    float last;
};

inline FrameSpan selection_frame_span(int index, float size, int scroll) {
    int first = static_cast<int>(std::trunc(index * size - scroll - 1)) + 4;
    return {first, first + size + 1};
}

inline SelectionFrame selection_frame(int selected, int cols, PaletteCell cell, int scroll_x, int scroll_y) {
    FrameSpan x = selection_frame_span(selected % cols, cell.width, scroll_x);
    FrameSpan y = selection_frame_span(selected / cols, cell.height, scroll_y);
    return {static_cast<float>(x.first), static_cast<float>(y.first), x.last, y.last};
}

// A scroll along one axis that shows cell `index` of `count` and its selection
// frame whole in a bitmap `extent` pixels long: the same scroll when it already
// does, else the nearest one that does (the cell at the start when it is too
// large to fit). It stays where the palette's own scrolling can take it back
// from, up to a pixel before the content's end plus 7.
inline int palette_scroll_to_show(int scroll, int index, float size, int count, int extent) {
    FrameSpan span = selection_frame_span(index, size, scroll);
    if (span.first >= 0 && span.last <= extent - 1) return scroll;
    int furthest = std::max(static_cast<int>(std::floor(count * static_cast<double>(size) + 6 - extent)), 0);
    int to_start = static_cast<int>(std::floor(index * size));
    if (scroll > to_start) return std::min(to_start, furthest);
    int to_end = static_cast<int>(std::ceil((index + 1) * size + 5 - extent));
    return std::clamp(std::min(to_end, to_start), 0, furthest);
}

// Blink state of the selection frame: counter between 100 and 150; phase 1
// counts down with a light grey frame, phase 0 counts up with a black one.
struct Blink {
    int counter;
    int phase;
};

constexpr Blink next_blink(Blink b) {
    if (b.counter == 100) return {101, 0};
    if (b.counter == 150) return {149, 1};
    return {b.phase == 0 ? b.counter + 1 : b.counter - 1, b.phase};
}

// Grey level of the selection frame. Without a chosen tile-set the phase is
// held at 0, so the frame stays black and still.
constexpr Blink settle_blink(Blink b, bool tileset_chosen) { return tileset_chosen ? b : Blink{b.counter, 0}; }
constexpr int selection_grey(Blink b) { return b.phase == 1 ? 222 : 0; }
