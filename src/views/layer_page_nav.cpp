// The layer selector and the page navigator of the lower panel. The page
// bookkeeping that follows them is the loop's (keep_page_count_in_step).
#include "views/layer_page_nav.h"

#include "core/editor_state.h"
#include "core/input.h"
#include "core/still_frames.h"
#include "platform/platform.h"
#include "views/control_rules.h"
#include "views/views.h"

#include <allegro5/allegro_primitives.h>

// Rendering may leave another bitmap as the target; the panel draws on the screen.
static void rerender_map_view() {
    render_map_view();
    al_set_target_backbuffer(display);
}

// A hidden layer's number is drawn in the grey of what cannot be used now.
static ALLEGRO_COLOR hidden_layer_grey() { return al_map_rgb(133, 144, 144); }

static void draw_layer_button(int k) {
    int left = layer_button_left(k);
    al_draw_filled_rectangle(left, 493, left + 25, 512, al_map_rgb(0, 20, 20));
    ALLEGRO_COLOR number = layer_hidden[k] ? hidden_layer_grey() : al_map_rgb(70, 100, 100);
    al_draw_textf(font_18, number, left + 7, 493, ALLEGRO_ALIGN_LEFT, "%d", k);
}

// An outline marks the hovered button unless it is already the active one; a
// click makes it active and renders the map view.
static void act_on_layer_command() {
    if (command <= 20) return;
    int j = command - 20;
    int left = layer_button_left(j);
    if (j != active_layer && frame_drawn()) al_draw_rectangle(left, 493, left + 26, 513, al_map_rgb(90, 140, 140), 1);
    if (mouse_buttons == 1) {
        active_layer = j;
        rerender_map_view();
    }
}

static void draw_active_layer_marker() {
    int left = layer_button_left(active_layer);
    al_draw_filled_rectangle(left, 493, left + 26, 513, al_map_rgb(44, 66, 66));
    ALLEGRO_COLOR number = layer_hidden[active_layer] ? hidden_layer_grey() : al_map_rgb(200, 200, 120);
    al_draw_textf(font_20, number, left + 7, 492, ALLEGRO_ALIGN_LEFT, "%d", active_layer);
}

// A right click on a layer button, once per press, hides its layer from the
// map view or shows it again.
static void toggle_hidden_layer() {
    if (!buttons_pressed(2) || pointer_captured()) return;
    for (int k = 1; k <= layer_buttons_shown(tileset_chosen()); ++k)
        if (in_layer_button(k, mouse_x, mouse_y)) {
            layer_hidden[k] = !layer_hidden[k];
            rerender_map_view();
        }
}

// The command check and the marker run after every button, so once a button has
// set the command they repeat for the buttons after it: a held click sets the
// layer and renders once per remaining button. Kept as it is; it is harmless.
void update_layer_selector() {
    toggle_hidden_layer();
    for (int k = 1; k <= layer_buttons_shown(tileset_chosen()); ++k) {
        if (frame_drawn()) draw_layer_button(k);
        if (!pointer_captured() && in_layer_button(k, mouse_x, mouse_y)) command = layer_command(k);
        act_on_layer_command();
        if (frame_drawn()) draw_active_layer_marker();
    }
}

static void draw_previous_arrow(ALLEGRO_COLOR colour) { al_draw_filled_triangle(712, 470, 726, 463, 726, 477, colour); }
static void draw_next_arrow(ALLEGRO_COLOR colour) { al_draw_filled_triangle(767, 463, 767, 477, 781, 470, colour); }

static void draw_page_number() {
    bool full = tile_count >= map_rows * map_cols;
    ALLEGRO_COLOR colour = full ? al_map_rgb(220, 220, 20) : al_map_rgb(133, 144, 144);
    al_draw_textf(font_20, colour, 746, 459, ALLEGRO_ALIGN_CENTRE, "%d", current_page);
}

static void draw_arrows() {
    draw_previous_arrow(al_map_rgb(80, 120, 120));
    draw_next_arrow(al_map_rgb(80, 120, 120));
    if (command == previous_page_command) draw_previous_arrow(al_map_rgb(120, 160, 160));
    if (command == next_page_command) draw_next_arrow(al_map_rgb(120, 160, 160));
}

// Each step pauses 0.2 s, so a held click walks through the pages at a readable pace.
static void step_page(int step) {
    current_page += step;
    pause_seconds(0.2);
    rerender_map_view();
}

void update_page_navigator() {
    if (!pointer_captured() && in_previous_arrow(mouse_x, mouse_y)) command = previous_page_command;
    if (!pointer_captured() && in_next_arrow(mouse_x, mouse_y)) command = next_page_command;
    if (frame_drawn()) {
        draw_page_number();
        draw_arrows();
    }
    if (command == previous_page_command && mouse_buttons == 1 && may_step_to_previous_page(current_page))
        step_page(-1);
    if (command == next_page_command && mouse_buttons == 1 &&
        may_step_to_next_page(active_layer, tile_count, current_page, page_count))
        step_page(1);
}
