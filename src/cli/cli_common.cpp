// The shared pieces of the command words; see cli_common.h.
#include "cli/cli_common.h"

#include "model/file_calls.h"
#include "model/file_failure.h"
#include "model/grid.h"
#include "model/map_set.h"
#include "model/set_replace.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

void fail(const std::string& message, int status) { throw CommandError(status, message); }

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

// ---- files through a temporary ----

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    // Lies in the same directory as path_, so that the rename in commit() stays within one file
    // system and replaces the old file in one step.
    temporary_ = process_temporary(path_, partial_tag);
    begin_file_operation();
    // A throw here leaves the constructor unfinished, so the destructor does not run; open_ is set
    // only once the temporary exists.
    if (!create_out_file(out_, temporary_.c_str())) fail("cannot write " + in_quotes(path_) + file_failure_suffix());
    open_ = true;
}

AtomicFile::~AtomicFile() {
    // open_ means the temporary is still this object's to remove: commit() and a failed finish()
    // clear it first. After a finish() without commit, out_ is already closed, so only the unlink
    // is left to do.
    if (!open_) return;
    if (!finished_) abandon_out_file(out_);
    file_calls.unlink(temporary_.c_str());
}

// Gives no outcome back; whether the bytes were written is learned in finish(), from
// finish_out_file.
void AtomicFile::write(const char* bytes, std::size_t count) { put_bytes(out_, bytes, count); }

void AtomicFile::finish() {
    if (finished_) return;
    // Set before the file is closed, so that even when this fails the destructor does not abandon
    // out_ a second time.
    finished_ = true;
    begin_file_operation();
    const bool written = finish_out_file(out_, false);
    // Freed now, so that a command holding several finished files until their commit does not hold
    // their buffers too.
    out_.buffer.reset();
    if (!written) {
        open_ = false;
        file_calls.unlink(temporary_.c_str());
        fail("cannot write " + in_quotes(path_) + file_failure_suffix());
    }
}

void AtomicFile::commit() {
    finish();
    // Cleared before the rename: on success the temporary's name is gone, and on failure it is
    // unlinked below, so the destructor has nothing to do either way.
    open_ = false;
    begin_file_operation();
    if (file_calls.rename(temporary_.c_str(), path_.c_str()) != 0) {
        // errno is noted before the unlink, which may overwrite it.
        note_file_error(errno);
        file_calls.unlink(temporary_.c_str());
        fail("cannot write " + in_quotes(path_) + file_failure_suffix());
    }
}

void write_file_atomically(const std::string& path, const std::string& bytes) {
    // Should write or commit throw, the destructor removes the temporary and the old file at
    // `path` stays as it was.
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

bool read_whole_file(const std::string& path, std::string& bytes, std::size_t max_bytes) {
    return read_bounded_file(path.c_str(), max_bytes, bytes) == FileRead::read;
}

std::string read_file_or_fail(const std::string& path, std::size_t max_bytes, const std::string& kind) {
    std::string bytes;
    const FileRead outcome = read_bounded_file(path.c_str(), max_bytes, bytes);
    if (outcome != FileRead::read) fail(path + " " + file_read_refusal(outcome, max_bytes, kind));
    return bytes;
}

bool file_exists(const std::string& path) {
    struct stat st;
    // stat follows symbolic links: a dangling link counts as missing, and a directory counts as
    // existing.
    return ::stat(path.c_str(), &st) == 0;
}

// ---- the map set ----

// What opening the set here safely did, said on stderr; a set that is not read ends the command.
static void tell_safe_open(const SafeOpen& open, const std::string& after_refusal) {
    // The recovery is told before the refusal, since fail throws and nothing after it would be
    // printed.
    if (open.recovery == SaveRecovery::finished)
        std::cerr << "tarvilo: completed an interrupted save of the map set here (its journal " << save_journal_name
                  << ")\n";
    if (open.recovery == SaveRecovery::cleaned) std::cerr << "tarvilo: removed what an interrupted save left here\n";
    if (!open.refusal.empty()) fail(open.refusal + after_refusal);
}

bool open_map_set_read_only(MapSetReader& reader) {
    tell_safe_open(open_map_set_safely(reader, MapSize{}, ".", false), "; nothing was written");
    return reader.open[0];
}

std::unique_ptr<MapDocument> open_map_set_here(MapSetReader& reader) {
    if (!open_map_set_read_only(reader)) fail("no map set here: map1.txt is missing");
    if (!map_size_holdable(reader.size)) {
        // Closed before fail throws, because the caller gets no document and would not know to
        // close the reader.
        close_map_set(reader);
        fail("map1.txt: the size line " + size_line(reader.size).substr(0, size_line(reader.size).size() - 2) +
             " cannot be held; run tarvilo check");
    }
    auto map = std::make_unique<MapDocument>();
    map->tileset_name = reader.tileset_name;
    map->size = reader.size;
    return map;
}

std::unique_ptr<MapDocument> read_map_set_here() {
    MapSetReader reader;
    std::unique_ptr<MapDocument> map = open_map_set_here(reader);
    for (LayerGrid& grid : map->layers) use_huge_pages(grid);  // read whole and dropped when the command ends
    read_map_set(reader, *map);
    return map;
}

void complete_interrupted_save(const std::string& refusal) {
    MapSetReader reader;
    const SafeOpen open = open_map_set_safely(reader, MapSize{}, ".", true);
    // Only the recovery is wanted here, so an opened set is closed first; tell_safe_open may
    // throw.
    if (open.opened) close_map_set(reader);
    tell_safe_open(open, "; " + refusal);
}

bool open_map_set_safely_here(MapSetReader& reader, const std::string& refusal) {
    const SafeOpen open = open_map_set_safely(reader, MapSize{}, ".", true);
    tell_safe_open(open, "; " + refusal);
    return open.opened;
}
