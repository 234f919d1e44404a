// Saving the map set to map1.txt, map2.txt and map3.txt and loading it back.
#pragma once

void save_map();
void load_map();

// Texts of the failure boxes when their line of the text table is empty.
extern const char* const save_failed_fallback;   // entry 26
extern const char* const bad_sizes_fallback;     // entry 35
extern const char* const image_unreadable_fallback;  // entry 38

// The text of entry `entry`, or `fallback` when that line is empty.
const char* box_text(int entry, const char* fallback);
// Shared by saving and loading: the red box of (250, 230) to (550, 270) with one line of text.
void draw_red_box(const char* text);
// Waits until all mouse buttons are up, polling every millisecond.
void wait_for_release();
