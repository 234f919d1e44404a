// The list of cells a merge left in conflict, ".tarvilo-conflicts" in the map
// set's folder: one line per cell, written by `tarvilo merge` and read by the
// editor, which outlines the cells. Pure text in and out, plus its one file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* conflict_list_name = ".tarvilo-conflicts";

// One cell changed differently on both sides of a merge; the merge kept `ours`.
struct ConflictEntry {
    std::string file;  // the map file's name, "map1.txt" to "map3.txt"
    int layer = 0, page = 0, row = 0, column = 0;
    std::int32_t base = -1, ours = -1, theirs = -1;
    bool operator==(const ConflictEntry&) const = default;
};

// "map1.txt: layer 1, page 3, row 10, column 4: base 12, ours 5, theirs empty",
// the cell named as every command names cells (model/cell_names.h).
std::string conflict_line(const ConflictEntry& entry);
// The entry of one such line (no line end); false when the line is not one.
bool parse_conflict_line(std::string_view line, ConflictEntry& entry);
// The entries of a list's text, in order; lines that are not entries are passed over.
std::vector<ConflictEntry> parse_conflict_list(std::string_view text);
// The list's text with the lines of `file` replaced by `entries`; the lines of
// other files, and lines that are not entries, are kept as they were.
std::string replace_file_conflicts(std::string_view text, const std::string& file,
                                   const std::vector<ConflictEntry>& entries);

// Puts `text` in place as the file `path` through a temporary beside it and a
// rename, keeping the old file's permission bits (the calls go through
// file_calls). False when that fails; the old file is then as it was.
bool replace_small_file(const std::string& path, const std::string& text);

// Puts `text` in place as the file `path` through a temporary beside it and a
// rename (the calls go through file_calls); an empty text removes the file
// instead. False when that fails; the old file is then as it was.
bool write_conflict_list(const std::string& path, const std::string& text);
