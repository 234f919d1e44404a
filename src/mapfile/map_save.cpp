// Saving the map set: the file code writes map1.txt to map3.txt safely; here
// the editor's state is handed to it and the outcome is shown in a box.
#include "core/editor_state.h"
#include "core/main_loop.h"
#include "mapfile/map_files.h"
#include "mapfile/map_set.h"
#include "platform/platform.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

const char* const save_failed_fallback = "Save failed: old map kept";
const char* const bad_sizes_fallback = "Map file has bad sizes";
const char* const image_unreadable_fallback = "Tile-set cannot be read";

const char* box_text(int entry, const char* fallback) {
    return ui_text[entry].empty() ? fallback : ui_text[entry].c_str();
}

void draw_red_box(const char* text) {
    al_draw_filled_rectangle(250, 230, 550, 270, al_map_rgb(150, 20, 20));
    al_draw_rectangle(250, 230, 550, 270, al_map_rgb(180, 180, 180), 2);
    al_draw_text(font_20, al_map_rgb(180, 180, 180), 400, 238, ALLEGRO_ALIGN_CENTRE, text);
}

void wait_for_release() {
    while (mouse_buttons != 0) {
        poll_input();
        pause_seconds(0.001);
    }
}

// The text sits at x = 404 although the box is centred on 400.
static void draw_save_confirmation() {
    al_draw_filled_rectangle(300, 230, 500, 270, al_map_rgb(200, 200, 200));
    al_draw_rectangle(300, 230, 500, 270, al_map_rgb(20, 20, 20), 2);
    al_draw_rectangle(305, 235, 495, 265, al_map_rgb(90, 90, 90), 2);
    al_draw_text(font_20, al_map_rgb(60, 60, 60), 404, 238, ALLEGRO_ALIGN_CENTRE, ui_text[56].c_str());
}

// A failed save shows the red box in place of the confirmation, with the same
// flip, pause and release wait, so it is tried once per click.
void save_map() {
    const MapSize size{tile_width, tile_height, map_cols, map_rows, page_count - 1};
    const std::int32_t* const grids[3] = {layer1_cells, layer2_cells, layer3_cells};
    bool saved = map_region_addressable(size) && save_map_set(ui_text[tileset_name_entry], size, grids, true);
    if (saved)
        draw_save_confirmation();
    else
        draw_red_box(box_text(26, save_failed_fallback));
    show_frame();
    pause_seconds(0.5);
    wait_for_release();
}
