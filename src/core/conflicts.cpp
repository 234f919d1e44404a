// The conflict list of the working directory held for the map view and the N
// key; the list's lines are read with the model's parser, as tarvilo merge writes them.
#include "core/conflicts.h"

#include "core/editor_state.h"
#include "model/conflict_list.h"
#include "model/map_set.h"
#include "model/regular_file.h"

#include <cstdio>
#include <string>

std::vector<ConflictCell> conflict_cells;
static int last_visited = -1;

void read_conflict_cells() {
    conflict_cells.clear();
    last_visited = -1;
    // Never waited on (a FIFO), never read without end (a device): a list
    // that is not a regular file of a list's size is passed over, and said so.
    std::string text;
    const FileRead outcome = read_bounded_file(conflict_list_name, max_conflict_list_bytes, text);
    if (outcome != FileRead::read) {
        if (outcome != FileRead::missing)
            std::fprintf(stderr, "tarvilo: %s %s; its cells are not outlined\n", conflict_list_name,
                         file_read_refusal(outcome, max_conflict_list_bytes, "a conflict list").c_str());
        return;
    }
    for (const ConflictEntry& entry : parse_conflict_list(text))
        if (entry.layer >= 1 && entry.layer <= 3 && entry.file == map_file_names[entry.layer - 1] && entry.page >= 1 &&
            entry.page <= max_page)
            conflict_cells.push_back({entry.layer, entry.page, entry.row, entry.column});
}

void drop_conflict_cells() {
    conflict_cells.clear();
    last_visited = -1;
    write_conflict_list(conflict_list_name, "");
}

bool conflict_in_map(const ConflictCell& cell) {
    return cell.row >= 0 && cell.column >= 0 && cell.row < map_rows && cell.column < map_cols &&
           cell_addressable(cell.row, cell.column);
}

bool next_conflict_cell(ConflictCell& cell) {
    const int count = static_cast<int>(conflict_cells.size());
    for (int step = 1; step <= count; ++step) {
        const int at = (last_visited + step) % count;
        if (!conflict_in_map(conflict_cells[at])) continue;
        last_visited = at;
        cell = conflict_cells[at];
        return true;
    }
    return false;
}
