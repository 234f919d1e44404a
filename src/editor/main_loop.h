// The program's flow: start-up, the outer loop between menu and editor, and
// the editor's frame. Only main.cpp and the loop include this; frame tests
// reach the loop through a header of their own (tests/support/editor_loop.h).
#pragma once

#include "editor/program_start.h"

// The program's run; 0, or 1 when it was to start on the map set and could not load it.
int run_program(ProgramStart start = ProgramStart::menu);
