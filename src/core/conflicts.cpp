// The conflict list of the working directory held for the map view, the N key
// and Ctrl+1, 2, 3; the list's lines are read and written with the model's
// code, as tarvilo merge writes them, and a list whose files changed since is dropped.
#include "core/conflicts.h"

#include "core/editor_state.h"
#include "core/map_history.h"
#include "model/conflict_list.h"
#include "model/map_set.h"
#include "model/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <string>

// Settled cells stay in the vector until the next read_conflict_cells, so an index into it remains
// valid. Whether a cell is still open is worked out from the map each time.
std::vector<ConflictCell> conflict_cells;
std::vector<std::string> conflict_notices;
// Index into conflict_cells of the cell next_conflict_cell last gave, or -1 before the first
// visit, so that the first search starts at index 0.
static int last_visited = -1;

namespace {

// Gives 0 for a name that is none of the three map files; no listed layer from 1 to 3 equals that,
// so such an entry is dropped.
int layer_of_file(const std::string& file) {
    for (int layer = 1; layer <= 3; ++layer)
        if (file == map_file_names[layer - 1]) return layer;
    return 0;
}

void tell(const std::string& text) {
    std::fprintf(stderr, "tarvilo: %s\n", text.c_str());
    conflict_notices.push_back(text);
}

// Every file the list says anything about, in the order first named.
std::vector<std::string> files_described(const ConflictList& list) {
    std::vector<std::string> files;
    auto add = [&files](const std::string& file) {
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    };
    for (const ListedFile& record : list.files) add(record.file);
    for (const WholeFileConflict& whole : list.whole_files) add(whole.file);
    for (const ConflictEntry& entry : list.cells) add(entry.file);
    return files;
}

}  // namespace

// Both lists are emptied before the file is looked at, so a missing list leaves no conflicts from
// the map loaded before.
void read_conflict_cells() {
    conflict_cells.clear();
    conflict_notices.clear();
    last_visited = -1;
    // Never waited on (a FIFO), never read without end (a device): a list
    // that is not a regular file of a list's size is passed over, and said so.
    std::string text;
    const FileRead outcome = read_bounded_file(conflict_list_name, max_conflict_list_bytes, text);
    if (outcome != FileRead::read) {
        if (outcome != FileRead::missing)
            tell(std::string(conflict_list_name) + " " +
                 file_read_refusal(outcome, max_conflict_list_bytes, "a conflict list") +
                 "; its cells are not outlined");
        return;
    }
    const ConflictList list = parse_conflict_list_text(text);

    // The files the list no longer describes: changed since, or never recorded.
    const bool git_under_way =
        std::any_of(list.files.begin(), list.files.end(),
                    [](const ListedFile& record) { return record.by == WrittenBy::git_merge; }) &&
        git_operation_under_way(".");
    std::vector<std::string> stale;
    for (const std::string& file : files_described(list)) {
        const auto record =
            std::find_if(list.files.begin(), list.files.end(), [&file](const ListedFile& r) { return r.file == file; });
        // A file with conflicts but no record counts as stale too, since nothing shows that its
        // cells still match what is on disk.
        if (record == list.files.end() || !listed_file_current(*record, ".", git_under_way)) stale.push_back(file);
    }
    const auto is_stale = [&stale](const std::string& file) {
        return std::find(stale.begin(), stale.end(), file) != stale.end();
    };
    if (!stale.empty()) {
        std::string kept = text, names;
        for (const std::string& file : stale) {
            // Each pass works on the result of the one before, so one write at the end removes the
            // lines of all stale files.
            kept = replace_file_lines(kept, file, {});
            names += (names.empty() ? "" : ", ") + file;
        }
        const bool removed = write_conflict_list(conflict_list_name, kept);
        tell("the conflicts " + std::string(conflict_list_name) + " lists for " + names +
             " are passed over: the file changed since the merge (or the editor's last Save) wrote it, as after a "
             "merge that was aborted, a checkout or an edit elsewhere" +
             (removed ? "; they are removed from the list" : "; the list cannot be written"));
    }
    for (const WholeFileConflict& whole : list.whole_files)
        if (!is_stale(whole.file)) tell(whole_file_advice(whole));
    // Rows and columns are not checked here; conflict_in_map tests them against the map's size
    // whenever a cell is used.
    for (const ConflictEntry& entry : list.cells)
        if (!is_stale(entry.file) && entry.layer >= 1 && entry.layer <= 3 && layer_of_file(entry.file) == entry.layer &&
            entry.page >= 1 && entry.page <= max_page)
            conflict_cells.push_back(
                {entry.layer, entry.page, entry.row, entry.column, entry.base, entry.ours, entry.theirs, 0, false});
}

// Builds the list anew from the open cells, so settled cells and whole-file conflicts drop out of
// it. It must run after the map files are written, because the records describe the files on disk.
void write_conflicts_after_save() {
    ConflictList list;
    for (int layer = 1; layer <= 3; ++layer) {
        std::vector<ConflictEntry> open;
        for (const ConflictCell& c : conflict_cells)
            if (c.layer == layer && conflict_open(c))
                open.push_back({map_file_names[layer - 1], c.layer, c.page, c.row, c.column, c.base, c.ours, c.theirs});
        if (open.empty()) continue;
        ListedFile record;
        // Without a record the layer's cells are left out as well: the next read would count them
        // as stale.
        if (!record_file(map_file_names[layer - 1], map_file_names[layer - 1], WrittenBy::editor, record)) continue;
        list.files.push_back(record);
        list.cells.insert(list.cells.end(), open.begin(), open.end());
    }
    if (!write_conflict_list(conflict_list_name, conflict_list_text(list)))
        std::fprintf(stderr, "tarvilo: cannot write %s\n", conflict_list_name);
}

bool conflict_in_map(const ConflictCell& cell) {
    // The bounds come first, and conflict_open relies on this test before it reads the cell from
    // the map.
    return cell.row >= 0 && cell.column >= 0 && cell.row < map_rows && cell.column < map_cols &&
           cell_addressable(cell.row, cell.column);
}

// A cell painted over by hand with another tile than ours is settled too.
bool conflict_open(const ConflictCell& cell) {
    return !cell.taken && conflict_in_map(cell) &&
           map_document.cell(cell.layer, cell.page, cell.row, cell.column) == cell.ours;
}

bool next_conflict_cell(ConflictCell& cell) {
    const int count = static_cast<int>(conflict_cells.size());
    // The search wraps round and tries the last visited cell last. With 3 cells and last_visited 2
    // it tries 0, 1, 2, so a sole open cell is found again. An empty list never reaches the
    // modulo.
    for (int step = 1; step <= count; ++step) {
        const int at = (last_visited + step) % count;
        if (!conflict_open(conflict_cells[at])) continue;
        last_visited = at;
        cell = conflict_cells[at];
        return true;
    }
    return false;
}

int open_conflict_count() {
    return static_cast<int>(std::count_if(conflict_cells.begin(), conflict_cells.end(), conflict_open));
}

const ConflictCell* current_conflict() {
    if (last_visited < 0 || last_visited >= static_cast<int>(conflict_cells.size())) return nullptr;
    const ConflictCell& cell = conflict_cells[last_visited];
    // Null once the visited cell is settled, although last_visited still points at it and the next
    // search goes on from there.
    return conflict_open(cell) ? &cell : nullptr;
}

int current_conflict_place() {
    if (!current_conflict()) return 0;
    // The place counts from 1 among open cells only: with cells 0, 2 and 3 open and last_visited
    // 2, cells 0 and 2 are counted, giving 2.
    return static_cast<int>(
        std::count_if(conflict_cells.begin(), conflict_cells.begin() + last_visited + 1, conflict_open));
}

bool take_conflict_side(int side) {
    if (side < 1 || side > 3 || !current_conflict()) return false;
    ConflictCell& cell = conflict_cells[last_visited];
    // Side 2 writes the value the open cell already holds, so only the taken flag set below
    // settles it.
    const std::int32_t value = side == 1 ? cell.base : side == 2 ? cell.ours : cell.theirs;
    // Undo comes back to the cell's page and layer.
    end_map_step();
    current_page = cell.page;
    active_layer = cell.layer;
    begin_map_step(StepKind::take_side);
    write_map_cell(cell.layer, cell_index(cell.page, cell.row, cell.column), value);
    end_map_step();
    cell.taken = true;
    // Read after the step has ended, so that undo and redo can match this cell by the step's
    // serial.
    cell.taken_by = map_history().position();
    return true;
}

void conflict_step_undone(std::uint64_t serial) {
    // taken_by is kept, so a redo of the same step finds the cell again. A cell settled by
    // painting needs nothing here: conflict_open sees its old tile once the history has put it
    // back.
    for (ConflictCell& cell : conflict_cells)
        if (cell.taken_by == serial) cell.taken = false;
}

void conflict_step_redone(std::uint64_t serial) {
    for (ConflictCell& cell : conflict_cells)
        if (cell.taken_by == serial) cell.taken = true;
}
