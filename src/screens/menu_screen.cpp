// The menu screen: tile size, map size and the tile-set image.
#include "core/editor_state.h"
#include "core/main_loop.h"
#include "platform/platform.h"
#include "screens/screens.h"

static bool pointer_on_exit_button() { return mouse_x >= 359 && mouse_x <= 439 && mouse_y >= 461 && mouse_y <= 481; }

// Leaving: scroll offsets back to 0 and, while no image is chosen, a one-tile
// tile-set of the tile size in (58, 88, 88).
static void leave_menu() {
    palette_scroll_x = palette_scroll_y = view_scroll_x = view_scroll_y = 0;
    if (!tileset_chosen()) {
        if (tileset_bitmap) al_destroy_bitmap(tileset_bitmap);
        tileset_bitmap = al_create_bitmap(tile_width, tile_height);
        al_set_target_bitmap(tileset_bitmap);
        al_clear_to_color(al_map_rgb(58, 88, 88));
    }
}

void run_menu_screen() {
    for (;;) {
        if (al_key_down(&keyboard_state, ALLEGRO_KEY_ESCAPE)) break;
        poll_input();
        al_set_target_backbuffer(display);
        al_clear_to_color(al_map_rgb(0, 0, 0));
        if (pointer_on_exit_button() && mouse_buttons == 1) break;
        show_frame();
        pause_seconds(0.001);
    }
    leave_menu();
}

void choose_tileset_file() {}
