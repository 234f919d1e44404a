// Rendering the map view: the view draws it again, and the editor counts the
// filled cells of the active layer on the current page (tile_count) in step
// with what the view shows.
#pragma once

// The map view drawn again and tile_count counted again.
void render_map_view();
// tile_count: the cells of the active layer's current page inside the map that hold a tile.
void count_tiles();
