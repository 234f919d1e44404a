// The modal screens, each with a frame loop of its own.
#pragma once

#include <string>
#include <vector>

#include "screens/menu_rules.h"

#include <allegro5/allegro.h>

// What the user asked of the menu in a frame, for the loop to carry out: the
// newest set of kept work (`set`) restored or discarded; and the menu item
// under the pointer (menu_rules.h), which the loop holds in `command`.
struct MenuRequest {
    enum Kind { none, restore_kept_work, discard_kept_work } kind = none;
    std::string set;
    int hovered = 0;
};

// The menu runs a frame at a time from the loop: enter, then for each frame
// read its input (and act on what it asks), then the sizes it asks for (which
// the loop stores), then the frame up to the chooser button (true when that is
// clicked: the loop runs the chooser and takes its image), then the rest of the
// frame, until that says the menu was left. `hovered` is the item under the
// pointer as the loop holds it.
void enter_menu_screen();
MenuRequest read_menu_input();
// After a restore or discard: the offered sets are read again and the menu redrawn.
void kept_work_changed();
MenuSizes read_menu_sizes(int hovered);
bool start_menu_frame(int hovered);
// False when it left the menu (that frame is not shown).
bool finish_menu_frame();
// The sizes as the editor holds them, and Shift as of this frame's poll (it
// lets the tile sizes step below 20).
MenuSizes current_menu_sizes();
bool menu_shift_down();

// The image the file chooser loaded, to become the tile-set, with its name;
// null when nothing was chosen (or what was clicked could not be read).
struct TilesetChoice {
    ALLEGRO_BITMAP* image = nullptr;
    std::string name;
};
TilesetChoice choose_tileset_file();

// The info screen, a frame at a time from the loop: opened on its help page
// (page 0), then for each frame its input (the page it turns to, and whether
// the pointer is on the close button, which the loop holds in `command` as
// info_close_command), then the rest of the frame, false once it was closed.
// The loop reads the text table again before the help page is drawn.
struct InfoInput {
    int page = 0;
    bool turns_page = false;
    bool pointed = false;
};
void open_info_screen();
InfoInput read_info_input();
bool run_info_frame(const InfoInput& input);

// The notices in a box over the editor, each notice's words wrapped in lines,
// until a click or a key closes it (one already down when it opens does not);
// ESC returns at once, for the loop to end.
void show_notice_box(const std::vector<std::string>& notices);
inline constexpr const char* notice_close_hint = "A click or a key closes this box.";
