// The limits of the text table file and the built-in texts that stand in for
// what it lacks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t max_text_table_bytes = std::size_t{1} << 20;  // larger files are refused
constexpr std::size_t max_text_line = 4096;                         // as is a file with a longer line

// Line `entry` + 1 of assets/txt88.txt as built into the program.
const std::string& builtin_ui_text_entry(int entry);

// Splits text into lines as text mode reads them, keeping at most max_lines;
// false when any line is longer than max_text_line.
bool split_text_lines(std::string_view text, std::vector<std::string>& lines, std::size_t max_lines);
