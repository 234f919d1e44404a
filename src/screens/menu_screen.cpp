// The menu screen: the tile size and map size steppers, the tile-set image's
// name and size, the button that opens the file chooser and the one that
// leaves for the editor. Static parts are drawn once into view_bitmap. It
// draws and says what was asked: the loop stores the sizes, opens the chooser
// and takes the image chosen.
#include "core/editor_state.h"
#include "core/input.h"
#include "core/recovery.h"
#include "core/still_frames.h"
#include "model/recovery_set.h"
#include "platform/platform.h"
#include "screens/menu_rules.h"
#include "screens/screens.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <string>
#include <vector>

static ALLEGRO_COLOR background_colour() { return al_map_rgb(0, 0, 0); }
static ALLEGRO_COLOR label_colour() { return al_map_rgb(33, 133, 111); }
static ALLEGRO_COLOR value_colour() { return al_map_rgb(140, 170, 90); }
static ALLEGRO_COLOR frame_colour() { return al_map_rgb(22, 66, 66); }
static ALLEGRO_COLOR highlight_colour() { return al_map_rgb(20, 166, 166); }

static int repeat_flag = 0;
static std::vector<std::string> kept_sets;  // earlier runs' unsaved work, newest first
static bool restore_key_was_down = false;
static bool discard_key_was_down = false;
static bool menu_left = false;
static int image_width = 0;  // tileset_bitmap's size, read once per frame after the poll
static int image_height = 0;

static void draw_left_arrow(int k, ALLEGRO_COLOR colour) {
    int dy = stepper_row_offset(k);
    al_draw_filled_triangle(536, 215 + dy, 550, 207 + dy, 550, 223 + dy, colour);
}

static void draw_right_arrow(int k, ALLEGRO_COLOR colour) {
    int dy = stepper_row_offset(k);
    al_draw_filled_triangle(597, 207 + dy, 597, 223 + dy, 611, 215 + dy, colour);
}

static void draw_stepper_row(int k) {
    int dy = stepper_row_offset(k);
    al_draw_rectangle(180, 200 + dy, 620, 230 + dy, frame_colour(), 2);
    al_draw_text(font_20, label_colour(), 190, 203 + dy, ALLEGRO_ALIGN_LEFT,
                 ui_text[text_first_size_label + k].c_str());
    draw_left_arrow(k, frame_colour());
    draw_right_arrow(k, frame_colour());
}

// The part of the menu that does not change while it runs, drawn once per visit.
static void draw_static_menu() {
    forget_shown_frame();
    al_set_target_bitmap(view_bitmap);
    al_clear_to_color(background_colour());
    al_draw_text(font_20, label_colour(), 400, 60, ALLEGRO_ALIGN_CENTRE, ui_text[text_menu_title].c_str());
    al_draw_text(font_28, highlight_colour(), 400, 125, ALLEGRO_ALIGN_CENTRE, " M E N U ");
    al_draw_text(font_20, label_colour(), 400, 80, ALLEGRO_ALIGN_CENTRE, "v 2.2");
    al_draw_rectangle(180, 160, 620, 190, frame_colour(), 2);
    al_draw_text(font_20, label_colour(), 190, 163, ALLEGRO_ALIGN_LEFT, ui_text[text_tileset_label].c_str());
    al_draw_text(font_16, label_colour(), 575, 166, ALLEGRO_ALIGN_CENTRE, ui_text[text_choose].c_str());
    for (int k = 0; k < 4; ++k) draw_stepper_row(k);
    al_draw_text(font_16, label_colour(), 400, 370, ALLEGRO_ALIGN_CENTRE, ui_text[text_tall_map_rule].c_str());
    al_draw_text(font_16, label_colour(), 400, 463, ALLEGRO_ALIGN_CENTRE, ui_text[text_start].c_str());
    al_draw_rectangle(358, 460, 440, 482, frame_colour(), 4);
    al_draw_rectangle(359, 461, 440, 482, label_colour(), 1);
}

MenuSizes current_menu_sizes() { return {tile_width, tile_height, map_cols, map_rows}; }

bool menu_shift_down() {
    return al_key_down(&keyboard_state, ALLEGRO_KEY_LSHIFT) || al_key_down(&keyboard_state, ALLEGRO_KEY_RSHIFT);
}

// Steps and tile-size limits while the left button alone is down now; the
// map-size limits in every frame.
MenuSizes read_menu_sizes(int hovered) {
    image_width = al_get_bitmap_width(tileset_bitmap);
    image_height = al_get_bitmap_height(tileset_bitmap);
    return menu_frame_sizes(current_menu_sizes(), hovered, mouse_state.buttons, menu_shift_down(), image_width,
                            image_height);
}

static void draw_values_and_hovered_arrow(int hovered) {
    const int values[4] = {tile_width, tile_height, map_cols, map_rows};
    for (int k = 0; k < 4; ++k)
        al_draw_textf(font_20, value_colour(), 574, 204 + stepper_row_offset(k), ALLEGRO_ALIGN_CENTRE, "%d", values[k]);
    if (hovered == 0) return;
    int k = (hovered - 1) / 2;
    if (hovered % 2 == 1)
        draw_left_arrow(k, label_colour());
    else
        draw_right_arrow(k, label_colour());
}

// True when the chooser button is clicked.
static bool run_chooser_button() {
    if (!on_chooser_button(mouse_x, mouse_y)) return false;
    if (frame_drawn())
        al_draw_text(font_16, highlight_colour(), 575, 166, ALLEGRO_ALIGN_CENTRE, ui_text[text_choose].c_str());
    return mouse_buttons == 1;
}

// The image's name, or "- - -" while none is chosen, and the image's size as read
// at the top of the frame (so a newly chosen image's size shows from the next frame).
static void draw_file_line() {
    int name_x = 200 + al_get_text_width(font_20, ui_text[text_tileset_label].c_str());
    if (!tileset_chosen()) {
        al_draw_text(font_16, value_colour(), name_x, 166, ALLEGRO_ALIGN_LEFT, "- - -");
        return;
    }
    al_draw_text(font_16, value_colour(), name_x, 167, ALLEGRO_ALIGN_LEFT, map_document.tileset_name.c_str());
    al_draw_text(font_16, label_colour(), 360, 400, ALLEGRO_ALIGN_CENTRE, ui_text[text_image_size].c_str());
    int size_x = 360 + al_get_text_width(font_16, ui_text[text_image_size].c_str()) / 2;
    al_draw_textf(font_16, highlight_colour(), size_x, 400, ALLEGRO_ALIGN_LEFT, " %d X %d", image_width, image_height);
}

static void run_exit_button() {
    if (!on_exit_button(mouse_x, mouse_y)) return;
    if (frame_drawn())
        al_draw_text(font_16, highlight_colour(), 400, 463, ALLEGRO_ALIGN_CENTRE, ui_text[text_start].c_str());
    if (mouse_buttons == 1) menu_left = true;
}

// The line under the rows that offers the newest set of unsaved work kept by an earlier run.
static void draw_kept_work_line() {
    if (kept_sets.empty()) return;
    const std::string line =
        "Unsaved work from " + recovery_set_time_text(kept_sets.front()) + " was kept. R restores it, D discards it.";
    al_draw_text(font_16, label_colour(), 400, 510, ALLEGRO_ALIGN_CENTRE, line.c_str());
}

// R asks to restore the offered set and D to discard it, once per press of the key.
static MenuRequest read_kept_work_keys() {
    const bool restore_down = al_key_down(&keyboard_state, ALLEGRO_KEY_R);
    const bool discard_down = al_key_down(&keyboard_state, ALLEGRO_KEY_D);
    const bool restore = restore_down && !restore_key_was_down;
    const bool discard = discard_down && !discard_key_was_down;
    restore_key_was_down = restore_down;
    discard_key_was_down = discard_down;
    if (kept_sets.empty() || (!restore && !discard)) return {};
    return {restore ? MenuRequest::restore_kept_work : MenuRequest::discard_kept_work, kept_sets.front()};
}

void kept_work_changed() {
    kept_sets = earlier_recovery_sets();
    draw_static_menu();
    al_set_target_backbuffer(display);
}

// The offered set as part of the frame key: the number of sets and the newest one's name.
static std::int64_t kept_work_key() {
    if (kept_sets.empty()) return 0;
    return static_cast<std::int64_t>(std::hash<std::string>{}(kept_sets.front()) ^ kept_sets.size());
}

// Everything the menu's frame is drawn from once its input is read.
static FrameKey menu_frame_key(int hovered) {
    return {menu_frame,  mouse_x,  mouse_y,  mouse_buttons, mouse_state.buttons, hovered,          tile_width,
            tile_height, map_cols, map_rows, image_width,   image_height,        ui_text_digest(), kept_work_key()};
}

MenuRequest read_menu_input() {
    poll_input();
    MenuRequest request = read_kept_work_keys();
    request.hovered = hovered_menu_item(mouse_x, mouse_y);
    return request;
}

// The frame under way, from its start to its end.
static FrameStart menu_frame_shown;

bool start_menu_frame(int hovered) {
    // The pause that paces a held arrow.
    if (mouse_state.buttons == 1) pause_seconds(step_pause(repeat_flag));
    // A button down may step a size, open the chooser or leave: never still.
    menu_frame_shown = begin_frame(menu_frame_key(hovered), mouse_buttons == 0 && mouse_state.buttons == 0);
    if (frame_drawn()) {
        al_draw_bitmap(view_bitmap, 0, 0, 0);
        draw_values_and_hovered_arrow(hovered);
    }
    return run_chooser_button();
}

bool finish_menu_frame() {
    if (frame_drawn()) {
        draw_file_line();
        draw_kept_work_line();
    }
    run_exit_button();
    if (menu_left) return false;  // this frame is not shown
    end_frame(menu_frame_shown);

    int buttons_now = mouse_state.buttons;
    if (buttons_now == 0) pause_seconds(0.001);
    repeat_flag = next_repeat_flag(repeat_flag, buttons_now);
    return true;
}

void enter_menu_screen() {
    draw_static_menu();
    al_set_target_backbuffer(display);
    repeat_flag = 0;
    menu_left = false;
    kept_sets = earlier_recovery_sets();
    restore_key_was_down = discard_key_was_down = false;
}
