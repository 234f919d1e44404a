// The tools of the map view beyond painting one cell: the middle button picks
// the tile under the pointer, Shift with a press drags a rectangle, Ctrl with a
// click flood-fills. Each use that changes cells is one step of the map's history.
#pragma once

// Runs the tools for one editor frame, right after its first poll and
// note_frame_keys. True while a tool holds the pointer (from the press that
// started it to its release): painting under the pointer must not act then.
bool use_map_tools();
// The outline of the rectangle being dragged, over the map view on the back
// buffer (after the frame's bitmaps, kept to the view); nothing when no
// rectangle is being dragged.
void draw_map_tool_overlay();
// Drops a drag that is under way without writing anything (entering the editor).
void reset_map_tools();
