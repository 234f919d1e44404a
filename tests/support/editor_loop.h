// What frame tests reach of the editor's loop: its entry, and the loop's own
// variables they watch (defined in editor/main_loop.cpp, reset each time the
// editor is entered). The scroll edges are core's (core/view_geometry.h).
#pragma once

#include "editor/program_start.h"

int run_program(ProgramStart start = ProgramStart::menu);

extern int background_fill;  // what F12 writes: -1 or 0
extern int blink_counter;    // the palette's selection frame blink
extern int blink_phase;
