// The door to the real devices: Allegro's mouse, keyboard, al_rest,
// al_flip_display, al_get_time and the window title, and the working directory's names.
#include "platform/directory.h"
#include "platform/platform.h"

void read_mouse_device(ALLEGRO_MOUSE_STATE* state) { al_get_mouse_state(state); }

void read_keyboard_device(ALLEGRO_KEYBOARD_STATE* state) { al_get_keyboard_state(state); }

void pause_seconds(double seconds) { al_rest(seconds); }

void show_frame() { al_flip_display(); }

double read_clock() { return al_get_time(); }

void show_window_title(const char* title) {
    if (ALLEGRO_DISPLAY* shown = al_get_current_display()) al_set_window_title(shown, title);
}

std::vector<std::string> list_working_directory() { return read_directory_names("."); }
