// The program's flow: start-up, the outer loop between menu and editor, and
// the editor's frame.
#pragma once

// Where the editor starts: on the menu, or on the map set of the working
// directory, loaded as Load loads it (the menu then comes only when asked for,
// or first when unsaved work of an earlier run is kept, which it offers).
enum class ProgramStart { menu, map_set };

// The program's run; 0, or 1 when it was to start on the map set and could not load it.
int run_program(ProgramStart start = ProgramStart::menu);

// Variables of the editor's frame loop, reset each time the editor is entered.
extern int view_right_edge;      // 800 + view_scroll_x
extern int view_bottom_edge;     // 600 + view_scroll_y
extern int palette_right_edge;   // 400 + palette_scroll_x
extern int palette_bottom_edge;  // 130 + palette_scroll_y
extern int background_fill;      // what F12 writes: -1 or 0
extern int blink_counter;
extern int blink_phase;
