// The fixed parts of the info screen that tests check without a display: the
// close button's hot zone, the help lines' place in the text table, the credit,
// and the second and third pages: their built-in text and the keys that turn
// to them and back.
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

// The program's own credit line, drawn under the help text of both pages.
inline constexpr const char* info_credit_line = "Tarvilo  -  a tile-map editor on Allegro 5";

// The hints on the bottom line, right-aligned before the close button (font_14).
constexpr int info_hint_right = 636;
constexpr int info_hint_y = 536;
inline constexpr const char* info_next_page_hint = "More keys: Right arrow or Page Down  >";
inline constexpr const char* info_previous_page_hint = "<  First page: Left arrow or Page Up";

// The second page is the program's own English text, not the text table's.
inline constexpr const char* info_keys_heading = "TARVILO  -  MORE KEYS";
inline constexpr const char* info_keys_lines[] = {
    "Ctrl+Z undoes the last change to the map; Ctrl+Y or Ctrl+Shift+Z redoes it.",
    "Either Ctrl and either Shift will do; held, the keys repeat after 0.5 s, then 10 times a second.",
    "One step is one paint stroke or one erase stroke, from pressing the button to letting go,",
    "one press of F12 or SPACE + F12, a Clear, a Clear with SPACE, a Load, a rectangle or a fill.",
    "Undo and redo show the page and layer where the step was made; the scroll position,",
    "the selected tile and the palette stay as they are.",
    "A change made after an undo drops the steps that could have been redone.",
    "The oldest steps go once the history holds 256 MB; the last 5 steps always stay.",
    "Ctrl+S saves, as the Save button does.",
    "A * after the window title: the map has changes that are not saved yet.",
    "Undo or redo back to the last Save or Load takes the * away again.",
    "The middle button on a cell of the map picks its tile on the active layer for painting.",
    "Shift held as a button goes down on the map drags a rectangle; when the button is let go,",
    "the left button fills it with the selected tile, the right button empties it.",
    "Ctrl+click fills the area of cells that hold the same tile as the cell clicked and touch it",
    "side to side (left button), or empties it (right button); all empty cells count as alike.",
    "Unsaved work is kept in .tarvilo-recovery/ every minute and when the editor ends (ESC,",
    "Quit, the close button, a logout or a kill). At the next start the menu offers it:",
    "R restores it, D discards it. Only Save writes map1.txt to map3.txt.",
    "Saving breaks a hard link to a map file: its other names keep the old map.",
    "N: next merge conflict (.tarvilo-conflicts); Ctrl+1, Ctrl+2, Ctrl+3 take base, ours, theirs.",
    "Wheel over the map: zoom at the pointer. Ctrl+= or keypad + zooms in, Ctrl+- or keypad - out;",
    "Ctrl+0 is 1:1, Ctrl+9 the whole map. The step (1/8 ... 4x) shows at the map's top left.",
};
constexpr int info_keys_line_count = static_cast<int>(sizeof info_keys_lines / sizeof info_keys_lines[0]);
static_assert(info_keys_line_count <= info_help_lines, "the second page holds as many lines as the first");

// The third page: the tile sizes the editor holds and how the menu reaches them,
// then the block brushes, hidden layers and the terrain brush.
inline constexpr const char* info_tiles_heading = "TARVILO  -  TILE SIZES, BLOCKS, HIDDEN LAYERS, TERRAIN";
inline constexpr const char* info_tiles_lines[] = {
    "The editor holds tiles of 8 pixels and more on a side, such as the 8 and 16 pixel tiles",
    "most tile art is drawn at. The menu's arrows step the tile width and height from 20 up;",
    "hold Shift on a left arrow to step below 20, down to 8. A size already below 20 (a loaded",
    "map's 16, say) steps on down to 8 without Shift and keeps its value through the menu.",
    "A step below the smallest size wraps to the image's size; a step past the image's size",
    "wraps to 20, or to 8 with Shift or from below 20.",
    "tarvilo import takes maps of such tiles and refuses tiles under 8 pixels.",
    "",
    "BLOCKS. Drag over tiles of the palette with the left button to select a block of them;",
    "drag over the map with the middle button to take a block of the active layer's cells,",
    "its empty cells as holes, which leave the cells under them as they are.",
    "With a block, the left button stamps it with its top-left corner at the pointer; a drag",
    "lays it edge to edge from the first stamp. The right button still erases one cell.",
    "A Shift rectangle or a Ctrl+click fill repeats the block as a pattern from the first cell",
    "of the drag or the cell clicked. The tile or block shows under the pointer before it lands.",
    "A click on a palette tile, or with the middle button on the map, goes back to one tile;",
    "so do a new tile-set or tile size, a Load and a restore.",
    "HIDDEN LAYERS. A right click on a layer button hides that layer from the map or shows",
    "it again; its number turns grey. A hidden layer is still painted, counted and saved.",
    "Going to the menu shows every layer again.",
    "TERRAIN. T shows the terrains of the tile-set's terrain sets in the palette (T: the tiles);",
    "click one to paint it: left button it, right button the set's first; Shift and Ctrl too.",
    "Neighbours get their edges by the rule; cells no tile fits are outlined in orange.",
};
constexpr int info_tiles_line_count = static_cast<int>(sizeof info_tiles_lines / sizeof info_tiles_lines[0]);
static_assert(info_tiles_line_count <= info_help_lines, "the third page holds as many lines as the first");

constexpr int info_page_count = 3;
// The middle page's hint to the third, right-aligned in its heading row (font_14).
inline constexpr const char* info_more_hint = "Tile sizes, blocks: Right arrow or Page Down  >";
constexpr int info_more_hint_right = 760;
constexpr int info_more_hint_y = 92;

// The page shown after a frame's key presses: forward (Right arrow, Page Down)
// turns one page on, back (Left arrow, Page Up) one page back, within the
// pages; both at once keep the page.
constexpr int next_info_page(int page, bool forward, bool back) {
    if (forward == back) return page;
    if (forward) return page + 1 < info_page_count ? page + 1 : page;
    return page > 0 ? page - 1 : 0;
}
