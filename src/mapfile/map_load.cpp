// Loading the map set: the file code reads map1.txt to map3.txt; here the
// checks that come before any change (map1.txt, its sizes, the tile-set
// image), the new state, and the boxes that report the outcome.
#include "core/editor_state.h"
#include "core/main_loop.h"
#include "mapfile/map_files.h"
#include "mapfile/map_set.h"
#include "platform/platform.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <cstdio>

// The image-missing box: the message, and under it the file name in yellow.
static void draw_image_box(const char* text, const std::string& name) {
    al_draw_filled_rectangle(250, 230, 550, 290, al_map_rgb(150, 20, 20));
    al_draw_rectangle(250, 230, 550, 290, al_map_rgb(180, 180, 180), 2);
    al_draw_text(font_20, al_map_rgb(180, 180, 180), 400, 236, ALLEGRO_ALIGN_CENTRE, text);
    al_draw_text(font_20, al_map_rgb(220, 220, 20), 400, 260, ALLEGRO_ALIGN_CENTRE, name.c_str());
}

static void draw_load_confirmation(int pages) {
    al_draw_filled_rectangle(250, 230, 550, 270, al_map_rgb(160, 200, 200));
    al_draw_rectangle(250, 230, 550, 270, al_map_rgb(20, 20, 20), 2);
    al_draw_rectangle(255, 235, 545, 265, al_map_rgb(90, 90, 90), 2);
    al_draw_textf(font_20, al_map_rgb(60, 60, 60), 400, 238, ALLEGRO_ALIGN_CENTRE, "%s  %d ", ui_text[57].c_str(),
                  pages);
}

static bool file_opens(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

static ALLEGRO_BITMAP* make_placeholder_tileset(int width, int height) {
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(width, height);
    if (!bitmap) return nullptr;
    al_set_target_bitmap(bitmap);
    al_clear_to_color(al_map_rgb(58, 88, 88));
    al_set_target_backbuffer(display);
    return bitmap;
}

// The image missing, or one that cannot be decoded: only the name changes, to "???".
static void refuse_image(const char* text, const std::string& name) {
    draw_image_box(text, name);
    ui_text[tileset_name_entry] = no_tileset_name;
}

// The new tile-set of the map being loaded, or null (box drawn) when it cannot be had.
static ALLEGRO_BITMAP* load_tileset(const MapSetReader& reader) {
    const std::string& name = reader.tileset_name;
    if (name == no_tileset_name) {
        ALLEGRO_BITMAP* placeholder = make_placeholder_tileset(reader.size.tile_width, reader.size.tile_height);
        if (!placeholder) draw_red_box(box_text(35, bad_sizes_fallback));
        return placeholder;
    }
    if (!file_opens(name)) {
        refuse_image(ui_text[59].c_str(), name);
        return nullptr;
    }
    ALLEGRO_BITMAP* image = al_load_bitmap(name.c_str());
    if (!image) refuse_image(box_text(38, image_unreadable_fallback), name);
    return image;
}

static void take_map_state(const MapSetReader& reader, ALLEGRO_BITMAP* tileset) {
    ui_text[tileset_name_entry] = reader.tileset_name;
    ui_text[0] = reader.tileset_name;
    tile_width = reader.size.tile_width;
    tile_height = reader.size.tile_height;
    map_cols = reader.size.map_cols;
    map_rows = reader.size.map_rows;
    page_count = reader.size.pages + 1;
    if (reader.tileset_name == no_tileset_name) palette_scale = 1.0f;
    // Nothing else holds the replaced tile-set, so it goes rather than leaking a bitmap per load.
    if (tileset_bitmap && tileset_bitmap != tileset) al_destroy_bitmap(tileset_bitmap);
    tileset_bitmap = tileset;
    al_convert_mask_to_alpha(tileset_bitmap, al_map_rgb(255, 0, 255));
}

// The red boxes are neither flipped nor waited for: they show with the frame's
// own flip, and stay while the button is held because loading repeats.
void load_map() {
    MapSetReader reader;
    const MapSize current{tile_width, tile_height, map_cols, map_rows, page_count - 1};
    if (!open_map_set(reader, current)) {
        draw_red_box(ui_text[58].c_str());
        return;
    }
    if (!map_size_holdable(reader.size)) {
        close_map_set(reader);
        draw_red_box(box_text(35, bad_sizes_fallback));
        return;
    }
    ALLEGRO_BITMAP* tileset = load_tileset(reader);
    if (!tileset) {
        close_map_set(reader);
        return;
    }
    take_map_state(reader, tileset);
    std::int32_t* const grids[3] = {layer1_cells, layer2_cells, layer3_cells};
    read_map_set_cells(reader, grids);
    tileset_cols = al_get_bitmap_width(tileset_bitmap) / tile_width;
    tileset_rows = al_get_bitmap_height(tileset_bitmap) / tile_height;
    draw_load_confirmation(page_count - 1);
    show_frame();
    pause_seconds(0.5);
    current_page = 1;
    active_layer = 1;
    wait_for_release();
}
