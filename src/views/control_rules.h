// The small computations of the control panel, the layer selector and the page
// navigator: hot zones, the zoom ratio text, the page step rules and the page
// bookkeeping. No drawing and no shared state here, so tests call them directly.
#pragma once

#include "model/grid.h"

// The numbers `command` holds for the control under the pointer: the six
// command buttons are 1 to 6, the page arrows 11 and 12, the layer buttons 21 to 23.
constexpr int no_command = 0;
constexpr int menu_command = 1;
constexpr int save_command = 2;
constexpr int load_command = 3;
constexpr int info_command = 4;
constexpr int clear_command = 5;
constexpr int quit_command = 6;

// Command button n (1..6) sits in row (n - 1) / 2 and column (n - 1) % 2; these
// are its bottom edge Y and right edge R, from which every other position follows.
constexpr int command_button_y(int n) { return 542 + 24 * ((n - 1) / 2); }
constexpr int command_button_r(int n) { return 682 + 106 * ((n - 1) % 2); }
constexpr int command_label_x(int n) { return 636 + 102 * ((n - 1) % 2); }

// The face's own edges are outside its hot zone (strict bounds), so a pointer on
// an edge or in the gap between two buttons chooses nothing.
constexpr bool in_command_button(int n, int x, int y) {
    int r = command_button_r(n), b = command_button_y(n);
    return r - 100 < x && x < r + 2 && b - 18 < y && y < b + 2;
}

// The command button (1..6) under the pointer, 0 for none.
constexpr int command_button_at(int x, int y) {
    for (int n = 1; n <= 6; ++n)
        if (in_command_button(n, x, y)) return n;
    return 0;
}

// Layer button k (1..3): x strictly inside its face, y from 494 to 511.
constexpr int layer_button_left(int k) { return 665 + 30 * k; }
constexpr bool in_layer_button(int k, int x, int y) {
    return layer_button_left(k) < x && x < layer_button_left(k) + 25 && y >= 494 && y <= 511;
}

// Layer buttons 2 and 3 are offered only once a tile-set image is chosen.
constexpr int layer_buttons_shown(bool tileset_chosen) { return tileset_chosen ? 3 : 1; }

// Page arrows, bounds included; command 11 is the previous arrow, 12 the next.
constexpr int previous_page_command = 11;
constexpr int next_page_command = 12;
constexpr bool in_previous_arrow(int x, int y) { return x >= 717 && x <= 729 && y >= 464 && y <= 476; }
constexpr bool in_next_arrow(int x, int y) { return x >= 768 && x <= 780 && y >= 464 && y <= 476; }
constexpr int layer_command(int layer) { return 20 + layer; }

// Zoom ratio of the palette, found by exact comparison of 4 x scale; the scale
// only ever takes the five values below, and any other shows no ratio ("").
inline const char* zoom_ratio_text(float scale) {
    float quarters = 4 * scale;
    if (quarters == 2) return "4:1";
    if (quarters == 3) return "2:1";
    if (quarters == 4) return "1:1";
    if (quarters == 6) return "1:2";
    if (quarters == 8) return "1:4";
    return "";
}

constexpr bool may_step_to_previous_page(int page) { return page > 1; }

// Only layer 1 opens a page beyond those in use, and only from a page on which it
// holds a tile; layers 2 and 3 move only among the pages already in use.
constexpr bool may_step_to_next_page(int layer, int tiles, int page, int pages_plus_one) {
    if (layer == 1) return tiles > 0 && page < max_page;
    return page < pages_plus_one - 1;
}

// page_count (`count`) is one more than the pages in use. The current page comes into use
// once it is reached; then, while layer 1 is active and its current page is empty,
// the count drops by one a frame until it meets the current page, where the two
// rules cancel. A count that fell behind the current page (a drag that paints the
// last page and opens the next one in the same frame) is brought up to it the same
// way, so the count never falls below the current page and never below 1.
constexpr int page_count_after_frame(int count, int page, int tiles, int layer) {
    if (page >= count) count = page + 1;
    if (tiles == 0 && layer == 1) count = count - 1;
    return count;
}
