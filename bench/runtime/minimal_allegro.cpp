// The reference for the start-up benchmark: mouse, keyboard, an 800 x 600
// window, one TrueType font and one frame, the least any Allegro program of
// the editor's kind does before its first picture. Then it waits for ESC.
// The window has its title when it appears, as the editor's has, so the
// probe, which finds the window by its title, times the first frame.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_ttf.h>

int main(int argc, char** argv) {
    if (!al_init() || !al_install_mouse() || !al_install_keyboard() || !al_init_font_addon() || !al_init_ttf_addon())
        return 1;
    al_set_new_window_title("Allegro reference");
    ALLEGRO_DISPLAY* display = al_create_display(800, 600);
    ALLEGRO_FONT* font = al_load_ttf_font(argc > 1 ? argv[1] : "arialbd.ttf", 28, 0);
    if (!display || !font) return 1;
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_draw_text(font, al_map_rgb(20, 166, 166), 400, 125, ALLEGRO_ALIGN_CENTRE, " M E N U ");
    al_flip_display();
    ALLEGRO_KEYBOARD_STATE keys;
    do {
        al_rest(0.05);
        al_get_keyboard_state(&keys);
    } while (!al_key_down(&keys, ALLEGRO_KEY_ESCAPE));
    al_destroy_font(font);
    al_destroy_display(display);
    return 0;
}
