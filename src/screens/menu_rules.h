// The menu screen's small computations: the arrow under the pointer, the steps
// of the four stepper rows, the tile-size and map-size limits, the hit boxes of
// the two buttons and the pacing of a held button. No drawing here.
#pragma once

#include "model/grid.h"
#include "model/map_rules.h"

// The four numbers the menu steps.
struct MenuSizes {
    int tile_width;
    int tile_height;
    int map_cols;
    int map_rows;
    bool operator==(const MenuSizes&) const = default;
};

// Stepper row k (0..3 from the top) lies 40 pixels below row k - 1.
constexpr int stepper_row_offset(int k) { return 40 * k; }

// The stepper arrow under the pointer: 2k + 1 for the left arrow of row k,
// 2k + 2 for its right arrow, 0 when the pointer is on none.
constexpr int hovered_menu_item(int x, int y) {
    for (int k = 0; k < 4; ++k) {
        int top = 208 + stepper_row_offset(k);
        if (y < top || y > top + 14) continue;
        if (x >= 538 && x <= 549) return 2 * k + 1;
        if (x >= 598 && x <= 609) return 2 * k + 2;
    }
    return 0;
}

constexpr bool on_chooser_button(int x, int y) { return x >= 541 && x <= 609 && y >= 165 && y <= 185; }
constexpr bool on_exit_button(int x, int y) { return x >= 359 && x <= 439 && y >= 461 && y <= 481; }

// One step of a stepper item: odd items decrease their number by 1, even ones
// increase it; item 0 (no arrow) changes nothing.
constexpr MenuSizes step_menu_item(MenuSizes sizes, int item) {
    int step = item % 2 == 1 ? -1 : 1;
    switch ((item + 1) / 2) {
        case 1: sizes.tile_width += step; break;
        case 2: sizes.tile_height += step; break;
        case 3: sizes.map_cols += step; break;
        case 4: sizes.map_rows += step; break;
        default: break;
    }
    return sizes;
}

// The floor of one tile dimension in a frame: the menu's usual 20, or the
// editor's smallest tile size (8) while Shift is held or while the value was
// already below 20 before this frame's step, so a loaded 16-pixel map keeps
// its tiles and Shift steps on below 20.
constexpr int tile_size_floor(int before_step, bool shift) {
    return shift || before_step < min_tile_size ? smallest_tile_size : min_tile_size;
}

// A tile size below the floor wraps to the image's size, one above the image's
// size to the floor. With an image smaller than the floor the two rules can
// leave the floor or the image size.
constexpr int limit_tile_size(int tile, int image, int floor) {
    if (tile < floor) tile = image;
    if (image < tile) tile = floor;
    return tile;
}

// The tile-size limits of one frame; `before` holds the sizes before this
// frame's step, which choose each dimension's floor.
constexpr MenuSizes limit_tile_sizes(MenuSizes sizes, const MenuSizes& before, bool shift, int image_width,
                                     int image_height) {
    sizes.tile_width = limit_tile_size(sizes.tile_width, image_width, tile_size_floor(before.tile_width, shift));
    sizes.tile_height = limit_tile_size(sizes.tile_height, image_height, tile_size_floor(before.tile_height, shift));
    return sizes;
}

// Both dimensions wrap within 1..1000, and stepping never takes both above 200.
// The columns are settled first and the rows see the columns' new value. The
// 200 rules look at the hovered arrow only: pointing at a right arrow applies them.
constexpr MenuSizes limit_map_sizes(MenuSizes sizes, int hovered) {
    int& cols = sizes.map_cols;
    int& rows = sizes.map_rows;
    if (cols < 1) cols = rows > tall_map_cols ? tall_map_cols : max_map_cols;
    if (cols > max_map_cols) cols = 1;
    if (hovered == 6 && cols > tall_map_cols && rows > tall_map_cols) cols = tall_map_cols;
    if (rows < 1) rows = cols > tall_map_cols ? tall_map_cols : max_map_rows;
    if (rows > max_map_rows) rows = 1;
    if (hovered == 8 && rows > tall_map_cols && cols >= tall_map_cols) rows = tall_map_cols;
    return sizes;
}

// The numbers after one menu frame: with the left button alone down now, the
// hovered item's step and the tile-size limits; the map-size limits always.
constexpr MenuSizes menu_frame_sizes(MenuSizes sizes, int hovered, int buttons_now, bool shift, int image_width,
                                     int image_height) {
    if (buttons_now == 1)
        sizes = limit_tile_sizes(step_menu_item(sizes, hovered), sizes, shift, image_width, image_height);
    return limit_map_sizes(sizes, hovered);
}

// A held left button: the first frame pauses 0.2 s, the following ones 0.02 s.
constexpr double step_pause(int repeat_flag) { return repeat_flag == 0 ? 0.2 : 0.02; }

// The repeat flag after a shown frame: cleared when no button is down, set by the
// left button alone, kept for any other combination.
constexpr int next_repeat_flag(int repeat_flag, int buttons_now) {
    if (buttons_now == 0) return 0;
    if (buttons_now == 1) return 1;
    return repeat_flag;
}
