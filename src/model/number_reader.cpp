// The integer reader of the map files.
#include "model/number_reader.h"

#include "model/regular_file.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

bool open_number_source(NumberSource& source, const char* name) {
    source.fd = open_regular_file(name);  // a FIFO, a device or a directory counts as missing
    if (source.fd < 0) return false;
    if (!source.buffer) source.buffer = std::make_unique_for_overwrite<char[]>(in_buffer_size);
    source.pos = source.end = source.buffer.get();
    source.stopped = false;
    return true;
}

void use_memory_source(NumberSource& source, const char* bytes, std::size_t count) {
    source.fd = -1;
    source.pos = bytes;
    source.end = bytes + count;
    source.stopped = false;
}

void close_number_source(NumberSource& source) {
    if (source.fd >= 0) ::close(source.fd);
    source.fd = -1;
    source.pos = source.end = nullptr;
}

// Next chunk of the file; false at its end. A read error counts as the end.
static bool refill(NumberSource& source) {
    if (source.fd < 0) return false;
    for (;;) {
        ssize_t n = ::read(source.fd, source.buffer.get(), in_buffer_size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        source.pos = source.buffer.get();
        source.end = source.pos + n;
        return true;
    }
}

// The next byte without taking it, or -1 at the end of the file.
static inline int peek(NumberSource& source) {
    if (source.pos == source.end && !refill(source)) return -1;
    return static_cast<unsigned char>(*source.pos);
}

std::string read_line(NumberSource& source, std::size_t max_length, bool* too_long) {
    std::string line;
    if (too_long) *too_long = false;
    for (;;) {
        if (source.pos == source.end && !refill(source)) break;
        const char* lf = static_cast<const char*>(std::memchr(source.pos, '\n', source.end - source.pos));
        if (!lf) {
            line.append(source.pos, source.end);
            source.pos = source.end;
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

void read_number(NumberSource& source, std::int32_t& target) {
    if (source.stopped) return;
    int c = peek(source);
    while (c != -1 && is_number_space(c)) {
        ++source.pos;
        c = peek(source);
    }
    if (c == -1) {
        source.stopped = true;
        return;
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        ++source.pos;
        c = peek(source);
    }
    if (c == -1 || !is_number_digit(c)) {
        target = 0;
        source.stopped = true;
        return;
    }
    std::int64_t value = 0;
    bool too_big = false;
    while (c != -1 && is_number_digit(c)) {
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
        return;
    }
    target = static_cast<std::int32_t>(value);
}
