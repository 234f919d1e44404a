// The static lower panel: background, bevel, the well behind the palette, the
// readout box with its labels and the two framed groups, drawn once into
// panel_bitmap each time the editor is entered.
#include "core/editor_state.h"
#include "core/still_frames.h"
#include "views/views.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

namespace {

struct PanelLabel {
    int entry;  // ui_text entry
    float x, y;
};

// Readout labels: five rows 20 pixels apart, the zoom label 25 below the fifth.
constexpr PanelLabel readout_labels[] = {
    {text_first_readout, 426, 11},     {text_first_readout + 1, 426, 31}, {text_first_readout + 2, 426, 51},
    {text_first_readout + 3, 426, 71}, {text_first_readout + 4, 426, 91}, {text_first_readout + 5, 426, 116},
};

// The page navigator's frame above, the layer selector's 32 pixels below it.
struct GroupFrame {
    float x1, y1, x2, y2;
    PanelLabel label;
};
constexpr GroupFrame group_frames[] = {
    {582, 8, 790, 34, {text_page_label, 590, 12}},
    {582, 40, 790, 66, {text_layer_label, 590, 44}},
};

ALLEGRO_COLOR label_colour() { return al_map_rgb(133, 155, 155); }

// Labels are drawn as plain text: a "%" in a label shows as itself.
void draw_label(const PanelLabel& label) {
    al_draw_text(font_16, label_colour(), label.x, label.y, ALLEGRO_ALIGN_LEFT, ui_text[label.entry].c_str());
}

void draw_bevel() {
    ALLEGRO_COLOR light = al_map_rgb(140, 180, 180);
    ALLEGRO_COLOR dark = al_map_rgb(20, 60, 60);
    al_draw_line(0, 0, 800, 0, light, 2);
    al_draw_line(0, 0, 0, 150, light, 2);
    al_draw_line(2, 149, 800, 149, dark, 2);
    al_draw_line(799, 1, 799, 150, dark, 2);
}

void draw_box(float x1, float y1, float x2, float y2, ALLEGRO_COLOR fill, ALLEGRO_COLOR outline) {
    al_draw_filled_rectangle(x1, y1, x2, y2, fill);
    al_draw_rectangle(x1, y1, x2, y2, outline, 1);
}

void draw_readout_box() {
    draw_box(422, 8, 572, 142, al_map_rgb(50, 70, 70), al_map_rgb(20, 40, 40));
    for (const PanelLabel& label : readout_labels) draw_label(label);
}

void draw_group_frames() {
    for (const GroupFrame& frame : group_frames) {
        draw_box(frame.x1, frame.y1, frame.x2, frame.y2, al_map_rgb(50, 70, 70), al_map_rgb(0, 0, 0));
        draw_label(frame.label);
    }
}

}  // namespace

void draw_lower_panel() {
    forget_shown_frame();
    al_set_target_bitmap(panel_bitmap);
    al_clear_to_color(al_map_rgb(80, 120, 120));
    draw_bevel();
    // the well: the palette bitmap lies at (10, 10) inside it, 2 pixels in from its edges
    draw_box(8, 8, 412, 142, al_map_rgb(44, 66, 66), al_map_rgb(0, 0, 0));
    draw_readout_box();
    draw_group_frames();
    al_set_target_backbuffer(display);
}
