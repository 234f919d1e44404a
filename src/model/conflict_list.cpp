// The conflict list's lines written and read back, and the list file replaced
// through a temporary so that a reader never sees half of it.
#include "model/conflict_list.h"

#include "model/cell_names.h"
#include "model/file_calls.h"
#include "model/file_failure.h"
#include "model/map_format.h"
#include "model/regular_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only -1 is written as a word; other values, negative ones too, keep their digits, so take_tile
// can read back whatever this wrote.
std::string tile_text(std::int32_t value) { return value == -1 ? "empty" : std::to_string(value); }

// Takes `word` then a space from the front of `text`.
bool take(std::string_view& text, std::string_view word) {
    // On a mismatch the text is left untouched, so a caller can try another word at the same
    // place, as take_tile and the writer loop do.
    if (!text.starts_with(word)) return false;
    text.remove_prefix(word.size());
    return true;
}

// std::from_chars skips no spaces and accepts no plus sign, so the number must start at the front
// of the text. With "12, page 3" the value becomes 12 and ", page 3" is left. A number too large
// for int fails and takes nothing.
bool take_int(std::string_view& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// The same for the wider fields of a file record. An unsigned T refuses a minus sign, and base 16
// takes bare digits with no 0x in front.
template <typename T>
bool take_number(std::string_view& text, T& value, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// The inverse of tile_text: the word is tried first, and only then a number.
bool take_tile(std::string_view& text, std::int32_t& value) {
    if (take(text, "empty")) {
        value = -1;
        return true;
    }
    int number = 0;
    if (!take_int(text, number)) return false;
    value = number;
    return true;
}

// Drops one carriage return, so a list with CRLF line ends parses like one with LF; the line
// parsers demand that nothing is left over at the end.
std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Calls `line` for every line of `text`, without its line end.
template <typename F>
void for_each_line(std::string_view text, F line) {
    // An empty line in the middle is passed on as empty, a last line without a line end still
    // counts, and a final line end adds no extra line: "a\n\nb" gives "a", "" and "b", while "a\n"
    // gives only "a".
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        line(without_cr(text.substr(0, lf)));
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
}

}  // namespace

// The words and their order here and in cell_place_text are what parse_conflict_line expects, so a
// change to one needs the same change in the others.
std::string conflict_line(const ConflictEntry& e) {
    return e.file + ": " + cell_place_text(e.layer, e.page, e.row, e.column) + ": base " + tile_text(e.base) +
           ", ours " + tile_text(e.ours) + ", theirs " + tile_text(e.theirs);
}

bool parse_conflict_line(std::string_view line, ConflictEntry& entry) {
    ConflictEntry e;
    // The file name is all that stands before the first ": layer ", so it may hold spaces and
    // colons but not that text. A line with no name before it is refused.
    const std::size_t place = line.find(": layer ");
    if (place == std::string_view::npos || place == 0) return false;
    e.file = std::string(line.substr(0, place));
    // Skips only the colon and the space, leaving "layer " for the first take below.
    line.remove_prefix(place + 2);
    int row = 0, column = 0;
    // The chain stops at the first piece that does not fit, and line.empty() refuses anything
    // after the last tile. Since the pieces go into a local entry, the caller's entry stays as it
    // was when the line is refused.
    if (!(take(line, "layer ") && take_int(line, e.layer) && take(line, ", page ") && take_int(line, e.page) &&
          take(line, ", row ") && take_int(line, row) && take(line, ", column ") && take_int(line, column) &&
          take(line, ": base ") && take_tile(line, e.base) && take(line, ", ours ") && take_tile(line, e.ours) &&
          take(line, ", theirs ") && take_tile(line, e.theirs) && line.empty()))
        return false;
    e.row = line_index_of(row);
    e.column = line_index_of(column);
    entry = std::move(e);
    return true;
}

namespace {

constexpr std::string_view whole_file_mark = ": whole file: ";
constexpr std::string_view written_mark = ": written by ";

// These texts are stored in the list and matched again by parse_listed_file_line. A new writer
// needs its own case here and a place in that loop; without the case it would be written as "the
// merge".
const char* writer_text(WrittenBy by) {
    switch (by) {
        case WrittenBy::git_merge: return "git's merge";
        case WrittenBy::editor: return "the editor";
        default: return "the merge";
    }
}

// Both the name before the mark and the text after it must be non-empty; the conflict is filled
// only once that is known.
bool parse_whole_file_line(std::string_view line, WholeFileConflict& conflict) {
    const std::size_t at = line.find(whole_file_mark);
    if (at == std::string_view::npos || at == 0 || at + whole_file_mark.size() == line.size()) return false;
    conflict.file = std::string(line.substr(0, at));
    conflict.what = std::string(line.substr(at + whole_file_mark.size()));
    return true;
}

bool parse_listed_file_line(std::string_view line, ListedFile& record) {
    const std::size_t at = line.find(written_mark);
    if (at == std::string_view::npos || at == 0) return false;
    ListedFile r;
    r.file = std::string(line.substr(0, at));
    line.remove_prefix(at + written_mark.size());
    bool by_known = false;
    // None of the three texts is the beginning of another, so the order of trying them does not
    // matter.
    for (WrittenBy by : {WrittenBy::merge, WrittenBy::git_merge, WrittenBy::editor})
        if (take(line, writer_text(by))) {
            r.by = by;
            by_known = true;
            break;
        }
    // The digest is the one field read as hexadecimal, matching the %016llx of listed_file_line;
    // the others are decimal.
    if (!(by_known && take(line, ": size ") && take_number(line, r.identity.size) && take(line, ", digest ") &&
          take_number(line, r.digest, 16) && take(line, ", device ") && take_number(line, r.identity.device) &&
          take(line, ", inode ") && take_number(line, r.identity.inode) && take(line, ", modified ") &&
          take_number(line, r.identity.modified_ns) && line.empty()))
        return false;
    record = std::move(r);
    return true;
}

// The file a line of the list is about; empty when the line is none of the three kinds.
std::string file_of_line(std::string_view line) {
    // The kinds are tried in the same order as in parse_conflict_list_text, so both take a line
    // for the same kind.
    ConflictEntry entry;
    if (parse_conflict_line(line, entry)) return entry.file;
    WholeFileConflict whole;
    if (parse_whole_file_line(line, whole)) return whole.file;
    ListedFile record;
    if (parse_listed_file_line(line, record)) return record.file;
    return {};
}

}  // namespace

// Joined by appending: the optimised build takes a chain of + on temporaries for an overlapping copy.
std::string whole_file_line(const WholeFileConflict& conflict) {
    std::string line = conflict.file;
    line.append(whole_file_mark).append(conflict.what);
    return line;
}

std::string listed_file_line(const ListedFile& r) {
    // Sixteen hexadecimal digits and the terminating zero; shorter values are padded with zeros in
    // front.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(r.digest));
    return r.file + std::string(written_mark) + writer_text(r.by) + ": size " + std::to_string(r.identity.size) +
           ", digest " + digest + ", device " + std::to_string(r.identity.device) + ", inode " +
           std::to_string(r.identity.inode) + ", modified " + std::to_string(r.identity.modified_ns);
}

// Lines of none of the three kinds are dropped here, whereas replace_file_lines keeps them when it
// rewrites the list.
ConflictList parse_conflict_list_text(std::string_view text) {
    ConflictList list;
    for_each_line(text, [&list](std::string_view line) {
        ConflictEntry entry;
        WholeFileConflict whole;
        ListedFile record;
        if (parse_conflict_line(line, entry))
            list.cells.push_back(std::move(entry));
        else if (parse_whole_file_line(line, whole))
            list.whole_files.push_back(std::move(whole));
        else if (parse_listed_file_line(line, record))
            list.files.push_back(std::move(record));
    });
    return list;
}

// The file records lead: each is followed by its whole-file conflicts and then its cells.
// Conflicts are written only under a record with exactly the same file name.
std::string conflict_list_text(const ConflictList& list) {
    std::string out;
    for (const ListedFile& record : list.files) {
        out += listed_file_line(record) + "\n";
        for (const WholeFileConflict& whole : list.whole_files)
            if (whole.file == record.file) out += whole_file_line(whole) + "\n";
        for (const ConflictEntry& entry : list.cells)
            if (entry.file == record.file) out += conflict_line(entry) + "\n";
    }
    return out;
}

// Removes the lines about the file and puts the new ones at the end, so an empty `lines` just
// clears the file from the list. Lines about other files keep their order, and each kept line now
// ends in a plain LF.
std::string replace_file_lines(std::string_view text, const std::string& file, const std::vector<std::string>& lines) {
    std::string out;
    for_each_line(text, [&](std::string_view line) {
        if (file_of_line(line) == file) return;
        out.append(line).append("\n");
    });
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

std::string whole_file_advice(const WholeFileConflict& c) {
    return c.file + " conflicts as a whole: " + c.what + ". The merge kept ours as it is. To keep ours: Save. " +
           "To take theirs: git checkout --theirs -- " + c.file + ", then Load.";
}

// ---- file identity ----

namespace {

// Eight bytes at a time, then the rest and the length; the same digest
// whether the bytes come whole or in blocks.
class Digest {
public:
    void add(std::string_view bytes) {
        length_ += bytes.size();
        while (!bytes.empty()) {
            // Bytes left from an earlier call are completed first, so word borders depend on the
            // position in the whole input and not on the block sizes. Adding 5 bytes and then 11
            // fills the tail with 3, mixes it, and takes the other 8 directly, just as 16 bytes at
            // once give two words.
            const std::size_t take_bytes = std::min(bytes.size(), sizeof tail_ - held_);
            std::memcpy(tail_ + held_, bytes.data(), take_bytes);
            held_ += take_bytes;
            bytes.remove_prefix(take_bytes);
            if (held_ == sizeof tail_) {
                std::uint64_t word;
                std::memcpy(&word, tail_, sizeof word);
                mix(word);
                held_ = 0;
            }
            // Whole words straight from the bytes while they last.
            while (held_ == 0 && bytes.size() >= 8) {
                std::uint64_t word;
                std::memcpy(&word, bytes.data(), sizeof word);
                mix(word);
                bytes.remove_prefix(8);
            }
        }
    }
    // Works on copies, so more bytes may be added afterwards. Only the held bytes enter the zeroed
    // word, not older ones still in the tail; the length then tells a short tail from the same
    // tail followed by zero bytes.
    std::uint64_t value() const {
        std::uint64_t h = hash_;
        std::uint64_t word = 0;
        std::memcpy(&word, tail_, held_);
        h = (h ^ word) * 0x9e3779b97f4a7c15ull;
        h ^= length_;
        h *= 0xff51afd7ed558ccdull;
        return h ^ (h >> 33);
    }

private:
    // Each word is mixed into the result of those before it, so the same words in another order
    // generally give another digest.
    void mix(std::uint64_t word) {
        hash_ = (hash_ ^ word) * 0x9e3779b97f4a7c15ull;
        hash_ ^= hash_ >> 32;
    }
    std::uint64_t hash_ = 0x243f6a8885a308d3ull;
    std::uint64_t length_ = 0;
    char tail_[8] = {};
    std::size_t held_ = 0;
};

FileIdentity identity_of(const struct stat& st) {
    // The time is one count of nanoseconds: 12 s and 5 ns become 12000000005. The seconds are
    // widened before the multiplication so that it is done in 64 bits.
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::uint64_t content_digest(std::string_view bytes) {
    Digest d;
    d.add(bytes);
    return d.value();
}

// Follows symbolic links, as stat does. A missing file and anything that is not a regular file
// both give the default identity.
FileIdentity file_identity(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return identity_of(st);
}

bool file_digest(const std::string& path, FileIdentity& identity, std::uint64_t& digest) {
    const int fd = open_regular_file(path.c_str());
    if (fd < 0) return false;
    struct stat st;
    // The identity comes from the open descriptor, not from the path, so it belongs to the file
    // whose bytes are read even if the path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0;
    Digest d;
    std::vector<char> block(std::size_t{1} << 20);
    while (ok) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        // A read interrupted by a signal is repeated; zero bytes mean the end, and any other error
        // makes the whole call fail.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        d.add({block.data(), static_cast<std::size_t>(n)});
    }
    ::close(fd);
    // Checked after the descriptor is closed, and before the outputs are set, so a failure leaves
    // identity and digest as the caller had them.
    if (!ok) return false;
    identity = identity_of(st);
    digest = d.value();
    return true;
}

bool record_file(const std::string& path, const std::string& file, WrittenBy by, ListedFile& record) {
    // The name and writer are set even when the file cannot be read, so the record is of use only
    // if the call returns true.
    record = {file, by, {}, 0};
    return file_digest(path, record.identity, record.digest);
}

bool git_operation_under_way(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Made absolute and freed of "." and ".." so that each parent_path in the loop really is one
    // directory up.
    fs::path at = fs::absolute(dir.empty() ? "." : dir, error).lexically_normal();
    if (error) return false;
    for (;; at = at.parent_path()) {
        const fs::path dot_git = at / ".git";
        const fs::file_status status = fs::symlink_status(dot_git, error);
        fs::path git_dir;
        if (fs::is_directory(status)) {
            git_dir = dot_git;
        } else if (fs::is_regular_file(status)) {
            // A worktree's or submodule's .git: one line "gitdir: PATH".
            std::string text;
            if (read_bounded_file(dot_git.c_str(), 4096, text) != FileRead::read || !text.starts_with("gitdir: "))
                return false;
            std::string named = text.substr(8, text.find_first_of("\r\n") - 8);
            // A relative path in the .git file counts from the directory that holds that file, not
            // from the working directory.
            git_dir = fs::path(named).is_absolute() ? fs::path(named) : at / named;
        }
        if (!git_dir.empty()) {
            // Any one of these names in the git directory is enough. The nearest repository
            // decides: without one the answer is false, and directories further up are not
            // searched.
            for (const char* state : {"MERGE_HEAD", "CHERRY_PICK_HEAD", "REVERT_HEAD", "rebase-merge", "rebase-apply"})
                if (fs::exists(fs::symlink_status(git_dir / state, error))) return true;
            return false;
        }
        // The root is its own parent, which ends the climb.
        if (at == at.parent_path()) return false;
    }
}

bool listed_file_current(const ListedFile& record, const std::string& dir, bool git_under_way) {
    const std::string path = (std::filesystem::path(dir.empty() ? "." : dir) / record.file).string();
    const FileIdentity now = file_identity(path);
    // The size is compared first because it costs one stat, while the digest below reads the whole
    // file.
    if (now.size < 0 || now.size != record.identity.size) return false;
    // Git copies its merge's result into the file: only the content is known.
    // Otherwise the very file written: a checkout or a reset writes a new one.
    if (record.by == WrittenBy::git_merge ? !git_under_way : now != record.identity) return false;
    // The bytes too: a change within the clock's granularity keeps the identity.
    FileIdentity read;
    std::uint64_t digest = 0;
    // The size is compared again with that of the file actually read, which may have changed since
    // the first stat.
    return file_digest(path, read, digest) && digest == record.digest && read.size == record.identity.size;
}

std::vector<ConflictEntry> parse_conflict_list(std::string_view text) {
    std::vector<ConflictEntry> entries;
    for_each_line(text, [&entries](std::string_view line) {
        ConflictEntry entry;
        if (parse_conflict_line(line, entry)) entries.push_back(std::move(entry));
    });
    return entries;
}

// The list also loses the file's whole-file lines and its written-by record, since
// replace_file_lines removes all three kinds.
std::string replace_file_conflicts(std::string_view text, const std::string& file,
                                   const std::vector<ConflictEntry>& entries) {
    std::string out;
    std::vector<std::string> lines;
    for (const ConflictEntry& entry : entries) lines.push_back(conflict_line(entry));
    return replace_file_lines(text, file, lines);
}

bool replace_small_file(const std::string& path, const std::string& text) {
    // The temporary stands beside the target, so the rename stays within one directory and readers
    // of the path find either the old file or the new one.
    const std::string temporary = path + ".saving";
    OutFile out;
    if (!create_out_file(out, temporary.c_str())) return false;
    struct stat st;
    // An existing file's permission bits carry over to its replacement; the mask leaves out the
    // file type. With no file there yet, the temporary keeps the mode it was created with.
    if (::stat(path.c_str(), &st) == 0 && file_calls.fchmod(out.fd, st.st_mode & 07777) != 0) out.failed = true;
    put_bytes(out, text.data(), text.size());
    bool written = finish_out_file(out, false);
    if (written && file_calls.rename(temporary.c_str(), path.c_str()) != 0) {
        // errno is noted before the unlink below, which could change it.
        note_file_error(errno);
        written = false;
    }
    if (!written) file_calls.unlink(temporary.c_str());
    return written;
}

bool write_conflict_list(const std::string& path, const std::string& text) {
    // An empty list is stored as no file at all, so removing one that is already missing counts as
    // success.
    if (text.empty()) return file_calls.unlink(path.c_str()) == 0 || errno == ENOENT;
    return replace_small_file(path, text);
}
