// The fixed parts of the info screen that tests check without a display: the
// close button's hot zone, the help lines' place in the text table, the credit.
#pragma once

#include "core/ui_text.h"

// Bounds included: the button's face without its outline.
constexpr bool in_info_close_button(int x, int y) { return x >= 651 && x <= 751 && y >= 531 && y <= 547; }

constexpr int info_heading_entry = text_help_heading;
constexpr int info_first_help_entry = text_first_help_line;
constexpr int info_help_lines = 23;  // entries 2 to 24
constexpr int info_close_label_entry = text_close;
constexpr int info_close_command = 99;  // held in command while the pointer is on the close button

constexpr int info_help_line_y(int k) { return 118 + 18 * k; }

// The program's own credit line, drawn under the help text.
inline constexpr const char* info_credit_line = "Tarvilo  -  a tile-map editor built on Allegro 5. Happy mapping!";
