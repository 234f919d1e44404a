// The graphics file chooser: dims the menu, lists the image files of the
// working directory and loads the one clicked, which it returns for the loop
// to make the tile-set. It runs inside one menu frame and returns to it on a
// click or on ESC.
#include "core/editor_state.h"
#include "core/input.h"
#include "core/still_frames.h"
#include "core/tileset_image.h"
#include "platform/platform.h"
#include "screens/chooser_rules.h"
#include "screens/screens.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <string>
#include <vector>

static std::vector<std::string> listed_names;  // row i shows listed_names[i - 1]
static int list_top = 0;
static int selection = 0;                      // the row under the pointer, 0 for none
static ALLEGRO_BITMAP* dimmed_menu = nullptr;  // what surrounds the list, every frame
static bool chooser_done = false;
static bool list_drawn = false;  // file_list_bitmap holds this visit's list
static TilesetChoice choice;     // what this visit chose

static int listed_count() { return static_cast<int>(listed_names.size()); }

// Dims what the menu has drawn and keeps a copy of it, so that the list is
// always shown over the dimmed menu, also where a flip loses the back buffer.
static void dim_menu() {
    forget_shown_frame();
    al_draw_filled_rectangle(0, 0, 800, 600, al_map_rgba(0, 4, 4, 150));
    ALLEGRO_BITMAP* screen = al_get_backbuffer(display);
    dimmed_menu = al_create_bitmap(al_get_bitmap_width(screen), al_get_bitmap_height(screen));
    if (dimmed_menu) {
        al_set_target_bitmap(dimmed_menu);
        al_draw_bitmap(screen, 0, 0, 0);
        al_set_target_backbuffer(display);
    }
    show_frame();
}

static void make_file_list_bitmap() {
    if (file_list_bitmap) al_destroy_bitmap(file_list_bitmap);
    file_list_bitmap = al_create_bitmap(400, file_list_height(listed_count()));
    list_top = file_list_top(listed_count());
}

static void draw_row_name(int row, ALLEGRO_COLOR colour) {
    al_draw_text(font_16, colour, 32, file_row_height * row + 20, ALLEGRO_ALIGN_LEFT, listed_names[row - 1].c_str());
}

// The selection bar is drawn again after every row from the selected one on,
// so it also covers the top two pixel rows of the next name. A still frame
// keeps the list drawn last, which is what it would draw again; the pauses stay.
static void draw_file_list() {
    int count = listed_count();
    bool drawn = frame_drawn();
    if (drawn) {
        al_set_target_bitmap(file_list_bitmap);
        al_clear_to_color(al_map_rgb(8, 88, 88));
        al_draw_rectangle(4, 4, 396, file_list_height(count) - 4, al_map_rgb(8, 8, 8), 2);
        al_draw_text(font_16, al_map_rgb(200, 200, 200), 200, 10, ALLEGRO_ALIGN_CENTRE,
                     "--- Lista plików graficznych ---");
    }
    selection = 0;
    for (int row = 1; row <= count; ++row) {
        if (file_row_at(mouse_x, mouse_y, list_top, count) == row) selection = row;
        if (drawn) {
            draw_row_name(row, al_map_rgb(200, 200, 0));
            if (selection != 0) {
                int bar_top = file_row_height * selection;
                al_draw_filled_rectangle(30, bar_top + 19, 370, bar_top + 40, al_map_rgb(12, 122, 122));
                draw_row_name(selection, al_map_rgb(250, 250, 230));
            }
        }
        pause_seconds(0.001);
    }
    list_drawn = true;
}

// A name that cannot be read as an image (also one that is no regular file)
// chooses nothing: entry 29 keeps naming the image that tileset_bitmap holds.
static void choose_row(int row) {
    const std::string& name = listed_names[row - 1];
    if (ALLEGRO_BITMAP* image = load_tileset_image(name)) choice = {image, name};
    chooser_done = true;
}

// The dimmed menu with the list over it, on the back buffer.
static void draw_chooser_screen() {
    al_set_target_backbuffer(display);
    if (dimmed_menu) al_draw_bitmap(dimmed_menu, 0, 0, 0);
    if (file_list_bitmap && list_drawn) al_draw_bitmap(file_list_bitmap, 200, list_top, 0);
}

static void run_chooser_frame() {
    if (end_requested()) {
        // The menu draws the rest of its frame over the last list shown, also
        // where the flip that showed it lost the back buffer.
        draw_chooser_screen();
        if (selection != 0) choose_row(selection);
        chooser_done = true;
        return;
    }
    poll_input();
    // The list and the bar follow the pointer; a button down may choose.
    FrameStart frame = begin_frame({chooser_frame, mouse_x, mouse_y, mouse_buttons, list_top, listed_count(),
                                    file_list_bitmap != nullptr, list_drawn, ui_text_digest()},
                                   mouse_buttons == 0);
    if (file_list_bitmap) draw_file_list();
    if (frame_drawn()) draw_chooser_screen();
    if (mouse_buttons == 1) {  // this frame is not shown
        if (selection != 0) choose_row(selection);
        chooser_done = true;
        return;
    }
    end_frame(frame);
}

static void finish_chooser() {
    if (dimmed_menu) al_destroy_bitmap(dimmed_menu);
    dimmed_menu = nullptr;
    listed_names.clear();
}

TilesetChoice choose_tileset_file() {
    choice = {};
    wait_for_release();
    dim_menu();
    listed_names = listed_image_names(list_working_directory());
    make_file_list_bitmap();
    selection = 0;
    chooser_done = false;
    list_drawn = false;
    while (!chooser_done) run_chooser_frame();
    finish_chooser();
    return choice;
}
