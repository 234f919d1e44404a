// The map view renderer's own extras beyond render_map_view (views.h): the
// number of Allegro drawing calls its last render made, for the benchmark.
#pragma once

extern int map_view_draw_calls;
