// The live part of the lower panel: command buttons, readouts, layer selector
// and page navigator, drawn in two stages after the frame's second poll; each
// says what the pointer asks for, and the loop acts between and after them.
#include "core/editor_state.h"
#include "core/input.h"
#include "core/still_frames.h"
#include "platform/platform.h"
#include "views/control_rules.h"
#include "views/layer_page_nav.h"
#include "views/views.h"

#include <allegro5/allegro_primitives.h>

#include <bit>
#include <cstdint>

static ALLEGRO_COLOR readout_yellow() { return al_map_rgb(220, 220, 20); }
static ALLEGRO_COLOR readout_grey() { return al_map_rgb(133, 144, 144); }

// The inset leaves the face's border showing: button 1 has r 682 and y 542, so its face spans 582
// to 684 by 524 to 544 and this fill 583 to 682 by 525 to 542.
static void fill_button_inside(int n, ALLEGRO_COLOR colour) {
    int r = command_button_r(n), y = command_button_y(n);
    al_draw_filled_rectangle(r - 99, y - 17, r, y, colour);
}

static void draw_button_label(int n, int entry, ALLEGRO_COLOR colour) {
    al_draw_text(font_14, colour, command_label_x(n), command_button_y(n) - 16, ALLEGRO_ALIGN_CENTRE,
                 ui_text[entry].c_str());
}

// Button 5 turns red and reads "clear all" while SPACE is held over it, since a
// click then clears every layer.
static void draw_command_button(int n, int hovered) {
    int r = command_button_r(n), y = command_button_y(n);
    al_draw_filled_rectangle(r - 100, y - 18, r + 2, y + 2, al_map_rgb(160, 180, 180));
    al_draw_rectangle(r - 100, y - 18, r + 2, y + 2, al_map_rgb(0, 0, 0), 1);
    if (hovered == n) fill_button_inside(n, al_map_rgb(200, 220, 220));
    draw_button_label(n, text_first_command + n - 1, al_map_rgb(20, 70, 90));
    // The quit label goes over the ordinary one at the same place, so this draw must come second
    // for its red to show.
    if (n == quit_command) draw_button_label(n, text_first_command + n - 1, al_map_rgb(140, 40, 60));
    if (n == clear_command && hovered == clear_command && al_key_down(&keyboard_state, ALLEGRO_KEY_SPACE)) {
        // The red fill hides the label already drawn, so the new text has to follow it.
        fill_button_inside(n, al_map_rgb(220, 20, 20));
        draw_button_label(n, text_clear_all, al_map_rgb(222, 222, 222));
    }
}

// The hit test runs even when the frame is not drawn, so the control under the pointer is still
// reported. It precedes the drawing because the button's highlight depends on it.
static void update_command_button(int n, int& hovered) {
    if (!pointer_captured() && in_command_button(n, mouse_x, mouse_y)) hovered = n;
    if (frame_drawn()) draw_command_button(n, hovered);
    pause_seconds(0.001);
}

static void draw_readout(int y, int value, ALLEGRO_COLOR colour) {
    al_draw_textf(font_16, colour, 568, y, ALLEGRO_ALIGN_RIGHT, "%d", value);
}

static void draw_readouts() {
    int cells_per_page = map_rows * map_cols;
    draw_readout(462, selected_tile, readout_yellow());
    draw_readout(482, tileset_cols * tileset_rows, readout_yellow());
    // Grey means the page still has free cells: on a 10 by 10 map 99 tiles show grey and 100
    // yellow.
    draw_readout(502, tile_count, tile_count < cells_per_page ? readout_grey() : readout_yellow());
    draw_readout(522, cells_per_page, readout_yellow());
    draw_readout(542, page_count - 1, readout_yellow());
    al_draw_text(font_16, tileset_chosen() ? readout_yellow() : readout_grey(), 568, 567, ALLEGRO_ALIGN_RIGHT,
                 zoom_ratio_text(palette_scale));
}

// Gathers values that the panel's drawing and click rules read, for the pointer state passed in
// rather than the global one. The palette scale goes in as its raw bits, since a plain conversion
// to integer would make 0.5 and 0.75 both 0 and hide a zoom change.
FrameKey control_panel_key(int x, int y, int buttons) {
    FrameKey key = {x,
                    y,
                    buttons,
                    selected_tile,
                    tileset_cols,
                    tileset_rows,
                    tile_count,
                    map_rows,
                    map_cols,
                    page_count,
                    current_page,
                    active_layer,
                    std::bit_cast<std::int32_t>(palette_scale),
                    ui_text_digest()};
    add_keys_held(key);
    return key;
}

PanelButtons update_panel_buttons() {
    PanelButtons asked;
    for (int n = 1; n <= 6; ++n) update_command_button(n, asked.hovered);
    // The selector gets the command found so far and replaces it only when the pointer is on a
    // layer button; values up to 20 ask nothing of it.
    asked.layers = update_layer_selector(asked.hovered);
    return asked;
}

// Pass in the value the first stage left in hovered, as the navigator changes it only on an arrow.
// The readouts are drawn here so that they show the state after the loop has acted on the first
// stage.
int update_panel_pages(int& hovered) {
    if (frame_drawn()) draw_readouts();
    return update_page_navigator(hovered);
}
