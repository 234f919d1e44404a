// The graphics file chooser's small computations: which directory entries are
// listed, the list's size and place on the window, and the row under the
// pointer. No drawing here.
#pragma once

#include "model/map_rules.h"

#include <string>
#include <string_view>
#include <vector>

constexpr int max_listed_files = 98;  // rows 1..98 of the name table; row 0 stands for none
constexpr int file_row_height = 18;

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
