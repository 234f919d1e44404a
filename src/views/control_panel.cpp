// The live part of the lower panel: command buttons, readouts, layer selector
// and page navigator. It polls the input a second time in every editor frame.
#include "core/editor_state.h"
#include "core/main_loop.h"
#include "views/views.h"

void update_control_panel() { poll_input(); }
