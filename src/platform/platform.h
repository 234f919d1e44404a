// The one door between the editor and its devices: input, pauses, showing a
// frame and listing the working directory. The program links the Allegro door;
// the frame tests link a scripted door with the same functions.
#pragma once

#include <allegro5/allegro.h>

#include <string>
#include <vector>

void read_mouse_device(ALLEGRO_MOUSE_STATE* state);
void read_keyboard_device(ALLEGRO_KEYBOARD_STATE* state);
void pause_seconds(double seconds);
void show_frame();
// Seconds since some fixed moment; what times a held key's repeats.
double read_clock();
// True once for each click on the window's close button since the last call.
bool read_close_request();
// The window's title bar.
void show_window_title(const char* title);
// A frame whose picture is the one on screen: nothing is drawn or flipped.
void show_same_frame();
// Whether show_frame_region can put part of the back buffer on screen alone.
bool can_show_frame_region();
// A frame that changes only the part (x, y, w, h) of the picture on screen:
// that part of the back buffer is shown, the rest of the screen stays.
void show_frame_region(int x, int y, int w, int h);
// Bare names of the working directory's entries, sorted by name (the system lists them in no set order).
std::vector<std::string> list_working_directory();
