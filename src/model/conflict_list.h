// The list of cells a merge left in conflict, ".tarvilo-conflicts" in the map
// set's folder: one line per cell, written by `tarvilo merge` and read by the
// editor, which outlines the cells. Pure text in and out, plus its one file.
#pragma once

#include <cstddef>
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

// What the list knows of a file it describes, so that a list whose file has
// changed since (a merge aborted, a checkout, an edit elsewhere) is known stale.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1;  // -1: no regular file there
    std::int64_t modified_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Who wrote the file as the list describes it: `tarvilo merge` over the file
// itself; `tarvilo merge` as git's driver, over a temporary that git then
// copies into the file (so only the content is known, and it holds while git's
// merge, cherry-pick, revert or rebase is under way); or the editor's Save.
enum class WrittenBy { merge, git_merge, editor };

struct ListedFile {
    std::string file;
    WrittenBy by = WrittenBy::merge;
    FileIdentity identity;
    std::uint64_t digest = 0;  // content_digest of its bytes
    bool operator==(const ListedFile&) const = default;
};

// A file that conflicts as a whole: the merge kept ours as it is. `what` names
// the cause and both sides' values.
struct WholeFileConflict {
    std::string file;
    std::string what;
    bool operator==(const WholeFileConflict&) const = default;
};

// Everything a list says, in its order.
struct ConflictList {
    std::vector<ConflictEntry> cells;
    std::vector<WholeFileConflict> whole_files;
    std::vector<ListedFile> files;
    bool empty() const { return cells.empty() && whole_files.empty(); }
};

// "map1.txt: layer 1, page 3, row 10, column 4: base 12, ours 5, theirs empty",
// the cell named as every command names cells (model/cell_names.h).
std::string conflict_line(const ConflictEntry& entry);
// The entry of one such line (no line end); false when the line is not one.
bool parse_conflict_line(std::string_view line, ConflictEntry& entry);
// The entries of a list's text, in order; lines that are not entries are passed over.
std::vector<ConflictEntry> parse_conflict_list(std::string_view text);
// The list's text with the lines of `file` (cells, whole-file line, record)
// replaced by `entries`; the lines of other files, and lines of no kind, are kept as they were.
std::string replace_file_conflicts(std::string_view text, const std::string& file,
                                   const std::vector<ConflictEntry>& entries);

// "map1.txt: whole file: the map size changed differently on both sides: ..."
std::string whole_file_line(const WholeFileConflict& conflict);
// "map1.txt: written by git's merge: size 120, digest 0123456789abcdef, device 2049, inode 77, modified 1.5"
std::string listed_file_line(const ListedFile& file);
// Every line of a list's text that is one of the three kinds, in order.
ConflictList parse_conflict_list_text(std::string_view text);
// The list as text: for each file, its record line first, then its whole-file line and its cells.
std::string conflict_list_text(const ConflictList& list);
// The list's text with every line about `file` (cells, whole-file line, record) replaced by `lines`.
std::string replace_file_lines(std::string_view text, const std::string& file, const std::vector<std::string>& lines);
// What the user is told about a whole-file conflict: its cause and what to do.
std::string whole_file_advice(const WholeFileConflict& conflict);

// A fast 64-bit digest of bytes (not for secrets); equal bytes give equal digests.
std::uint64_t content_digest(std::string_view bytes);
// The identity of the regular file at `path` (following a link, as readers
// do); size -1 when there is none.
FileIdentity file_identity(const std::string& path);
// Reads the regular file at `path` in blocks (it is never held whole) and
// gives its identity and digest; false when it is no regular file or cannot be read.
bool file_digest(const std::string& path, FileIdentity& identity, std::uint64_t& digest);
// The record of the file at `path` as `by` wrote it; false when it cannot be read.
bool record_file(const std::string& path, const std::string& file, WrittenBy by, ListedFile& record);

// Whether git's merge, cherry-pick, revert or rebase is under way in the
// repository that holds `dir` (its state files there; nothing of git is read
// but a worktree's one-line .git file).
bool git_operation_under_way(const std::string& dir);
// Whether the file `record` describes, in `dir`, still is as the list knows
// it: the same bytes, and the same file (a merge by hand, the editor's Save)
// or, where git copied its merge's result into the file, git's operation still under way.
bool listed_file_current(const ListedFile& record, const std::string& dir, bool git_under_way);

// Puts `text` in place as the file `path` through a temporary beside it and a
// rename, keeping the old file's permission bits (the calls go through
// file_calls). False when that fails; the old file is then as it was.
bool replace_small_file(const std::string& path, const std::string& text);

// Puts `text` in place as the file `path` through a temporary beside it and a
// rename (the calls go through file_calls); an empty text removes the file
// instead. False when that fails; the old file is then as it was.
bool write_conflict_list(const std::string& path, const std::string& text);
