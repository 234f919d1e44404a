// How a cell is named in text for people: layers and pages from 1, as the
// layer selector and the page navigator show them; rows and columns from 0,
// as the editor's coordinate readouts count the whole rows and columns
// scrolled off above and to the left. Every command that names a cell uses these.
#pragma once

#include <string>

// The number shown for a row or column index of the grid, and back.
constexpr int shown_line_number(int index) { return index; }
constexpr int line_index_of(int shown) { return shown; }

// "row 4" or "rows 10-12" (word and plural given), in shown numbers.
std::string line_span_text(const char* word, const char* words, int first_index, int last_index);

// "layer 1, page 3, row 10, column 4"
std::string cell_place_text(int layer, int page, int row, int column);
// "layer 1, page 3, rows 10-12, columns 4-9"
std::string area_place_text(int layer, int page, int first_row, int last_row, int first_column, int last_column);
