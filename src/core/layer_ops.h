// Operations on whole pages and layers, and the palette scale step.
#pragma once

void fill_layer1_page();
void clear_layer_page();
void clear_all_layers();
void cycle_palette_scale();
