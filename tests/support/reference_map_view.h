// A plain map view renderer for comparison: it draws every element of every
// cell one by one, in the order the view is defined by, into view_bitmap.
#pragma once

// Renders the map view step by step into view_bitmap; sets nothing else.
void render_reference_map_view();
