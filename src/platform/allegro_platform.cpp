// The door to the real devices: Allegro's mouse, keyboard, al_rest,
// al_flip_display, al_get_time, the window title and its close button, and the
// working directory's names.
//
// Pauses are taken in full but lazily: they add up until the program next
// reads a device or shows a frame, and are slept there in one rest. Nothing the
// user can see or do happens in between, so every read and every flip comes
// at the time it always did, with one wake-up instead of several.
#include "platform/directory.h"
#include "platform/platform.h"

#include <allegro5/allegro_opengl.h>

static double pending_pause = 0;

static void take_pending_pause() {
    if (pending_pause <= 0) return;
    al_rest(pending_pause);
    pending_pause = 0;
}

void read_mouse_device(ALLEGRO_MOUSE_STATE* state) {
    take_pending_pause();
    al_get_mouse_state(state);
}

void read_keyboard_device(ALLEGRO_KEYBOARD_STATE* state) {
    take_pending_pause();
    al_get_keyboard_state(state);
}

// The clock as it will read once the pauses owed are taken.
double read_clock() { return al_get_time() + pending_pause; }

// Input stays polled; only the window's close button comes as an event, on a
// queue that listens to the display alone. Other display events are dropped.
bool read_close_request() {
    static ALLEGRO_EVENT_QUEUE* queue = nullptr;
    static ALLEGRO_DISPLAY* watched = nullptr;
    ALLEGRO_DISPLAY* shown = al_get_current_display();
    if (!shown) return false;
    if (shown != watched) {
        if (!queue) queue = al_create_event_queue();
        if (!queue) return false;
        al_register_event_source(queue, al_get_display_event_source(shown));
        watched = shown;
    }
    bool close = false;
    ALLEGRO_EVENT event;
    while (al_get_next_event(queue, &event))
        if (event.type == ALLEGRO_EVENT_DISPLAY_CLOSE) close = true;
    return close;
}

void show_window_title(const char* title) {
    if (ALLEGRO_DISPLAY* shown = al_get_current_display()) al_set_window_title(shown, title);
}

void pause_seconds(double seconds) {
    if (seconds > 0) pending_pause += seconds;
}

void show_frame() {
    take_pending_pause();
    al_flip_display();
}

// The picture on screen stays; its pauses go on adding up, to at least a
// 60 Hz screen's frame time before the next read. A screen whose own frames
// pause 1 ms would otherwise wake a thousand times a second to find nothing
// changed (some 2 % of a core). Only a frame in which nothing changed rests
// so: the first frame that sees input comes at most one screen frame later,
// and every frame after it keeps its own pauses. (The palette's frame, which
// blinks every 50 frames, blinks at about 1 Hz while the editor rests.)
void show_same_frame() {
    constexpr double still_frame_rest = 1.0 / 60;
    if (pending_pause < still_frame_rest) pending_pause = still_frame_rest;
}

// With GLX_MESA_copy_sub_buffer the part is copied to the screen and the rest
// stays; without it Allegro would flip the whole back buffer, which holds only
// what was drawn since the last flip.
bool can_show_frame_region() {
    static ALLEGRO_DISPLAY* asked = nullptr;
    static bool can = false;
    ALLEGRO_DISPLAY* shown = al_get_current_display();
    if (shown != asked) {
        asked = shown;
        can = shown && (al_get_display_flags(shown) & ALLEGRO_OPENGL) &&
              al_have_opengl_extension("GLX_MESA_copy_sub_buffer");
    }
    return can;
}

void show_frame_region(int x, int y, int w, int h) {
    take_pending_pause();
    al_update_display_region(x, y, w, h);
}

std::vector<std::string> list_working_directory() {
    take_pending_pause();
    return read_directory_names(".");
}
