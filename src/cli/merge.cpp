// tarvilo merge: the three-way merge of one map file cell by cell, as git's
// merge driver (%O %A %B %P): the result over OURS through a temporary and a
// rename, the cells in conflict on stderr and in the set's conflict list.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/mapped_file.h"

#include "model/conflict_list.h"
#include "model/file_failure.h"
#include "model/map_merge.h"
#include "model/map_side.h"
#include "model/regular_file.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Side {
    std::string path;
    MappedFile file;
    bool empty = false;
    std::unique_ptr<MapDocument> doc = std::make_unique<MapDocument>();
    std::string fault;
};

// A missing path, /dev/null or an empty file is an empty side; anything else
// must be a whole map file of `layer`, read strictly.
void read_side(Side& side, int layer) {
    std::error_code error;
    const fs::file_status status = fs::status(side.path, error);
    if (side.path == "/dev/null" || !fs::exists(status)) {
        side.empty = true;
        return;
    }
    const auto judge = [&](std::string_view head, std::uint64_t file_size) {
        return map_file_size_fault(side.path, head, file_size, layer);
    };
    if (!side.file.map(side.path, map_file_head_bytes, judge)) {
        side.fault = side.file.fault();
        return;
    }
    if (side.file.bytes().empty()) {
        side.empty = true;
        return;
    }
    MapSide bytes;
    bytes.present[0] = false;
    bytes.present[layer - 1] = true;
    bytes.files[layer - 1] = side.file.bytes();
    bytes.labels[layer - 1] = side.path;
    bytes.lone_layer = layer;
    for (LayerGrid& grid : side.doc->layers) use_huge_pages(grid);
    side.fault = read_map_side(bytes, *side.doc);
    side.file.drop();
}

// The set's conflict list as it is, read before anything is written: a list
// that is not a regular file or is larger than any list refuses the merge.
std::string read_conflict_list_first(const fs::path& dir) {
    const std::string list = (dir / conflict_list_name).string();
    std::string text;
    const FileRead outcome = read_bounded_file(list.c_str(), max_conflict_list_bytes, text);
    if (outcome != FileRead::read && outcome != FileRead::missing)
        fail(list + " " + file_read_refusal(outcome, max_conflict_list_bytes, "a conflict list") + "; nothing merged",
             2);
    return text;
}

// The set's conflict list (`text` as read first) with this file's lines
// replaced: its record (what the merge left in `written`), its whole-file line
// and its cells; none when it merged clean. A list that cannot be written is
// told, and does not change the merge's outcome.
void update_conflict_list(const fs::path& dir, const std::string& text, const std::string& file,
                          const std::string& written, WrittenBy by, const std::vector<ConflictEntry>& entries,
                          const std::string& whole_file) {
    const std::string list = (dir / conflict_list_name).string();
    std::vector<std::string> lines;
    if (!entries.empty() || !whole_file.empty()) {
        ListedFile record;
        if (!record_file(written, file, by, record)) {
            std::fprintf(stderr, "tarvilo: cannot read back %s for the conflict list\n", written.c_str());
        } else {
            lines.push_back(listed_file_line(record));
            if (!whole_file.empty()) lines.push_back(whole_file_line({file, whole_file}));
            for (const ConflictEntry& entry : entries) lines.push_back(conflict_line(entry));
        }
    }
    const std::string updated = replace_file_lines(text, file, lines);
    if (updated == text && (file_exists(list) || updated.empty())) return;
    begin_file_operation();
    if (!write_conflict_list(list, updated))
        std::fprintf(stderr, "tarvilo: cannot write %s%s\n", list.c_str(), file_failure_suffix().c_str());
}

}  // namespace

int run_merge(const MergeOptions& options) {
    const std::vector<std::string>& args = options.args;
    if (args.size() != 3 && args.size() != 4) fail("merge takes BASE OURS THEIRS and optionally PATH", 2);
    const std::string path = args.size() == 4 ? args[3] : args[1];
    const std::string file = fs::path(path).filename().string();
    const int layer = map_file_layer(file);
    if (layer == 0)
        fail("cannot tell which layer " + path + " holds: map files are named map1.txt, map2.txt or map3.txt", 2);

    Side sides[3];
    for (int i = 0; i < 3; ++i) sides[i].path = args[i];
    {
        std::thread base_reader([&] { read_side(sides[0], layer); });
        std::thread ours_reader([&] { read_side(sides[1], layer); });
        read_side(sides[2], layer);
        base_reader.join();
        ours_reader.join();
    }
    for (const Side& side : sides)
        if (!side.fault.empty()) fail(side.fault + "; nothing merged", 2);
    // What a killed merge left beside ours goes first.
    remove_dead_temporaries(fs::path(args[1]).parent_path().string(), merging_tag);

    const fs::path dir = fs::path(path).parent_path();
    const std::string list_text = read_conflict_list_first(dir);
    auto result = std::make_unique<MapDocument>();
    use_huge_pages(result->layer(layer));
    const MapMerge merge =
        merge_map_file(layer, {sides[0].doc.get(), sides[0].empty}, {sides[1].doc.get(), sides[1].empty},
                       {sides[2].doc.get(), sides[2].empty}, *result);
    // As git's driver the result goes over a temporary (%A) that git copies into PATH afterwards.
    std::error_code error;
    const bool for_git = args.size() == 4 && !fs::equivalent(args[1], args[3], error);
    const WrittenBy by = for_git ? WrittenBy::git_merge : WrittenBy::merge;
    if (!merge.whole_file.empty()) {
        std::fprintf(stderr, "tarvilo merge: %s\n", whole_file_advice({path, merge.whole_file}).c_str());
        update_conflict_list(dir, list_text, file, args[1], by, {}, merge.whole_file);
        return 1;
    }
    for (Side& side : sides) side.doc.reset();  // their memory goes before the result is written
    begin_file_operation();
    if (!write_merged_map_file(args[1], *result, layer))
        fail("cannot write the merged " + args[1] + file_failure_suffix(), 2);

    std::vector<ConflictEntry> entries;
    for (const MergeConflict& c : merge.conflicts) {
        entries.push_back({file, layer, c.page, c.row, c.column, c.base, c.ours, c.theirs});
        std::fprintf(stderr, "conflict: %s (kept ours)\n", conflict_line(entries.back()).c_str());
    }
    update_conflict_list(dir, list_text, file, args[1], by, entries, "");
    if (!entries.empty())
        std::fprintf(stderr, "tarvilo merge: %s: %zu %s changed differently on both sides; ours kept there\n",
                     path.c_str(), entries.size(), entries.size() == 1 ? "cell" : "cells");
    return entries.empty() ? 0 : 1;
}
