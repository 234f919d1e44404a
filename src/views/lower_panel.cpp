// The static lower panel, drawn once into panel_bitmap on entering the editor.
#include "core/editor_state.h"
#include "views/views.h"

void draw_lower_panel() {
    al_set_target_bitmap(panel_bitmap);
    al_clear_to_color(al_map_rgb(80, 120, 120));
    al_set_target_backbuffer(display);
}
