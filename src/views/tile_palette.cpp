// The tile palette: the whole tile-set cut into tiles and drawn scaled into
// palette_bitmap every frame, picking with the left button, and the blinking
// frame around the selected tile. The bitmap is drawn again only when what it
// shows changes.
#include "core/editor_state.h"
#include "core/input.h"
#include "core/still_frames.h"
#include "platform/platform.h"
#include "views/palette_rules.h"
#include "views/views.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cmath>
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
    int block_cols = 1, block_rows = 1;  // the palette block the frame spans
    int grey = 0;
    bool has_tiles = false;
    std::uint64_t picture_generation = 0;  // a changed tile-set image comes with a new generation
    bool operator==(const PaletteLook&) const = default;
};

PaletteLook drawn_look;          // what palette_bitmap holds; generation 0 = nothing yet
PaletteLook look_before_update;  // what it held when the editor's frame began
int blinks = 0;                  // times the frame alone was drawn again in a new colour
int blinks_on_screen = 0;        // of them, those the screen shows

// Whether two looks differ in the frame's colour alone.
bool only_blink_differs(PaletteLook a, const PaletteLook& b) {
    a.grey = b.grey;
    return a == b;
}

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

// Around the selected tile, or around the whole block picked from the palette:
// from the top-left tile's frame corner to the bottom-right tile's.
static void draw_selection_frame(const PaletteLook& look, PaletteCell cell) {
    SelectionFrame frame = selection_frame(look.selected, look.cols, cell, look.scroll_x, look.scroll_y);
    const int last = look.selected + (look.block_rows - 1) * look.cols + look.block_cols - 1;
    SelectionFrame far = selection_frame(last, look.cols, cell, look.scroll_x, look.scroll_y);
    al_draw_rectangle(frame.x1, frame.y1, far.x2, far.y2, al_map_rgb(look.grey, look.grey, look.grey), 1);
}

// The frame's pixels in palette_bitmap: the outline one pixel wide on its corners' pixels.
static void selection_frame_bounds(const PaletteLook& look, int& x, int& y, int& w, int& h) {
    PaletteCell cell = palette_cell_size(look.tile_width, look.tile_height, look.scale);
    SelectionFrame frame = selection_frame(look.selected, look.cols, cell, look.scroll_x, look.scroll_y);
    const int last = look.selected + (look.block_rows - 1) * look.cols + look.block_cols - 1;
    SelectionFrame far = selection_frame(last, look.cols, cell, look.scroll_x, look.scroll_y);
    const int x1 = std::max(0, static_cast<int>(std::floor(frame.x1)) - 1);
    const int y1 = std::max(0, static_cast<int>(std::floor(frame.y1)) - 1);
    const int x2 = std::min(palette_width, static_cast<int>(std::ceil(far.x2)) + 2);
    const int y2 = std::min(palette_height, static_cast<int>(std::ceil(far.y2)) + 2);
    x = x1;
    y = y1;
    w = x2 - x1;
    h = y2 - y1;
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

namespace {

// A left-button drag that started on a palette tile: the tile pressed.
struct PaletteDrag {
    bool on = false;
    int row = 0, column = 0;
};
PaletteDrag palette_drag;

// The tiles between the pressed one and the pointer along one axis, cut to the
// tile-set and to the cells the pick area shows (x 11 to 409, y 461 to 589).
IndexSpan drag_span(int pressed, int pointer, int low_point, int high_point, int origin, int scroll, float size,
                    int count) {
    IndexSpan visible{palette_cell_under(low_point, origin, scroll, size),
                      palette_cell_under(high_point, origin, scroll, size)};
    return block_span(pressed, palette_cell_under(pointer, origin, scroll, size), count, visible);
}

// The block the drag spans now becomes the brush, its top-left tile the selected tile.
void select_dragged_block(PaletteCell cell) {
    IndexSpan columns =
        drag_span(palette_drag.column, mouse_x, 11, 409, palette_screen_x, palette_scroll_x, cell.width, tileset_cols);
    IndexSpan rows =
        drag_span(palette_drag.row, mouse_y, 461, 589, palette_screen_y, palette_scroll_y, cell.height, tileset_rows);
    selected_tile = rows.first * tileset_cols + columns.first;
    set_brush(brush_of_tiles(rows, columns, tileset_cols));
}

// The palette block the brush is, when it is one: its width and height from
// the selected tile; 1 x 1 otherwise.
void palette_block_size(int& cols, int& rows) {
    cols = rows = 1;
    if (!brush.block() || tileset_cols <= 0 || selected_tile < 0) return;
    const int row = selected_tile / tileset_cols, column = selected_tile % tileset_cols;
    if (column + brush.width > tileset_cols || row + brush.height > tileset_rows) return;
    if (brush_of_tiles({row, row + brush.height - 1}, {column, column + brush.width - 1}, tileset_cols) == brush) {
        cols = brush.width;
        rows = brush.height;
    }
}

}  // namespace

// The pick reads the pointer before the selection frame is placed, so the
// frame shows the tile picked in this very frame. A press on a tile starts a
// drag that selects the block of tiles up to the pointer until the release; a
// click is a drag of one tile.
void update_tile_palette(int* blink_counter, int* blink_phase) {
    bool has_tiles = tileset_cols > 0 && tileset_rows > 0 && tileset_bitmap;
    fill_palette_index();
    PaletteCell cell = palette_cell_size(tile_width, tile_height, palette_scale);
    int picked = palette_pick(mouse_x, mouse_y, mouse_buttons, tileset_cols, tileset_rows, cell, palette_scroll_x,
                              palette_scroll_y);
    if (mouse_buttons != 1) palette_drag.on = false;
    // A tool dragging on the map keeps the pointer, also over the palette.
    if (picked >= 0 && !pointer_captured() && buttons_pressed(1))
        palette_drag = {true, picked / tileset_cols, picked % tileset_cols};
    if (palette_drag.on && has_tiles) {
        select_dragged_block(cell);
    } else if (picked >= 0 && !pointer_captured()) {
        selected_tile = picked;
        reset_brush();
    }
    selected_tile = selection_in_range(selected_tile, tileset_cols, tileset_rows);
    int block_cols = 1, block_rows = 1;
    palette_block_size(block_cols, block_rows);

    Blink blink = next_blink({*blink_counter, *blink_phase});
    blink = settle_blink(blink, tileset_chosen());
    *blink_counter = blink.counter;
    *blink_phase = blink.phase;

    PaletteLook look{tileset_bitmap, tile_width,          tile_height,      tileset_cols,
                     tileset_rows,   palette_scale,       palette_scroll_x, palette_scroll_y,
                     selected_tile,  block_cols,          block_rows,       selection_grey(blink),
                     has_tiles,      picture_generation()};
    look_before_update = drawn_look;
    if (look.has_tiles && look.grey != drawn_look.grey && only_blink_differs(look, drawn_look) &&
        can_show_frame_region()) {
        // The frame is drawn over itself in its new colour; nothing else changed.
        al_set_target_bitmap(palette_bitmap);
        draw_selection_frame(look, palette_cell_size(look.tile_width, look.tile_height, look.scale));
        drawn_look = look;
        ++blinks;
    } else if (!(look == drawn_look)) {
        draw_palette(look);
        drawn_look = look;
        ++palette_version;
    }
    // Setting a target binds a framebuffer even when it is the target already.
    if (al_get_target_bitmap() != al_get_backbuffer(display)) al_set_target_backbuffer(display);
}

void show_palette_blink() {
    if (blinks == blinks_on_screen) return;
    blinks_on_screen = blinks;
    int x, y, w, h;
    selection_frame_bounds(drawn_look, x, y, w, h);
    if (w <= 0 || h <= 0) return;
    if (!frame_drawn()) {  // a drawn frame has put the whole palette on the back buffer
        al_set_target_backbuffer(display);
        al_draw_bitmap_region(palette_bitmap, x, y, w, h, palette_screen_x + x, palette_screen_y + y, 0);
    }
    note_changed_part(palette_screen_x + x, palette_screen_y + y, w, h);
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
    draw_brush_preview();
    if (redrawn) draw_palette(drawn_look);
}
