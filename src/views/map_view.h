// The map view renderer's own extras beyond render_map_view (views.h): what
// its last render cost, for the benchmark, how often it ran, and the choice of composing the
// view in memory (on by default; off draws every pass on the display).
#pragma once

extern int map_view_draw_calls;  // Allegro drawing calls, an upload of the composed view counted as one
extern int map_view_read_backs;  // bitmaps read back from the display
extern int map_view_renders;     // calls of render_map_view since the program started
extern bool map_view_compose_in_memory;
