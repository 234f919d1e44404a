// The program's flow: start-up, the outer loop between menu and editor, and
// the editor's frame.
#pragma once

int run_program();

// Variables of the editor's frame loop, reset each time the editor is entered.
extern int view_right_edge;      // 800 + view_scroll_x
extern int view_bottom_edge;     // 600 + view_scroll_y
extern int palette_right_edge;   // 400 + palette_scroll_x
extern int palette_bottom_edge;  // 130 + palette_scroll_y
extern int background_fill;      // what F12 writes: -1 or 0
extern int blink_counter;
extern int blink_phase;
