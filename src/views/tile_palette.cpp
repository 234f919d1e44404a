// The tile palette: the tile-set drawn scaled into palette_bitmap, and picking.
#include "core/editor_state.h"
#include "views/views.h"

void update_tile_palette(int* /*blink_counter*/, int* /*blink_phase*/) {
    al_set_target_bitmap(palette_bitmap);
    al_clear_to_color(al_map_rgb(44, 66, 66));
    al_set_target_backbuffer(display);
}
