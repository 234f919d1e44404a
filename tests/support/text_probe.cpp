// Text probe: reference rendering of a text and comparison with a frame.
#include "text_probe.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_ttf.h>

namespace harness {

// The text is drawn in white on a transparent bitmap, so the alpha read back tells how much of
// each pixel it covers: 255 fully, 0 not at all. Each reference pixel is then held against its
// place in the frame. A font that cannot be loaded gives false.
bool text_shown(const Frame& frame, int size, int x, int y, int align, const std::string& text, Rgb colour) {
    ALLEGRO_FONT* font = al_load_ttf_font("arialbd.ttf", size, 0);
    if (!font) return false;
    int bx, by, bw, bh;
    al_get_text_dimensions(font, text.c_str(), &bx, &by, &bw, &bh);
    // Left is the frame column where the ink begins. For centred text at x 400 with bx 1 and width
    // 101 it is 401 - 50 = 351.
    int left = x + bx;
    if (align == ALLEGRO_ALIGN_CENTRE) left -= al_get_text_width(font, text.c_str()) / 2;
    if (align == ALLEGRO_ALIGN_RIGHT) left -= al_get_text_width(font, text.c_str());
    int top = y + by;

    int flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP* reference = al_create_bitmap(bw + 4, bh + 4);
    al_set_new_bitmap_flags(flags);
    ALLEGRO_BITMAP* target = al_get_target_bitmap();
    al_set_target_bitmap(reference);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    // This puts the ink at (2, 2), leaving a margin of two pixels on every side.
    al_draw_text(font, al_map_rgb(255, 255, 255), x - left + 2, y - top + 2, align, text.c_str());
    Frame ref = capture_bitmap(reference);
    if (target) al_set_target_bitmap(target);
    al_destroy_bitmap(reference);
    al_destroy_font(font);

    int full = 0, covered = 0, matching = 0;
    for (int ry = 0; ry < ref.height; ++ry)
        for (int rx = 0; rx < ref.width; ++rx) {
            int fx = left - 2 + rx, fy = top - 2 + ry;
            if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) continue;
            int a = ref.alpha(rx, ry);
            bool same = frame.at(fx, fy) == colour;
            if (a > 0) ++covered;
            if (same) ++matching;
            if (a == 255) {
                ++full;
                if (!same) return false;
            }
        }
    // Text with no fully covered pixel inside the frame fails. So does a box flooded with the
    // colour, where matches outnumber covered pixels; soft edges only raise the allowance.
    return full > 0 && matching <= covered;
}

}  // namespace harness
