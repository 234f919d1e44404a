// The tile palette: the whole tile-set cut into tiles and drawn scaled into
// palette_bitmap every frame, picking with the left button (the pick is
// returned for the loop to make), and the blinking frame around the selected
// tile. The bitmap is drawn again only when what it shows changes.
#include "core/editor_state.h"
#include "core/input.h"
#include "core/palette_rules.h"
#include "core/still_frames.h"
#include "core/terrain_brush.h"
#include "platform/platform.h"
#include "views/views.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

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
    bool terrains = false;                 // the terrain palette instead of the tiles
    int sets_version = 0;
    PickedTerrain picked, hovered;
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

// The line the terrain palette shows when the tile-set has no terrain sets.
const char* const no_terrain_line = "No terrain: tarvilo terrain init, or import a map with it";

// A terrain's tile, or a square of its colour when it has none in the tile-set.
static void draw_terrain_slot(const PaletteLook& look, const TerrainSet& set, int terrain, float x, float y,
                              PaletteCell cell) {
    const Terrain& t = set.terrains[static_cast<std::size_t>(terrain) - 1];
    const int tile = terrain_tile(set, terrain);
    if (tile >= 0 && tile < look.cols * look.rows) {
        const float sx = static_cast<float>(look.tile_width * (tile % look.cols));
        const float sy = static_cast<float>(look.tile_height * (tile / look.cols));
        al_draw_scaled_bitmap(look.tileset, sx, sy, look.tile_width - 1, look.tile_height - 1, x, y, cell.width,
                              cell.height, 0);
    } else {
        unsigned r = 128, g = 128, b = 128;
        if (std::sscanf(t.colour.c_str(), "#%2x%2x%2x", &r, &g, &b) != 3) r = g = b = 128;
        al_draw_filled_rectangle(x, y, x + cell.width - 1, y + cell.height - 1, al_map_rgb(r, g, b));
    }
    // The name under the tile, kept to its slot.
    int cx, cy, cw, ch;
    al_get_clipping_rectangle(&cx, &cy, &cw, &ch);
    const TerrainSlot slot = terrain_slot_size(cell.width, cell.height);
    const int left = std::max(cx, static_cast<int>(x)), top = std::max(cy, static_cast<int>(y + cell.height));
    const int right = std::min(cx + cw, static_cast<int>(x + slot.width)),
              bottom = std::min(cy + ch, static_cast<int>(y + slot.height));
    if (right > left && bottom > top) {
        al_set_clipping_rectangle(left, top, right - left, bottom - top);
        al_draw_text(font_14, al_map_rgb(230, 230, 200), x + 1, y + cell.height, ALLEGRO_ALIGN_LEFT, t.name.c_str());
        al_set_clipping_rectangle(cx, cy, cw, ch);
    }
}

// The terrains of each set in a row of slots, the picked one framed; the name
// of the terrain under the pointer in full along the palette's foot.
static void draw_terrain_palette(const PaletteLook& look, PaletteCell cell) {
    const ALLEGRO_COLOR text = al_map_rgb(230, 230, 200);
    if (terrain_sets.sets.empty()) {
        const std::string line = terrain_file_problem.empty() ? no_terrain_line : terrain_file_problem;
        al_draw_text(font_14, text, 6, 6, ALLEGRO_ALIGN_LEFT, line.c_str());
        return;
    }
    const TerrainSlot slot = terrain_slot_size(cell.width, cell.height);
    for (std::size_t s = 0; s < terrain_sets.sets.size(); ++s) {
        const TerrainSet& set = terrain_sets.sets[s];
        const float y = static_cast<float>(s) * slot.height - look.scroll_y + palette_draw_offset;
        if (y > palette_height || y + slot.height < 0) continue;
        for (std::size_t t = 0; t < set.terrains.size(); ++t) {
            const float x = static_cast<float>(t) * slot.width - look.scroll_x + palette_draw_offset;
            if (x > palette_width || x + slot.width < 0) continue;
            draw_terrain_slot(look, set, static_cast<int>(t) + 1, x, y, cell);
            if (look.picked == PickedTerrain{static_cast<int>(s), static_cast<int>(t) + 1})
                al_draw_rectangle(x - 0.5f, y - 0.5f, x + cell.width + 0.5f, y + cell.height + 0.5f,
                                  al_map_rgb(look.grey, look.grey, look.grey), 1);
        }
    }
    if (look.hovered.set >= 0) {
        const TerrainSet& set = terrain_sets.sets[static_cast<std::size_t>(look.hovered.set)];
        const std::string name =
            set.name + ": " + set.terrains[static_cast<std::size_t>(look.hovered.terrain) - 1].name;
        al_draw_filled_rectangle(0, palette_height - 18, palette_width, palette_height, al_map_rgb(20, 30, 30));
        al_draw_text(font_14, text, 6, palette_height - 17, ALLEGRO_ALIGN_LEFT, name.c_str());
    }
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
    if (look.terrains) {
        if (look.has_tiles) draw_terrain_palette(look, cell);
    } else if (look.has_tiles) {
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

// The block the drag spans now, to become the brush, its top-left tile the selected tile.
PalettePick dragged_block(PaletteCell cell) {
    IndexSpan columns =
        drag_span(palette_drag.column, mouse_x, 11, 409, palette_screen_x, palette_scroll_x, cell.width, tileset_cols);
    IndexSpan rows =
        drag_span(palette_drag.row, mouse_y, 461, 589, palette_screen_y, palette_scroll_y, cell.height, tileset_rows);
    return {PalettePick::block, rows.first * tileset_cols + columns.first, brush_of_tiles(rows, columns, tileset_cols)};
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

// A press on a tile starts a drag that selects the block of tiles up to the
// pointer until the release; a click is a drag of one tile.
PalettePick read_tile_palette() {
    bool has_tiles = tileset_cols > 0 && tileset_rows > 0 && tileset_bitmap;
    PaletteCell cell = palette_cell_size(tile_width, tile_height, palette_scale);
    if (palette_shows_terrains) {
        // A press on a terrain's slot picks it.
        palette_drag.on = false;
        if (!has_tiles || mouse_buttons != 1 || !buttons_pressed(1) || pointer_captured() ||
            !in_palette_pick_area(mouse_x, mouse_y))
            return {};
        const PickedTerrain t =
            terrain_under(mouse_x, mouse_y, cell.width, cell.height, palette_scroll_x, palette_scroll_y);
        if (t.set < 0) return {};
        PalettePick pick;
        pick.kind = PalettePick::terrain_pick;
        pick.terrain_set = t.set;
        pick.terrain = t.terrain;
        return pick;
    }
    int picked = palette_pick(mouse_x, mouse_y, mouse_buttons, tileset_cols, tileset_rows, cell, palette_scroll_x,
                              palette_scroll_y);
    if (mouse_buttons != 1) palette_drag.on = false;
    // A tool dragging on the map keeps the pointer, also over the palette.
    if (picked >= 0 && !pointer_captured() && buttons_pressed(1))
        palette_drag = {true, picked / tileset_cols, picked % tileset_cols};
    if (palette_drag.on && has_tiles) return dragged_block(cell);
    if (picked >= 0 && !pointer_captured()) return {PalettePick::one_tile, picked, {}};
    return {};
}

void draw_tile_palette(Blink blink) {
    bool has_tiles = tileset_cols > 0 && tileset_rows > 0 && tileset_bitmap;
    int block_cols = 1, block_rows = 1;
    palette_block_size(block_cols, block_rows);

    PaletteLook look{tileset_bitmap,
                     tile_width,
                     tile_height,
                     tileset_cols,
                     tileset_rows,
                     palette_scale,
                     palette_scroll_x,
                     palette_scroll_y,
                     selected_tile,
                     block_cols,
                     block_rows,
                     selection_grey(blink),
                     has_tiles,
                     picture_generation(),
                     false,
                     0,
                     {},
                     {}};
    if (palette_shows_terrains) {
        look.terrains = true;
        look.sets_version = terrain_sets_version;
        look.picked = picked_terrain;
        const PaletteCell cell = palette_cell_size(tile_width, tile_height, palette_scale);
        if (in_palette_pick_area(mouse_x, mouse_y))
            look.hovered = terrain_under(mouse_x, mouse_y, cell.width, cell.height, palette_scroll_x, palette_scroll_y);
        look.selected = 0;
        look.block_cols = look.block_rows = 1;
    }
    look_before_update = drawn_look;
    // The terrains' frame is not the tiles' one: the terrain palette is drawn whole.
    if (look.has_tiles && !look.terrains && look.grey != drawn_look.grey && only_blink_differs(look, drawn_look) &&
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
