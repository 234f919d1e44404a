// The one door through which the editor changes cells: every write of painting,
// erasing, the bulk operations, F12 and loading goes through here, inside a step
// of the undo history; and whether the map has changes that are not saved.
#pragma once

#include "model/history.h"

#include <cstdint>

UndoHistory& map_history();

// Opens a step of `kind` at the current page, layer and page count; a step of
// another kind that is still open is ended first. A step already open of the
// same kind goes on (a stroke, a held F12).
void begin_map_step(StepKind kind);
// Ends the open step, if any, at the current page, layer and page count.
void end_map_step();
// Ends an open step of `kind`.
void end_map_step_of(StepKind kind);
// A Load step also keeps the sizes and the tile-set name on both sides.
void begin_load_step();
void end_load_step();

// Cell writes. Outside a step (start-up) they are not recorded.
void write_map_cell(int layer, int index, std::int32_t value);
void fill_map_cells(int layer, int first, int count, std::int32_t value);
// Keeps the values of a range that the caller writes itself right after.
void keep_map_cells(int layer, int first, int count);

// The map's sizes and tile-set name as the editor holds them now.
MapShape current_map_shape();

// Unsaved work: any kept step, or a change of tile-set, tile size or map size
// on the menu, since the last Save or Load; undo or redo back to the state of
// that Save or Load makes the map saved again.
void note_map_saved();
void note_map_shape_changed();
bool map_unsaved();
// Which map the editor holds: equal marks mean the same cells and shape, with
// no step being recorded in either (a stroke under way counts as a change).
struct MapMark {
    std::uint64_t position = 0;
    std::uint64_t shape_changes = 0;
    bool operator==(const MapMark&) const = default;
};
MapMark map_mark();
bool map_step_open();
extern const char* const window_title;  // "Tarvilo  v.2.2  (2018)"
// Sets the window title, with " *" after it while the map is unsaved, when that changed.
void update_window_title();
