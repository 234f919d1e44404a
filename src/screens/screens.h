// The modal screens, each with a frame loop of its own.
#pragma once

#include <string>
#include <vector>

// What the user asked of the menu in a frame, for the loop to carry out: the
// newest set of kept work (`set`) restored or discarded.
struct MenuRequest {
    enum Kind { none, restore_kept_work, discard_kept_work } kind = none;
    std::string set;
};

// The menu runs a frame at a time from the loop: enter, then for each frame
// read its input (and act on what it asks), then the rest of the frame, until
// that says the menu was left; then leave.
void enter_menu_screen();
MenuRequest read_menu_input();
// After a restore or discard: the offered sets are read again and the menu redrawn.
void kept_work_changed();
// The frame after its input; false when it left the menu (that frame is not shown).
bool run_menu_frame();
// Scroll offsets, the tile-size limits once more, and the placeholder tile-set.
void leave_menu_screen();
void choose_tileset_file();
void show_info_screen();

// The notices in a box over the editor, each notice's words wrapped in lines,
// until a click or a key closes it (one already down when it opens does not);
// ESC returns at once, for the loop to end.
void show_notice_box(const std::vector<std::string>& notices);
inline constexpr const char* notice_close_hint = "A click or a key closes this box.";
