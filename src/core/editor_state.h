// The editor's shared state: every process-wide variable under its own name.
// All parts of the program read and write these directly; there are no accessors.
// The three layer grids are the model's LayerGrid, 100 page slots of 200 x 1000 cells.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "core/ui_text.h"
#include "model/grid.h"

#include <cstdint>
#include <string>
#include <vector>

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
extern LayerGrid layer1_cells;
extern LayerGrid layer2_cells;
extern LayerGrid layer3_cells;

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

// How many cells of map row `row` of the current map have a slot of their own.
inline int map_row_cells(int row) { return map_row_cells(row, map_cols); }

// The grid of a layer number (1, 2, 3), or null for any other number.
LayerGrid* layer_cells(int layer);
