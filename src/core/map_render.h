// The map view's count and its freshness: the editor counts the filled cells
// of the active layer on the current page (tile_count) whenever the view is
// rendered, and the tools of core, which do not draw, mark the view stale.
#pragma once

// tile_count: the cells of the active layer's current page inside the map that hold a tile.
void count_tiles();
// A tool changed cells the view shows: the loop renders the view as soon as
// the tool returns (map_view_stale() says so, once).
void note_map_view_stale();
// Whether the view was marked stale since this was last asked; asking clears the mark.
bool map_view_stale();
