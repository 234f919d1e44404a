// The integer reader of the map files.
#include "model/number_reader.h"

#include "model/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool open_number_source(NumberSource& source, const char* name) {
    source.fd = open_regular_file(name);  // a FIFO, a device or a directory counts as missing
    if (source.fd < 0) return false;
    source.stopped = false;
    source.counting_lines = false;
    struct stat status;
    if (::fstat(source.fd, &status) == 0 && static_cast<std::size_t>(status.st_size) >= mapped_file_min) {
        const std::size_t size = static_cast<std::size_t>(status.st_size);
        void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, source.fd, 0);
        if (at != MAP_FAILED) {
            ::madvise(at, size, MADV_SEQUENTIAL);
            source.mapped = static_cast<const char*>(at);
            source.mapped_size = size;
            source.pos = source.mapped;
            source.end = source.mapped + size;
            ::close(source.fd);  // the mapping keeps the bytes; refill finds no more
            source.fd = -1;
            return true;
        }
    }
    if (!source.buffer) source.buffer = std::make_unique_for_overwrite<char[]>(in_buffer_size);
    source.pos = source.end = source.buffer.get();
    source.stopped = false;
    source.counting_lines = false;
    return true;
}

void hand_back_mapped(const char* mapping, const char* upto) {
    static const long page = ::sysconf(_SC_PAGESIZE);
    if (!mapping || upto <= mapping || page <= 0) return;
    const std::size_t passed = static_cast<std::size_t>(upto - mapping);
    const std::size_t whole = passed / static_cast<std::size_t>(page) * static_cast<std::size_t>(page);
    if (whole > 0) ::madvise(const_cast<char*>(mapping), whole, MADV_DONTNEED);
}

void drop_read_bytes(NumberSource& source) {
    if (source.mapped) hand_back_mapped(source.mapped, source.pos);
    if (source.handed_back_from) hand_back_mapped(source.handed_back_from, source.pos);
}

void hand_back_as_read(NumberSource& source, const char* mapping) { source.handed_back_from = mapping; }

void use_memory_source(NumberSource& source, const char* bytes, std::size_t count) {
    source.fd = -1;
    source.handed_back_from = nullptr;
    source.pos = bytes;
    source.end = bytes + count;
    source.stopped = false;
    source.counting_lines = false;
}

void close_number_source(NumberSource& source) {
    if (source.fd >= 0) ::close(source.fd);
    if (source.mapped) ::munmap(const_cast<char*>(source.mapped), source.mapped_size);
    source.mapped = nullptr;
    source.mapped_size = 0;
    source.handed_back_from = nullptr;
    source.fd = -1;
    source.pos = source.end = nullptr;
}

// Next chunk of the file; false at its end. A read error counts as the end.
static bool refill(NumberSource& source) {
    if (source.fd < 0) return false;
    // Must happen before read() overwrites the buffer. Moving the mark to end also keeps
    // source_line from counting these line ends twice when the read finds no more bytes.
    if (source.counting_lines) {  // the line ends of the chunk about to be dropped
        source.lines_before += static_cast<int>(std::count(source.line_mark, source.end, '\n'));
        source.line_mark = source.end;
    }
    for (;;) {
        ssize_t n = ::read(source.fd, source.buffer.get(), in_buffer_size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        source.pos = source.line_mark = source.buffer.get();
        source.end = source.pos + n;
        return true;
    }
}

// The next byte without taking it, or -1 at the end of the file.
static inline int peek(NumberSource& source) {
    if (source.pos == source.end && !refill(source)) return -1;
    // The cast keeps a byte such as 0xFF at 255, distinct from the -1 that means the end.
    return static_cast<unsigned char>(*source.pos);
}

std::string read_line(NumberSource& source, std::size_t max_length, bool* too_long) {
    std::string line;
    if (too_long) *too_long = false;
    for (;;) {
        if (source.pos == source.end && !refill(source)) break;
        // A mapped file is all one chunk: the search for the line end stops
        // soon after the limit all the same.
        std::size_t room = static_cast<std::size_t>(source.end - source.pos);
        if (max_length < SIZE_MAX - 2 && line.size() + room > max_length + 2) room = max_length + 2 - line.size();
        const char* const stop = source.pos + room;
        const char* lf = static_cast<const char*>(std::memchr(source.pos, '\n', room));
        if (!lf) {
            line.append(source.pos, stop);
            source.pos = stop;
            // One byte of slack for the CR of a CR LF line end.
            if (line.size() > max_length && line.size() - max_length > 1) {
                if (too_long) *too_long = true;
                break;
            }
            continue;
        }
        line.append(source.pos, lf);
        source.pos = lf + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > max_length && too_long) *too_long = true;
        break;
    }
    return line;
}

void count_source_lines(NumberSource& source) {
    source.counting_lines = true;
    source.lines_before = 0;
    source.line_mark = source.pos;
}

// Counts only from the mark to pos and then moves the mark, so repeated calls do not scan the same
// bytes again. With two line ends passed, the answer is 3.
int source_line(NumberSource& source) {
    source.lines_before += static_cast<int>(std::count(source.line_mark, source.pos, '\n'));
    source.line_mark = source.pos;
    return source.lines_before + 1;
}

namespace {

constexpr std::size_t scanned_text_max = 24;

// Skips whitespace; false at the end of the file.
bool skip_space(NumberSource& source) {
    for (int c = peek(source); c != -1; c = peek(source)) {
        if (!is_number_space(c)) return true;
        ++source.pos;
    }
    return false;
}

// Adds the bytes up to the next whitespace to `text`, at most scanned_text_max in all.
void take_word(NumberSource& source, std::string& text) {
    // The sign that scan_number may have put in text counts towards the limit. The rest of a
    // longer word stays in the source.
    for (int c = peek(source); c != -1 && !is_number_space(c) && text.size() < scanned_text_max; c = peek(source)) {
        text += static_cast<char>(c);
        ++source.pos;
    }
}

// What take_number keeps of the text it meets: nothing (Load), or up to
// scanned_text_max bytes of a non-number or a number out of range (check).
struct KeepNoText {
    void add(char) {}
    void rest_of_word(NumberSource&) {}
};
struct KeepText {
    std::string& text;
    void add(char c) {
        if (text.size() < scanned_text_max) text += c;
    }
    void rest_of_word(NumberSource& source) { take_word(source, text); }
};

// The one reading of a number, from its first byte (whitespace is skipped
// already and the file does not end here): an optional sign and decimal
// digits into target. Not a number: target 0. Out of the int range: the
// nearest int. Either stops the source.
template <class Keep>
NumberScan take_number(NumberSource& source, std::int32_t& target, Keep& keep) {
    int c = peek(source);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        keep.add(static_cast<char>(c));
        ++source.pos;
        c = peek(source);
    }
    if (c == -1 || !is_number_digit(c)) {
        keep.rest_of_word(source);
        target = 0;
        source.stopped = true;
        return NumberScan::not_a_number;
    }
    std::int64_t value = 0;
    bool too_big = false;
    while (c != -1 && is_number_digit(c)) {
        keep.add(static_cast<char>(c));
        if (!too_big) {
            value = value * 10 + (c - '0');
            too_big = value > std::int64_t{INT_MAX} + 1;
        }
        ++source.pos;
        c = peek(source);
    }
    if (negative) value = -value;
    if (too_big || value > INT_MAX || value < INT_MIN) {
        target = negative ? INT_MIN : INT_MAX;
        source.stopped = true;
        return NumberScan::out_of_range;
    }
    target = static_cast<std::int32_t>(value);
    return NumberScan::number;
}

}  // namespace

void read_number(NumberSource& source, std::int32_t& target) {
    if (source.stopped) return;
    if (!skip_space(source)) {
        source.stopped = true;
        return;
    }
    KeepNoText none;
    take_number(source, target, none);
}

void scan_number(NumberSource& source, std::int32_t& target, ScannedNumber& found) {
    found.text.clear();
    found.kind = NumberScan::end;
    if (source.stopped) {
        found.line = source_line(source);
        return;
    }
    const bool more = skip_space(source);
    found.line = source_line(source);
    if (!more) {
        source.stopped = true;
        return;
    }
    KeepText kept{found.text};
    found.kind = take_number(source, target, kept);
    if (found.kind == NumberScan::number) found.text.clear();
}

// When no word is left, first_line keeps the caller's value. The source must be counting lines.
long long count_following_words(NumberSource& source, int& first_line) {
    long long words = 0;
    while (skip_space(source)) {
        // Asked before the word is consumed, while pos is on its first byte.
        if (words++ == 0) first_line = source_line(source);
        for (int c = peek(source); c != -1 && !is_number_space(c); c = peek(source)) ++source.pos;
    }
    source.stopped = true;
    return words;
}
