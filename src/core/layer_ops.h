// Operations on whole pages and layers, and the palette scale step.
#pragma once

void fill_layer1_page();
void clear_layer_page();
void clear_all_layers();
void cycle_palette_scale();
// The highest layer holding a tile (a cell of 0 or more) in the map area of
// `page`; 1 when none does.
int highest_layer_with_tile(int page);
