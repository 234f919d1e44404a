// Creating the window, the off-screen bitmaps and the fonts, and destroying them
// at the end. A resource that cannot be made ends the program with a message on
// standard error instead of leaving a null handle for the drawing code to meet.
#include "editor/startup.h"
#include "core/editor_state.h"
#include "core/input.h"
#include "core/map_history.h"
#include "core/palette_rules.h"
#include "model/regular_file.h"
#include "platform/platform.h"

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

void (*startup_failure_notice)(const char* message) = nullptr;

static void fail_startup(const char* what) {
    std::fprintf(stderr, "tarvilo: %s\n", what);
    signal_end_status(1);  // a signal during the box below still ends the run as failed
    if (startup_failure_notice) startup_failure_notice(what);
    teardown();
    std::exit(1);
}

// The font is read through a descriptor that is known to be a regular file,
// so that a FIFO or a device under the font's name is never waited on.
static ALLEGRO_FONT* load_font(int size) {
    ALLEGRO_FONT* font = nullptr;
    int fd = open_regular_file("arialbd.ttf");
    ALLEGRO_FILE* file = fd >= 0 ? al_fopen_fd(fd, "rb") : nullptr;
    if (fd >= 0 && !file) ::close(fd);
    if (file) font = al_load_ttf_font_f(file, "arialbd.ttf", size, 0);  // the font owns the file from here
    if (!font) fail_startup("cannot load the font \"arialbd.ttf\" from the working directory");
    return font;
}

static ALLEGRO_BITMAP* create_bitmap(int width, int height) {
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(width, height);
    if (!bitmap) fail_startup("cannot create an off-screen bitmap");
    return bitmap;
}

void init_resources() {
    // Blocks of 256 kB and more (bitmaps, the composed view, a chooser's copy of
    // the menu) come straight from the system and go straight back when freed,
    // instead of staying in the heap at the size of the largest one ever freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    if (!al_install_system(ALLEGRO_VERSION_INT, atexit)) fail_startup("cannot start Allegro");
    if (!al_install_keyboard()) fail_startup("cannot install the keyboard");
    if (!al_install_mouse()) fail_startup("cannot install the mouse (is the X display reachable?)");
    if (!al_init_image_addon()) fail_startup("cannot start Allegro's image addon");
    if (!al_init_font_addon()) fail_startup("cannot start Allegro's font addon");
    if (!al_init_ttf_addon()) fail_startup("cannot start Allegro's TTF addon");
    if (!al_init_primitives_addon()) fail_startup("cannot start Allegro's primitives addon");

    // Bitmaps of the display, whatever a command line that ran before in this
    // process left as the parameters of new bitmaps (it makes memory bitmaps
    // in straight alpha).
    al_set_new_bitmap_flags(ALLEGRO_CONVERT_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ANY_WITH_ALPHA);
    // The window comes up with its title: a desktop shows it (and finds it) by its title at once.
    al_set_new_window_title(window_title);
    display = al_create_display(800, 600);
    if (!display) fail_startup("cannot open the 800 x 600 window (is an X display available?)");
    show_window_title(window_title);

    view_bitmap = create_bitmap(800, 600);
    palette_bitmap = create_bitmap(palette_width, palette_height);
    panel_bitmap = create_bitmap(800, 150);

    font_14 = load_font(14);
    font_16 = load_font(16);
    font_18 = load_font(18);
    font_20 = load_font(20);
    font_28 = load_font(28);
}

static void destroy_bitmap(ALLEGRO_BITMAP*& bitmap) {
    if (bitmap) al_destroy_bitmap(bitmap);
    bitmap = nullptr;
}

static void destroy_font(ALLEGRO_FONT*& font) {
    if (font) al_destroy_font(font);
    font = nullptr;
}

// The display goes first, then the bitmaps, then the fonts. Handles that were
// never created are null and skipped.
void teardown() {
    if (display) al_destroy_display(display);
    display = nullptr;
    destroy_bitmap(tileset_bitmap);
    destroy_bitmap(view_bitmap);
    destroy_bitmap(palette_bitmap);
    destroy_bitmap(panel_bitmap);
    destroy_bitmap(file_list_bitmap);
    destroy_font(font_14);
    destroy_font(font_16);
    destroy_font(font_18);
    destroy_font(font_20);
    destroy_font(font_28);
}
