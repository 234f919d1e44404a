// A file written through one fixed buffer: whole pieces of out_buffer_size
// bytes go out with one write() each, the first failure is remembered and
// later writes are dropped. Its file calls go through file_calls
// (model/file_calls.h), so that tests can make them fail.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// A file written through one fixed buffer, in pieces of out_buffer_size bytes.
// The first failing write or close is remembered in `failed`; later writes are dropped.
// Its file calls go through file_calls (model/file_calls.h).
struct OutFile {
    int fd = -1;
    std::string* memory = nullptr;  // when set, the pieces go here instead of to fd
    std::unique_ptr<char[]> buffer;
    std::size_t used = 0;
    bool failed = false;
    // For a file that will be synced: its bytes are sent to the disk every
    // writeback_piece bytes as they are written, so that the sync at the end
    // has little left to wait for.
    bool write_back_early = false;
    std::size_t written = 0, written_back = 0;
};
constexpr std::size_t writeback_piece = 8 << 20;
constexpr std::size_t out_buffer_size = 1 << 20;  // bytes per write()
// Room past a full piece for the line that overruns it: a row line of the widest map at most.
constexpr std::size_t out_buffer_slack = 1 << 14;

// Creates `name` afresh (an old file of that name is removed first).
bool create_out_file(OutFile& out, const char* name);
// Writes into `memory` (emptied first) instead of a file.
void create_memory_out(OutFile& out, std::string& memory);
void put_bytes(OutFile& out, const char* bytes, std::size_t count);
// Writes out what is buffered, optionally syncs to the disk, closes; false on any failure.
bool finish_out_file(OutFile& out, bool sync);
// Closes without caring about the result (the file is about to be removed).
void abandon_out_file(OutFile& out);

// The temporary of `path` that this process writes before renaming it into
// place: path + tag + process number + ".saving", a name that the .gitignore
// of `tarvilo init --git` covers ("*.saving").
extern const char* const partial_tag;  // ".partial-": a command line file written whole
extern const char* const merging_tag;  // ".merging-": a merged map file
std::string process_temporary(const std::string& path, const char* tag);
// Removes from `dir` the temporaries named with `tag` of processes that have
// ended (a kill left them): regular files only, never through a link.
void remove_dead_temporaries(const std::string& dir, const char* tag);

// Where the next bytes go; there is room for out_buffer_slack of them.
inline char* out_reserve(OutFile& out) { return out.buffer.get() + out.used; }
// Writes out the whole piece that is buffered and moves what overran it to the front.
void out_write_piece(OutFile& out);
// Takes `count` bytes put at out_reserve(). Once a whole piece is buffered it
// is written out with one write() at an offset that is a multiple of its size.
inline void out_commit(OutFile& out, std::size_t count) {
    out.used += count;
    if (out.used >= out_buffer_size) out_write_piece(out);
}
