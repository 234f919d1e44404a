// What the editor draws and hit-tests every frame: the map view, the lower
// panel, the tile palette and the control panel with layer and page navigation.
#pragma once

#include "core/map_render.h"
#include "core/still_frames.h"

// The map view drawn again into view_bitmap; render_map_view (core) also counts the tiles.
void draw_map_view();
void draw_lower_panel();
void update_tile_palette(int* blink_counter, int* blink_phase);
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
void update_control_panel();
// What the control panel draws from, hit-testing the pointer at (x, y).
FrameKey control_panel_key(int x, int y, int buttons);
