// The conflict list's lines written and read back, and the list file replaced
// through a temporary so that a reader never sees half of it.
#include "model/conflict_list.h"

#include "model/cell_names.h"
#include "model/file_calls.h"
#include "model/file_failure.h"
#include "model/map_format.h"

#include <cerrno>

#include <sys/stat.h>
#include <charconv>

namespace {

std::string tile_text(std::int32_t value) { return value == -1 ? "empty" : std::to_string(value); }

// Takes `word` then a space from the front of `text`.
bool take(std::string_view& text, std::string_view word) {
    if (!text.starts_with(word)) return false;
    text.remove_prefix(word.size());
    return true;
}

bool take_int(std::string_view& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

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

std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Calls `line` for every line of `text`, without its line end.
template <typename F>
void for_each_line(std::string_view text, F line) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        line(without_cr(text.substr(0, lf)));
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
}

}  // namespace

std::string conflict_line(const ConflictEntry& e) {
    return e.file + ": " + cell_place_text(e.layer, e.page, e.row, e.column) + ": base " + tile_text(e.base) +
           ", ours " + tile_text(e.ours) + ", theirs " + tile_text(e.theirs);
}

bool parse_conflict_line(std::string_view line, ConflictEntry& entry) {
    ConflictEntry e;
    const std::size_t place = line.find(": layer ");
    if (place == std::string_view::npos || place == 0) return false;
    e.file = std::string(line.substr(0, place));
    line.remove_prefix(place + 2);
    int row = 0, column = 0;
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

std::vector<ConflictEntry> parse_conflict_list(std::string_view text) {
    std::vector<ConflictEntry> entries;
    for_each_line(text, [&entries](std::string_view line) {
        ConflictEntry entry;
        if (parse_conflict_line(line, entry)) entries.push_back(std::move(entry));
    });
    return entries;
}

std::string replace_file_conflicts(std::string_view text, const std::string& file,
                                   const std::vector<ConflictEntry>& entries) {
    std::string out;
    for_each_line(text, [&](std::string_view line) {
        ConflictEntry entry;
        if (parse_conflict_line(line, entry) && entry.file == file) return;
        out.append(line).append("\n");
    });
    for (const ConflictEntry& entry : entries) out += conflict_line(entry) + "\n";
    return out;
}

bool replace_small_file(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".saving";
    OutFile out;
    if (!create_out_file(out, temporary.c_str())) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && file_calls.fchmod(out.fd, st.st_mode & 07777) != 0) out.failed = true;
    put_bytes(out, text.data(), text.size());
    bool written = finish_out_file(out, false);
    if (written && file_calls.rename(temporary.c_str(), path.c_str()) != 0) {
        note_file_error(errno);
        written = false;
    }
    if (!written) file_calls.unlink(temporary.c_str());
    return written;
}

bool write_conflict_list(const std::string& path, const std::string& text) {
    if (text.empty()) return file_calls.unlink(path.c_str()) == 0 || errno == ENOENT;
    return replace_small_file(path, text);
}
