// The tools of the map view: painting and stamping under the pointer; the
// middle button picks the tile under the pointer (or, dragged, a block of the
// map as the brush), Shift with a press drags a rectangle, Ctrl with a click
// flood-fills. Each use that changes cells is one step of the map's history.
#pragma once

#include "model/area_tools.h"
#include "model/history.h"

#include <vector>

// Runs the tools for one editor frame, right after its first poll and
// note_frame_keys. True while a tool holds the pointer (from the press that
// started it to its release): painting under the pointer must not act then.
bool use_map_tools();
// The outline of the rectangle being dragged, over the map view on the back
// buffer (after the frame's bitmaps, kept to the view); nothing when no
// rectangle is being dragged.
void draw_map_tool_overlay();
// Paints the brush block as a pattern from (row0, column0) into the runs of the
// active layer on the current page, inside a step of `kind` (opened when a
// cell changes; left open for the caller to end), and marks the view stale once. True when
// a cell changed.
bool paint_block(StepKind kind, const std::vector<CellRun>& runs, int row0, int column0);
// Painting under the pointer, when no tool holds it: the left button alone
// paints the selected tile or stamps the brush block, the right button alone
// erases; the view is marked stale when a cell changes.
void paint_under_pointer();
// The left button let go: the next stamp of a block starts a new lattice.
void end_stamp_stroke();
// Drops a drag that is under way without writing anything (entering the editor).
void reset_map_tools();
