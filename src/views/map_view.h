// The map view renderer: render_map_view, and its own extras: what its last
// render cost, for the benchmark, how often it ran, and the choice of composing
// the view in memory (on by default; off draws every pass on the display).
#pragma once

#include <cstddef>

// The map view drawn again and tile_count counted again: what the loop and
// the commands call whenever what the view shows has changed. No view calls it.
void render_map_view();

extern int map_view_draw_calls;  // Allegro drawing calls, an upload of the composed view counted as one
extern int map_view_read_backs;  // bitmaps read back from the display
extern int map_view_renders;     // calls of render_map_view since the program started
extern bool map_view_compose_in_memory;

// The memory a render keeps for the next one (the view composed in memory),
// handed back to the system; the next render makes it again.
void release_map_view_memory();
// Bytes that memory holds now.
std::size_t map_view_memory_bytes();
