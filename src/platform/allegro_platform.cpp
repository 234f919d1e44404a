// The door to the real devices: Allegro's mouse, keyboard, al_rest and
// al_flip_display, and the working directory's names.
#include "platform/directory.h"
#include "platform/platform.h"

void read_mouse_device(ALLEGRO_MOUSE_STATE* state) { al_get_mouse_state(state); }

void read_keyboard_device(ALLEGRO_KEYBOARD_STATE* state) { al_get_keyboard_state(state); }

void pause_seconds(double seconds) { al_rest(seconds); }

void show_frame() { al_flip_display(); }

std::vector<std::string> list_working_directory() { return read_directory_names("."); }
