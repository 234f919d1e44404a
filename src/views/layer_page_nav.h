// The layer selector and the page navigator: two steps of the control panel's
// frame, kept in a file of their own.
#pragma once

// The layer buttons: draws them, sets command 21..23 under the pointer and,
// with the left button alone, makes that layer active.
void update_layer_selector();
// The page number, the two arrows and their steps.
void update_page_navigator();
