// What the editor draws and hit-tests every frame: the map view, the lower
// panel, the tile palette and the control panel with layer and page navigation.
#pragma once

#include "core/palette_rules.h"
#include "core/still_frames.h"
#include "model/brush.h"
#include "views/layer_page_nav.h"

// The map view drawn again into view_bitmap (render_map_view, map_view.h, also counts the tiles).
void draw_map_view();
void draw_lower_panel();
// What a click or a drag on the palette picks: one tile (the brush becomes
// that one cell) or a block of tiles as the brush, `tile` its top-left.
// With the terrains shown, a click picks a terrain: set index and terrain number.
struct PalettePick {
    enum Kind { none, one_tile, block, terrain_pick } kind = none;
    int tile = 0;
    Brush brush;
    int terrain_set = -1, terrain = 0;
};
// The palette in two stages, so that the selection frame shows the tile picked
// in this very frame: the pick read from the pointer, then, once the loop has
// made it, the palette drawn with the selection frame in the blink's grey.
PalettePick read_tile_palette();
void draw_tile_palette(Blink blink);
// view_bitmap, panel_bitmap and palette_bitmap on the screen, as each editor frame begins.
void draw_editor_bitmaps();
// The same, later in a frame that was skipped until then: with the palette as it was then.
void draw_skipped_editor_bitmaps();
// The brush under the pointer at half alpha over the map view's cells, on the
// back buffer, while the pointer is over the map and no button is down.
void draw_brush_preview();
extern int palette_version;  // counts the palette's redraws, but for the blinking frame's
// The palette's blinking frame, when its colour changed since the screen last
// showed it: the frame is not still, and, when it is being skipped, that part
// of the palette alone is put on the back buffer and shown.
void show_palette_blink();
// The control panel, after the frame's second poll, in two stages: first the
// command buttons and the layer selector, then the readouts and the page
// navigator. Each sets `hovered` to the control under the pointer (see
// control_rules.h); the loop acts on the layer request before the second stage
// (whose readouts show its outcome) and on the page step after it.
struct PanelButtons {
    int hovered = 0;
    LayerRequest layers;
};
PanelButtons update_panel_buttons();
// -1 or 1: a click on a page arrow asks for the previous or the next page.
int update_panel_pages(int& hovered);
// What the control panel draws from, hit-testing the pointer at (x, y).
FrameKey control_panel_key(int x, int y, int buttons);
