// Rules of the map that the editor's screens and the command line share: the
// tile sizes the menu steps to and the editor holds, and which tile-set names line 1 of map1.txt can
// hold. The grid limits themselves are in grid.h, "???" in map_document.h.
#pragma once

#include <string_view>

constexpr int min_tile_size = 20;      // the smallest tile width or height the menu steps to without Shift
constexpr int smallest_tile_size = 8;  // the smallest tile width or height the editor holds (import, Shift on the menu)

// Whether a name holds a control character (a line feed, a carriage return,
// DEL...): the map file keeps the tile-set name on one line, so such a name
// could not be saved and loaded back.
constexpr bool has_control_character(std::string_view name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

// Names of more than four characters whose last three are one of the eight
// accepted endings, compared exactly: "Png" or "jpeg" endings are not listed,
// and nothing asks for a dot before the ending. Names with control characters
// are never listed.
constexpr bool listable_image_name(std::string_view name) {
    if (name.size() <= 4 || has_control_character(name)) return false;
    std::string_view ending = name.substr(name.size() - 3);
    for (std::string_view accepted : {"jpg", "JPG", "png", "PNG", "pcx", "PCX", "bmp", "BMP"})
        if (ending == accepted) return true;
    return false;
}
