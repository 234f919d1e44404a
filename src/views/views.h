// What the editor draws and hit-tests every frame: the map view, the lower
// panel, the tile palette and the control panel with layer and page navigation.
#pragma once

void render_map_view();
void draw_lower_panel();
void update_tile_palette(int* blink_counter, int* blink_phase);
void update_control_panel();
