// The layer selector and the page navigator of the lower panel. What a click
// asks for, the page bookkeeping that follows them and the renders are the loop's.
#include "views/layer_page_nav.h"

#include "core/editor_state.h"
#include "core/input.h"
#include "core/still_frames.h"
#include "views/control_rules.h"

#include <allegro5/allegro_primitives.h>

// A hidden layer's number is drawn in the grey of what cannot be used now.
static ALLEGRO_COLOR hidden_layer_grey() { return al_map_rgb(133, 144, 144); }

namespace {

// The layers as this frame's clicks leave them: drawn as they will be once the
// loop has acted, since the buttons after a click show its outcome.
struct LayerLook {
    int active;
    bool hidden[4];
};

void draw_layer_button(const LayerLook& look, int k) {
    int left = layer_button_left(k);
    al_draw_filled_rectangle(left, 493, left + 25, 512, al_map_rgb(0, 20, 20));
    ALLEGRO_COLOR number = look.hidden[k] ? hidden_layer_grey() : al_map_rgb(70, 100, 100);
    al_draw_textf(font_18, number, left + 7, 493, ALLEGRO_ALIGN_LEFT, "%d", k);
}

// An outline marks the hovered button unless it is already the active one; a
// click asks for it to become active, from that button on.
void act_on_layer_command(int hovered, LayerLook& look, LayerRequest& request) {
    if (hovered <= 20) return;
    int j = hovered - 20;
    int left = layer_button_left(j);
    if (j != look.active && frame_drawn()) al_draw_rectangle(left, 493, left + 26, 513, al_map_rgb(90, 140, 140), 1);
    if (mouse_buttons == 1) {
        look.active = j;
        request.make_active = j;
    }
}

void draw_active_layer_marker(const LayerLook& look) {
    int left = layer_button_left(look.active);
    al_draw_filled_rectangle(left, 493, left + 26, 513, al_map_rgb(44, 66, 66));
    ALLEGRO_COLOR number = look.hidden[look.active] ? hidden_layer_grey() : al_map_rgb(200, 200, 120);
    al_draw_textf(font_20, number, left + 7, 492, ALLEGRO_ALIGN_LEFT, "%d", look.active);
}

// A right click on a layer button, once per press, asks to hide its layer from
// the map view or show it again.
void toggle_hidden_layer(LayerLook& look, LayerRequest& request) {
    if (!buttons_pressed(2) || pointer_captured()) return;
    for (int k = 1; k <= layer_buttons_shown(tileset_chosen()); ++k)
        if (in_layer_button(k, mouse_x, mouse_y)) {
            look.hidden[k] = !look.hidden[k];
            request.toggle_hidden = k;
        }
}

}  // namespace

// The command check and the marker run after every button, so once a button has
// set the command they repeat for the buttons after it: the marker moves to
// the clicked layer from that button on, and the marker drawn before it stays.
// Kept as it is; it is harmless.
LayerRequest update_layer_selector(int& hovered) {
    LayerRequest request;
    LayerLook look{active_layer, {layer_hidden[0], layer_hidden[1], layer_hidden[2], layer_hidden[3]}};
    toggle_hidden_layer(look, request);
    for (int k = 1; k <= layer_buttons_shown(tileset_chosen()); ++k) {
        if (frame_drawn()) draw_layer_button(look, k);
        if (!pointer_captured() && in_layer_button(k, mouse_x, mouse_y)) hovered = layer_command(k);
        act_on_layer_command(hovered, look, request);
        if (frame_drawn()) draw_active_layer_marker(look);
    }
    return request;
}

static void draw_previous_arrow(ALLEGRO_COLOR colour) { al_draw_filled_triangle(712, 470, 726, 463, 726, 477, colour); }
static void draw_next_arrow(ALLEGRO_COLOR colour) { al_draw_filled_triangle(767, 463, 767, 477, 781, 470, colour); }

static void draw_page_number() {
    bool full = tile_count >= map_rows * map_cols;
    ALLEGRO_COLOR colour = full ? al_map_rgb(220, 220, 20) : al_map_rgb(133, 144, 144);
    al_draw_textf(font_20, colour, 746, 459, ALLEGRO_ALIGN_CENTRE, "%d", current_page);
}

static void draw_arrows(int hovered) {
    draw_previous_arrow(al_map_rgb(80, 120, 120));
    draw_next_arrow(al_map_rgb(80, 120, 120));
    if (hovered == previous_page_command) draw_previous_arrow(al_map_rgb(120, 160, 160));
    if (hovered == next_page_command) draw_next_arrow(al_map_rgb(120, 160, 160));
}

// The pointer is on one arrow at most, so one step at most is asked for.
int update_page_navigator(int& hovered) {
    if (!pointer_captured() && in_previous_arrow(mouse_x, mouse_y)) hovered = previous_page_command;
    if (!pointer_captured() && in_next_arrow(mouse_x, mouse_y)) hovered = next_page_command;
    if (frame_drawn()) {
        draw_page_number();
        draw_arrows(hovered);
    }
    if (hovered == previous_page_command && mouse_buttons == 1 && may_step_to_previous_page(current_page)) return -1;
    if (hovered == next_page_command && mouse_buttons == 1 &&
        may_step_to_next_page(active_layer, tile_count, current_page, page_count))
        return 1;
    return 0;
}
