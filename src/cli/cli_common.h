// Shared by the command words: the error that ends a command with its exit
// status, output files written through a temporary beside them and renamed
// into place, and the map set of the working directory read into grids of its own.
#pragma once

#include "model/regular_file.h"

#include "model/grid.h"
#include "model/map_document.h"
#include "model/map_format.h"
#include "model/map_set.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Ends a command: the message goes to stderr and the program exits with `status`
// (1 for a problem with the input or the files, 2 for a usage error).
struct CommandError : std::runtime_error {
    int status;
    CommandError(int exit_status, const std::string& message) : std::runtime_error(message), status(exit_status) {}
};
[[noreturn]] void fail(const std::string& message, int status = 1);

// A save of the working directory's map set cut short while renaming is
// completed (or what it left removed) and said on stderr; a journal that is
// refused or cannot be completed ends the command with its reason, then "; " + `refusal`.
void complete_interrupted_save(const std::string& refusal);
// map1.txt opened in `reader` by open_map_set_safely for a command that only
// reads: a journal still pending or refused ends the command with its reason;
// false when map1.txt is missing.
bool open_map_set_read_only(MapSetReader& reader);
// The same, then map1.txt opened in `reader` (open_map_set_safely): false when it is missing.
bool open_map_set_safely_here(MapSetReader& reader, const std::string& refusal);

// A file written through a temporary in the same directory and renamed over
// `path` by commit(); dropped without commit, the temporary is removed, so no
// half-written file is ever left under the final name.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    void write(const char* bytes, std::size_t count);
    void write(const std::string& text) { write(text.data(), text.size()); }
    // Writes out and closes the temporary (its buffer goes), failing as commit
    // does; the rename waits for commit, so that a command writing several
    // files can have them all written before it puts any in place.
    void finish();
    void commit();
    const std::string& temporary() const { return temporary_; }

private:
    std::string path_, temporary_;
    OutFile out_;
    bool open_ = false;
    bool finished_ = false;
};

// Writes the whole of `bytes` to `path` through a temporary.
void write_file_atomically(const std::string& path, const std::string& bytes);
// The whole file when it is a regular file of at most `max_bytes` (opened
// without waiting on a FIFO, never read past its bound); false otherwise.
bool read_whole_file(const std::string& path, std::string& bytes, std::size_t max_bytes = max_small_text_bytes);
// The whole file as read_whole_file reads it, or a failure naming the file and
// what is wrong: "PATH is larger than 16 MB, the most a tile-set file may be".
std::string read_file_or_fail(const std::string& path, std::size_t max_bytes, const std::string& kind);
bool file_exists(const std::string& path);

// The map set of the working directory read as the editor's Load reads it,
// into a document whose grids start with every cell empty. Fails (status 1)
// when map1.txt is missing or its sizes cannot be held.
std::unique_ptr<MapDocument> read_map_set_here();
// The same without the cells: map1.txt's name and size lines in the document
// (its grids stay empty) and the reader left open at the first page block, for
// a command that reads the pages one at a time. The caller closes the reader.
std::unique_ptr<MapDocument> open_map_set_here(MapSetReader& reader);

// Text helpers for messages.
std::string in_quotes(const std::string& text);
