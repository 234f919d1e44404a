// The notice box: what the editor has to tell once (a merge's whole-file
// conflict and what to do about it, a conflict list found stale) in a box
// over the editor, until a click or a key closes it.
#include "core/editor_state.h"
#include "core/input.h"
#include "core/still_frames.h"
#include "platform/platform.h"
#include "screens/screens.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>

namespace {

constexpr int box_left = 60, box_right = 740, text_width = box_right - box_left - 40;
constexpr int line_height = 20;

// The words of each notice laid out in lines of at most text_width pixels (a
// word wider than that stands alone); a blank line between notices.
std::vector<std::string> wrapped_lines(const std::vector<std::string>& notices) {
    std::vector<std::string> lines;
    for (const std::string& notice : notices) {
        if (!lines.empty()) lines.emplace_back();
        std::string line;
        std::size_t at = 0;
        while (at < notice.size()) {
            std::size_t end = notice.find(' ', at);
            if (end == std::string::npos) end = notice.size();
            const std::string word = notice.substr(at, end - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && al_get_text_width(font_16, longer.c_str()) > text_width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            at = end + 1;
        }
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The editor's bitmaps as its frames put them on the screen, under the box.
void draw_editor_under_box() {
    if (view_bitmap) al_draw_bitmap(view_bitmap, 0, 0, 0);
    if (panel_bitmap) al_draw_bitmap(panel_bitmap, 0, 450, 0);
    if (palette_bitmap) al_draw_bitmap(palette_bitmap, 10, 460, 0);
}

bool anything_down() {
    if (mouse_buttons != 0 || mouse_state.buttons != 0) return true;
    for (int key = 1; key < ALLEGRO_KEY_MAX; ++key)
        if (al_key_down(&keyboard_state, key)) return true;
    return false;
}

}  // namespace

void show_notice_box(const std::vector<std::string>& notices) {
    if (notices.empty() || !font_16 || !font_14) return;
    const std::vector<std::string> lines = wrapped_lines(notices);
    const int visible = std::min<int>(static_cast<int>(lines.size()), (560 - 120) / line_height);
    const int top = std::max(20, 225 - (visible * line_height + 60) / 2);
    const int bottom = top + visible * line_height + 60;
    // A key or button already down when the box opens does not close it: it
    // closes at the next press, once everything was up.
    bool armed = false;
    forget_shown_frame();
    for (;;) {
        if (end_requested()) return;  // the loop sees ESC as well, and ends
        poll_input();
        const bool down = anything_down();
        if (!down) armed = true;
        if (down && armed) break;
        FrameStart frame = begin_frame({notice_frame, visible}, true);
        if (frame_drawn()) {
            draw_editor_under_box();
            al_draw_filled_rectangle(box_left, top, box_right, bottom, al_map_rgb(150, 20, 20));
            al_draw_rectangle(box_left, top, box_right, bottom, al_map_rgb(180, 180, 180), 2);
            for (int k = 0; k < visible; ++k)
                al_draw_text(font_16, al_map_rgb(230, 230, 230), box_left + 20, top + 16 + k * line_height,
                             ALLEGRO_ALIGN_LEFT, lines[k].c_str());
            al_draw_text(font_14, al_map_rgb(220, 220, 20), (box_left + box_right) / 2, bottom - 28,
                         ALLEGRO_ALIGN_CENTRE, notice_close_hint);
        }
        end_frame(frame);
        pause_seconds(0.001);
    }
    // The press that closed the box acts on nothing else.
    while (anything_down() && !end_requested()) {
        poll_input();
        pause_seconds(0.001);
    }
    forget_shown_frame();
}
