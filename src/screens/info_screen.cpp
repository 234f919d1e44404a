// The info screen: a page of help text from the text table over the editor,
// a second page of the program's own text on the keys and a third on the
// tile sizes, block brushes and hidden layers, with a close button, until the
// user closes it or presses ESC. The loop runs it a frame at a time and reads
// the text table again before the help page is drawn.
#include "core/editor_state.h"
#include "core/input.h"
#include "core/still_frames.h"
#include "platform/platform.h"
#include "screens/info_rules.h"
#include "screens/screens.h"

#include <allegro5/allegro_primitives.h>

static void draw_help_text() {
    al_draw_text(font_16, al_map_rgb(0, 66, 66), 40, 90, ALLEGRO_ALIGN_LEFT, ui_text[info_heading_entry].c_str());
    for (int k = 0; k < info_help_lines; ++k)
        al_draw_text(font_16, al_map_rgb(20, 120, 120), 40, info_help_line_y(k), ALLEGRO_ALIGN_LEFT,
                     ui_text[info_first_help_entry + k].c_str());
}

static void draw_keys_text() {
    al_draw_text(font_16, al_map_rgb(0, 66, 66), 40, 90, ALLEGRO_ALIGN_LEFT, info_keys_heading);
    for (int k = 0; k < info_keys_line_count; ++k)
        al_draw_text(font_16, al_map_rgb(20, 120, 120), 40, info_help_line_y(k), ALLEGRO_ALIGN_LEFT,
                     info_keys_lines[k]);
}

static void draw_tiles_text() {
    al_draw_text(font_16, al_map_rgb(0, 66, 66), 40, 90, ALLEGRO_ALIGN_LEFT, info_tiles_heading);
    for (int k = 0; k < info_tiles_line_count; ++k)
        al_draw_text(font_16, al_map_rgb(20, 120, 120), 40, info_help_line_y(k), ALLEGRO_ALIGN_LEFT,
                     info_tiles_lines[k]);
}

// A page is drawn once when it is shown, over the map view as last rendered
// (the page's rectangle covers the other page).
static void draw_info_page(int page) {
    forget_shown_frame();
    al_set_target_bitmap(view_bitmap);
    al_draw_filled_rectangle(20, 70, 780, 570, al_map_rgb(200, 200, 200));
    al_draw_rectangle(20, 70, 780, 570, al_map_rgb(0, 0, 0), 2);
    al_draw_rectangle(25, 75, 775, 565, al_map_rgb(0, 0, 0), 2);
    if (page == 0)
        draw_help_text();
    else if (page == 1)
        draw_keys_text();
    else
        draw_tiles_text();
    if (page == 1)
        al_draw_text(font_14, al_map_rgb(0, 66, 66), info_more_hint_right, info_more_hint_y, ALLEGRO_ALIGN_RIGHT,
                     info_more_hint);
    al_draw_text(font_16, al_map_rgb(130, 150, 150), 40, 535, ALLEGRO_ALIGN_LEFT, info_credit_line);
    al_draw_text(font_14, al_map_rgb(0, 66, 66), info_hint_right, info_hint_y, ALLEGRO_ALIGN_RIGHT,
                 page == 0 ? info_next_page_hint : info_previous_page_hint);
    al_set_target_backbuffer(display);
}

static void draw_close_button(bool pointed) {
    ALLEGRO_COLOR fill = pointed ? al_map_rgb(230, 240, 240) : al_map_rgb(220, 220, 220);
    al_draw_filled_rectangle(650, 530, 752, 550, fill);
    al_draw_rectangle(650, 530, 752, 550, al_map_rgb(0, 40, 0), 1);
    al_draw_text(font_14, al_map_rgb(0, 40, 0), 701, 531, ALLEGRO_ALIGN_CENTRE,
                 ui_text[info_close_label_entry].c_str());
}

static bool key_down(int key) { return al_key_down(&keyboard_state, key); }

static int page = 0;
static bool forward_was_down = false, back_was_down = false;  // a page turns once per press

void open_info_screen() {
    page = 0;
    forward_was_down = back_was_down = false;
    draw_info_page(page);
}

InfoInput read_info_input() {
    poll_input();
    const bool forward = key_down(ALLEGRO_KEY_RIGHT) || key_down(ALLEGRO_KEY_PGDN);
    const bool back = key_down(ALLEGRO_KEY_LEFT) || key_down(ALLEGRO_KEY_PGUP);
    const int wanted = next_info_page(page, forward && !forward_was_down, back && !back_was_down);
    forward_was_down = forward;
    back_was_down = back;
    return {wanted, wanted != page, in_info_close_button(mouse_x, mouse_y)};
}

bool run_info_frame(const InfoInput& input) {
    if (input.turns_page) draw_info_page(page = input.page);
    FrameStart frame = begin_frame({info_frame, input.pointed, mouse_buttons, ui_text_digest()}, mouse_buttons == 0);
    // The whole page every frame, so it stays on displays that lose the back buffer at a flip.
    if (frame_drawn()) {
        al_draw_bitmap(view_bitmap, 0, 0, 0);
        draw_close_button(input.pointed);
    }
    if (input.pointed && mouse_buttons == 1) {
        // One poll at least: the click that closes is still down.
        poll_input();
        pause_seconds(0.001);
        wait_for_release();
        return false;
    }
    end_frame(frame);
    pause_seconds(0.001);
    return true;
}
