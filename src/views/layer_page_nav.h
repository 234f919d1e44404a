// The layer selector and the page navigator: two steps of the control panel's
// frame, kept in a file of their own. They draw and say what was asked; the
// loop makes the layer active, hides it or steps the page.
#pragma once

// What a click on the layer buttons asked for: 0 in each for nothing.
struct LayerRequest {
    int toggle_hidden = 0;  // a right click on this layer's button: hide it, or show it again
    int make_active = 0;    // a left click on this layer's button: make it the active layer
};

// The layer buttons: draws them, and sets `hovered` to 21..23 under the
// pointer. `hovered` holds the control found so far in this frame.
LayerRequest update_layer_selector(int& hovered);
// The page number and the two arrows, with `hovered` set to 11 or 12 on an
// arrow; -1 or 1 when a click asks for the previous or the next page, else 0.
int update_page_navigator(int& hovered);
