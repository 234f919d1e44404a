// The Save and Load commands: the map set written from and read into the
// editor's state, with the boxes that report the outcome.
#pragma once

#include <allegro5/allegro.h>

#include <string>

void save_map();
void load_map();
// Load at start-up, before any frame: the same checks and reading, without
// the boxes; false (nothing changed) when Load would refuse the set.
bool load_map_set_at_start();
// Loads the map set kept in directory `dir` as Load does (with its tile-set
// from the working directory), leaving it unsaved. A set that cannot be read
// shows a red box and changes nothing; the result says whether it was loaded.
bool restore_map_set(const std::string& dir);

// A one-tile tile-set of width x height in (58, 88, 88), or null when it cannot be made.
ALLEGRO_BITMAP* make_placeholder_tileset(int width, int height);

// Finishes or clears away a save of the map set in the working directory that
// was cut short, with a line on standard error when it did anything. Run at
// start-up and before each load.
void recover_map_set();
// Takes the map files on disk as the ones this run knows (Save then replaces
// them without asking); done at start-up, Load, Save and restoring kept work.
void remember_map_files();

// Texts of the failure boxes when their line of the text table is empty.
extern const char* const save_failed_fallback;       // text_save_failed
extern const char* const bad_sizes_fallback;         // text_bad_sizes
extern const char* const image_unreadable_fallback;  // text_image_unreadable
extern const char* const recovery_unreadable_text;
