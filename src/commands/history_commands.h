// Undo and redo as the editor runs them: the cells through the history, then
// the page count, the page and layer where the step happened and, for a Load,
// the sizes and the tile-set, and the map view rendered.
#pragma once

void undo_map_step();
void redo_map_step();
