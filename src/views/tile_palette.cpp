// The tile palette: the whole tile-set cut into tiles and drawn scaled into
// palette_bitmap every frame, picking with the left button, and the blinking
// frame around the selected tile. The bitmap is drawn again only when what it
// shows changes.
#include "core/editor_state.h"
#include "core/input.h"
#include "core/still_frames.h"
#include "views/palette_rules.h"
#include "views/views.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cstdint>

int palette_version = 0;

namespace {

// Everything palette_bitmap's picture is drawn from.
struct PaletteLook {
    ALLEGRO_BITMAP* tileset = nullptr;
    int tile_width = 0, tile_height = 0;
    int cols = 0, rows = 0;
    float scale = 0;
    int scroll_x = 0, scroll_y = 0;
    int selected = 0;
    int grey = 0;
    bool has_tiles = false;
    std::uint64_t picture_generation = 0;  // a changed tile-set image comes with a new generation
    bool operator==(const PaletteLook&) const = default;
};

PaletteLook drawn_look;          // what palette_bitmap holds; generation 0 = nothing yet
PaletteLook look_before_update;  // what it held when the editor's frame began

}  // namespace

// palette_index[r][c] = r x tileset_cols + c, sized to the tile-set every call,
// so any number of rows and columns of tiles is offered.
static void fill_palette_index() {
    int rows = std::max(tileset_rows, 0);
    int cols = std::max(tileset_cols, 0);
    palette_index.resize(rows);
    for (int r = 0; r < rows; ++r) {
        palette_index[r].resize(cols);
        for (int c = 0; c < cols; ++c) palette_index[r][c] = r * cols + c;
    }
}

// Each tile is drawn from the upper-left (tile_width - 1) x (tile_height - 1) of it, so the
// last pixel column and row of every tile never show. Only the cells that can
// reach into the bitmap are drawn; the others would be cut off anyway.
static void draw_palette_tiles(const PaletteLook& look, PaletteCell cell) {
    CellSpan rows = palette_visible_cells(look.rows, cell.height, look.scroll_y, palette_height);
    CellSpan cols = palette_visible_cells(look.cols, cell.width, look.scroll_x, palette_width);
    bool indexed = look.rows == tileset_rows && look.cols == tileset_cols;
    for (int i = rows.first; i <= rows.last; ++i)
        for (int j = cols.first; j <= cols.last; ++j) {
            int t = indexed ? palette_index[i][j] : i * look.cols + j;
            float source_x = static_cast<float>(look.tile_width * (t % look.cols));
            float source_y = static_cast<float>(look.tile_height * (t / look.cols));
            float x = j * cell.width - look.scroll_x + palette_draw_offset;
            float y = i * cell.height - look.scroll_y + palette_draw_offset;
            al_draw_scaled_bitmap(look.tileset, source_x, source_y, look.tile_width - 1, look.tile_height - 1, x, y,
                                  cell.width, cell.height, 0);
        }
}

static void draw_selection_frame(const PaletteLook& look, PaletteCell cell) {
    SelectionFrame frame = selection_frame(look.selected, look.cols, cell, look.scroll_x, look.scroll_y);
    al_draw_rectangle(frame.x1, frame.y1, frame.x2, frame.y2, al_map_rgb(look.grey, look.grey, look.grey), 1);
}

static void draw_palette(const PaletteLook& look) {
    al_set_target_bitmap(palette_bitmap);
    al_clear_to_color(al_map_rgb(44, 66, 66));
    PaletteCell cell = palette_cell_size(look.tile_width, look.tile_height, look.scale);
    if (look.has_tiles) {
        draw_palette_tiles(look, cell);
        draw_selection_frame(look, cell);
    }
    al_set_target_backbuffer(display);
}

// The pick reads the pointer before the selection frame is placed, so the
// frame shows the tile picked in this very frame.
void update_tile_palette(int* blink_counter, int* blink_phase) {
    bool has_tiles = tileset_cols > 0 && tileset_rows > 0 && tileset_bitmap;
    fill_palette_index();
    PaletteCell cell = palette_cell_size(tile_width, tile_height, palette_scale);
    int picked = palette_pick(mouse_x, mouse_y, mouse_buttons, tileset_cols, tileset_rows, cell, palette_scroll_x,
                              palette_scroll_y);
    // A tool dragging on the map keeps the pointer, also over the palette.
    if (picked >= 0 && !pointer_captured()) selected_tile = picked;
    selected_tile = selection_in_range(selected_tile, tileset_cols, tileset_rows);

    Blink blink = next_blink({*blink_counter, *blink_phase});
    blink = settle_blink(blink, tileset_chosen());
    *blink_counter = blink.counter;
    *blink_phase = blink.phase;

    PaletteLook look{tileset_bitmap, tile_width,          tile_height,      tileset_cols,  tileset_rows,
                     palette_scale,  palette_scroll_x,    palette_scroll_y, selected_tile, selection_grey(blink),
                     has_tiles,      picture_generation()};
    look_before_update = drawn_look;
    if (!(look == drawn_look)) {
        draw_palette(look);
        drawn_look = look;
        ++palette_version;
    }
    al_set_target_backbuffer(display);
}

void draw_editor_bitmaps() {
    al_draw_bitmap(view_bitmap, 0, 0, 0);
    al_draw_bitmap(panel_bitmap, 0, 450, 0);
    al_draw_bitmap(palette_bitmap, 10, 460, 0);
}

// The palette as the frame began with it goes under the rest of the frame.
void draw_skipped_editor_bitmaps() {
    bool redrawn = !(look_before_update == drawn_look) && look_before_update.picture_generation != 0;
    if (redrawn) draw_palette(look_before_update);
    draw_editor_bitmaps();
    if (redrawn) draw_palette(drawn_look);
}
