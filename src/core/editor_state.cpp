// Definitions and initial values of the editor's shared state.
// The document lives for the whole run; clear_all_layers empties its grids
// again at start-up.
#include "core/editor_state.h"

#include "picture/screen_geometry.h"

#include <algorithm>
#include <utility>

// Holds the one copy of the map, view, input and drawing state that the rest of the editor reads
// and writes directly. The display, bitmaps and fonts start null, so they must be created before
// anything draws with them. Brush changes go through set_brush, which moves brush_version along;
// the palette index is derived from the tile-set's row and column counts.
MapDocument map_document{no_tileset_name, MapSize{60, 60, 15, 10, 0}, {}};

int current_page = 1;
int active_layer = 1;
int tile_count = 0;

ALLEGRO_BITMAP* tileset_bitmap = nullptr;
int tileset_cols = 0;
int tileset_rows = 0;
int selected_tile = 0;
Brush brush;
int brush_version = 0;
bool layer_hidden[4] = {};
std::vector<std::vector<int>> palette_index;
float palette_scale = 1.0f;

int view_scroll_x = 0;
int view_scroll_y = 0;
int view_step = view_step_1to1;
int palette_scroll_x = 0;
int palette_scroll_y = 0;

ALLEGRO_MOUSE_STATE mouse_state;
ALLEGRO_KEYBOARD_STATE keyboard_state;
int mouse_x = 0;
int mouse_y = 0;
int mouse_buttons = 0;
int mouse_wheel = 0;
int command = 0;

ALLEGRO_DISPLAY* display = nullptr;
ALLEGRO_BITMAP* view_bitmap = nullptr;
ALLEGRO_BITMAP* panel_bitmap = nullptr;
ALLEGRO_BITMAP* palette_bitmap = nullptr;
ALLEGRO_BITMAP* file_list_bitmap = nullptr;
ALLEGRO_FONT* font_14 = nullptr;
ALLEGRO_FONT* font_16 = nullptr;
ALLEGRO_FONT* font_18 = nullptr;
ALLEGRO_FONT* font_20 = nullptr;
ALLEGRO_FONT* font_28 = nullptr;

LayerGrid* layer_cells(int layer) {
    switch (layer) {
        case 1: return &layer1_cells;
        case 2: return &layer2_cells;
        case 3: return &layer3_cells;
        default: return nullptr;
    }
}

void set_brush(Brush block) {
    // An equal block leaves brush_version alone, so paint_block keeps its stored copy of the
    // brush.
    if (block == brush) return;
    brush = std::move(block);
    ++brush_version;
}

void reset_brush() { set_brush({}); }

void fill_palette_index() {
    // A negative count becomes 0, as resize would take it for a huge unsigned size.
    int rows = std::max(tileset_rows, 0);
    int cols = std::max(tileset_cols, 0);
    palette_index.resize(rows);
    for (int r = 0; r < rows; ++r) {
        palette_index[r].resize(cols);
        // With 8 columns, row 2, column 3 holds 2 x 8 + 3 = 19.
        for (int c = 0; c < cols; ++c) palette_index[r][c] = r * cols + c;
    }
}
