// The text table: the 60 lines of txt88.txt in ui_text, and the names of the
// entries the program uses (entry i is line i + 1 of the file).
#pragma once

#include <string>

constexpr int ui_text_lines = 60;
extern std::string ui_text[ui_text_lines];

enum TextEntry : int {
    text_map_title = 0,        // takes the tile-set name when a map is loaded
    text_help_heading = 1,     // the info screen's heading
    text_first_help_line = 2,  // entries 2..24: the info screen's help lines
    text_menu_title = 25,
    text_save_failed = 26,
    text_choose = 27,
    text_start = 28,
    text_tileset_name = 29,      // "???" in the table; the name in use is the map document's
    text_first_size_label = 30,  // 30..33: tile width, tile height, map columns, map rows
    text_tileset_label = 34,
    text_bad_sizes = 35,
    text_tall_map_rule = 36,
    text_image_size = 37,
    text_image_unreadable = 38,
    text_not_a_map_file = 39,  // line 1 of map1.txt is longer than any file name
    text_page_label = 40,
    text_layer_label = 41,
    text_first_command = 42,  // 42..47: the labels of command buttons 1..6
    text_clear_all = 48,
    text_close = 49,
    text_first_readout = 50,  // 50..55: tile, tiles, filled, cells, pages, zoom
    text_map_saved = 56,
    text_map_loaded = 57,
    text_map1_missing = 58,
    text_image_missing = 59,
};

// Reads txt88.txt into ui_text, one line per entry; entries it lacks that are
// still empty take the built-in English texts. The tile-set name in use is not
// in the table but in the map document, so reading the table again (the info
// screen does) never changes which image the map names.
void load_ui_text();
