// The graphics file chooser's small computations: which directory entries are
// listed, the list's size and place on the window, and the row under the
// pointer. No drawing here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr int max_listed_files = 98;  // rows 1..98 of the name table; row 0 stands for none
constexpr int file_row_height = 18;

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

// The names the chooser lists, in the listing's order: the directory's own "."
// entry is passed over when it comes first, and at most 98 names are kept.
inline std::vector<std::string> listed_image_names(const std::vector<std::string>& entries) {
    std::vector<std::string> names;
    std::size_t first = !entries.empty() && entries.front() == "." ? 1 : 0;
    for (std::size_t i = first; i < entries.size() && names.size() < max_listed_files; ++i)
        if (listable_image_name(entries[i])) names.push_back(entries[i]);
    return names;
}

// The list bitmap: 18 pixels per name plus 60 for the title and the margins,
// centred on y = 300 (so long lists run off the window at both ends).
constexpr int file_list_height(int count) { return file_row_height * count + 60; }
constexpr int file_list_top(int count) { return 270 - 9 * count; }

// The row 1..count whose band holds the pointer, 0 for none. Row i's band is
// x 231..569 and y from top + 18i + 21 to top + 18i + 38 in window pixels.
constexpr int file_row_at(int x, int y, int top, int count) {
    if (x < 231 || x > 569) return 0;
    int below = y - top - 21;
    if (below < file_row_height) return 0;
    int row = below / file_row_height;
    return row <= count ? row : 0;
}
