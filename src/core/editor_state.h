// The editor's shared state: every process-wide variable under its own name.
// All parts of the program read and write these directly; there are no accessors.
// The three layer grids are fixed arrays of 100 page slots of 200 x 1000 cells.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <cstdint>
#include <string>
#include <vector>

// Grid geometry: 100 page slots (page 0 unused), 200 rows of 1000 cells each.
constexpr int grid_pages = 100;
constexpr int grid_rows = 200;
constexpr int grid_cols = 1000;
constexpr int page_cells = grid_rows * grid_cols;    // 200000
constexpr int grid_cells = grid_pages * page_cells;  // 20000000
constexpr int max_page = 99;
constexpr int max_map_rows = 1000;
constexpr int max_map_cols = 1000;
constexpr int tall_map_cols = 200;  // maps of more than 200 rows have at most this many columns

constexpr int ui_text_lines = 60;
constexpr int tileset_name_entry = 29;
extern const char* const no_tileset_name;  // "???": no tile-set image chosen

// Map geometry, pages and layers
extern int map_rows;
extern int map_cols;
extern int tile_height;
extern int tile_width;
extern int current_page;
extern int page_count;
extern int active_layer;
extern int tile_count;

// Layer grids: a cell is a tile number (0 or more) or -1 for empty.
extern std::int32_t layer1_cells[grid_cells];
extern std::int32_t layer2_cells[grid_cells];
extern std::int32_t layer3_cells[grid_cells];

// Tile-set
extern ALLEGRO_BITMAP* tileset_bitmap;
extern int tileset_cols;
extern int tileset_rows;
extern int selected_tile;
extern std::vector<std::vector<int>> palette_index;  // [row][column], sized to the tile-set
extern float palette_scale;

// View and palette scrolling
extern int view_scroll_x;
extern int view_scroll_y;
extern int palette_scroll_x;
extern int palette_scroll_y;

// Input snapshot and command
extern ALLEGRO_MOUSE_STATE mouse_state;
extern ALLEGRO_KEYBOARD_STATE keyboard_state;
extern int mouse_x;
extern int mouse_y;
extern int mouse_buttons;
extern int command;

// Text table: entry i is line i + 1 of txt88.txt
extern std::string ui_text[ui_text_lines];

// Allegro resources
extern ALLEGRO_DISPLAY* display;
extern ALLEGRO_BITMAP* view_bitmap;
extern ALLEGRO_BITMAP* panel_bitmap;
extern ALLEGRO_BITMAP* palette_bitmap;
extern ALLEGRO_BITMAP* file_list_bitmap;
extern ALLEGRO_FONT* font_14;
extern ALLEGRO_FONT* font_16;
extern ALLEGRO_FONT* font_18;
extern ALLEGRO_FONT* font_20;
extern ALLEGRO_FONT* font_28;

// Where cell (page, row, column) lives in a layer grid. Maps of up to 200 rows use
// page x 200000 + row x 1000 + column. Rows from 200 on (possible only while the map
// has at most 200 columns) are stored in the unused columns 200..999 of the page's
// first 200 rows: row r goes to slot row r mod 200, at column (r div 200) x 200 + c.
constexpr int cell_index(int page, int row, int column) {
    return page * page_cells + (row % grid_rows) * grid_cols + (row / grid_rows) * tall_map_cols + column;
}

// Whether (row, column) has a slot of its own in a page: the whole 200 x 1000 page,
// and rows 200..999 of the first 200 columns.
constexpr bool cell_addressable(int row, int column) {
    if (row < 0 || column < 0) return false;
    if (row < grid_rows) return column < grid_cols;
    return row < max_map_rows && column < tall_map_cols;
}

// How many cells of map row `row` (from column 0) have a slot of their own: a map
// can only be more than 200 rows tall while it is at most 200 columns wide, and
// even a map size that broke that rule must not write into other rows or past the grid.
int map_row_cells(int row);

// The grid of a layer number (1, 2, 3), or null for any other number.
std::int32_t* layer_cells(int layer);

// Whether ui_text entry 29 names a chosen tile-set image (is not "???").
bool tileset_chosen();
