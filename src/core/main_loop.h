// The program's flow: start-up, the outer loop between menu and editor, the
// editor's frame, and poll_input, through which every screen reads the input.
#pragma once

int run_program();
void poll_input();

// Variables of the editor's frame loop, reset each time the editor is entered.
extern int view_right_edge;      // 800 + view_scroll_x
extern int view_bottom_edge;     // 600 + view_scroll_y
extern int palette_right_edge;   // 400 + palette_scroll_x
extern int palette_bottom_edge;  // 130 + palette_scroll_y
extern int background_fill;      // what F12 writes: -1 or 0
extern int blink_counter;
extern int blink_phase;
