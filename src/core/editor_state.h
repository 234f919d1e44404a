// The editor's shared state: every process-wide variable under its own name.
// Views and screens read them and draw into the shared bitmaps; core, the
// commands and the loop write them. There are no accessors.
// The map itself is the one MapDocument below; its design names are references into it.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "core/ui_text.h"
#include "model/brush.h"
#include "model/grid.h"
#include "model/map_document.h"

#include <cstdint>
#include <string>
#include <vector>

// The map the editor holds: its cells, sizes, pages in use and tile-set name.
// Nothing else keeps a copy of any of it.
extern MapDocument map_document;

// The document under the editor's names.
inline int& map_rows = map_document.size.map_rows;
inline int& map_cols = map_document.size.map_cols;
inline int& tile_height = map_document.size.tile_height;
inline int& tile_width = map_document.size.tile_width;
inline LayerGrid& layer1_cells = map_document.layers[0];  // a cell is a tile number (0 or more) or -1 for empty
inline LayerGrid& layer2_cells = map_document.layers[1];
inline LayerGrid& layer3_cells = map_document.layers[2];

// page_count is one more than the document's pages in use: read and assigned
// as an int, it reads and writes those pages.
struct PageCount {
    operator int() const { return map_document.size.pages + 1; }
    PageCount& operator=(int count) {
        map_document.size.pages = count - 1;
        return *this;
    }
};
inline PageCount page_count;

// Whether a tile-set image is named (the name is not "???").
inline bool tileset_chosen() { return map_document.names_tileset(); }

// Pages and layers shown
extern int current_page;
extern int active_layer;
extern int tile_count;
// Layers hidden from the map view (index 1 to 3); painting still acts on them.
extern bool layer_hidden[4];

// Tile-set
extern ALLEGRO_BITMAP* tileset_bitmap;
extern int tileset_cols;
extern int tileset_rows;
extern int selected_tile;
// What painting lays down: one cell (selected_tile) or a block of tiles.
// brush_version counts its changes, for what is drawn from it.
extern Brush brush;
extern int brush_version;
void set_brush(Brush block);
// Back to the brush of one cell, selected_tile.
void reset_brush();
extern std::vector<std::vector<int>> palette_index;  // [row][column], sized to the tile-set
// palette_index[r][c] = r x tileset_cols + c, sized to the tile-set (each
// editor frame), so any number of rows and columns of tiles is offered.
void fill_palette_index();
extern float palette_scale;

// View and palette scrolling
extern int view_scroll_x;
extern int view_scroll_y;
// The map view's zoom step (picture/screen_geometry.h: view_step_scale), 1:1
// on entering the editor from the menu.
extern int view_step;
extern int palette_scroll_x;
extern int palette_scroll_y;

// Input snapshot and command
extern ALLEGRO_MOUSE_STATE mouse_state;
extern ALLEGRO_KEYBOARD_STATE keyboard_state;
extern int mouse_x;
extern int mouse_y;
extern int mouse_buttons;
extern int mouse_wheel;  // the wheel's position, as mouse_x and mouse_y lag
// The control under the pointer this frame (views/control_rules.h names the
// editor's, screens/menu_rules.h the menu's), 0 for none: each poll clears it
// and the loop sets it from what the control panel or the screen returns.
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
