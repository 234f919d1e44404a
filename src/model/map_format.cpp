// The text format of the map set: cell fields, the size line, page blocks
// through a checked buffered file, and the integer reader with its rules.
// Nothing here touches the display or the editor's shared state.
#include "model/map_format.h"

#include "model/file_calls.h"
#include "model/regular_file.h"
#include "model/row_fields.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <unistd.h>

bool map_size_holdable(const MapSize& size) {
    if (size.pages < 0 || size.pages > max_page) return false;
    if (size.map_cols < 1 || size.map_cols > max_map_cols) return false;
    if (size.map_rows < 1 || size.map_rows > max_map_rows) return false;
    if (size.map_rows > grid_rows && size.map_cols > tall_map_cols) return false;
    return size.tile_width >= 1 && size.tile_width <= max_tile_size && size.tile_height >= 1 &&
           size.tile_height <= max_tile_size;
}

bool map_region_addressable(const MapSize& size) {
    if (size.pages < 0 || size.pages > max_page || size.map_rows < 0 || size.map_cols < 0) return false;
    return size.map_rows == 0 || size.map_cols == 0 || cell_addressable(size.map_rows - 1, size.map_cols - 1);
}

// ---- writing ----

namespace {

// The four-byte fields of -1 (at index 0) and 0..999 (at v + 1), the values
// nearly every cell holds, so that the common case takes no branch on the value.
using ShortFields = std::array<std::array<char, 4>, 1001>;

ShortFields make_short_fields() {
    ShortFields f{};
    f[0] = {' ', '-', '1', ' '};
    for (int v = 0; v < 1000; ++v) {
        std::array<char, 4>& field = f[v + 1];
        field = {' ', ' ', ' ', ' '};
        field[2] = static_cast<char>('0' + v % 10);
        if (v >= 10) field[1] = static_cast<char>('0' + v / 10 % 10);
        if (v >= 100) field[0] = static_cast<char>('0' + v / 100);
    }
    return f;
}

const ShortFields short_fields = make_short_fields();

char* put_decimal(char* out, std::int64_t v) {
    if (v < 0) {
        *out++ = '-';
        v = -v;
    }
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

bool write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = file_calls.write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

void write_out(OutFile& out, std::size_t count) {
    if (out.memory) {
        out.memory->append(out.buffer.get(), count);
        return;
    }
    if (!out.failed && count > 0 && !write_all(out.fd, out.buffer.get(), count)) out.failed = true;
}

static_assert(out_buffer_slack >= max_map_cols * cell_field_max + 2, "a row line must fit past a full piece");

// Where the next bytes go; there is room for out_buffer_slack of them.
char* reserve(OutFile& out) { return out.buffer.get() + out.used; }

// Takes `count` bytes put at reserve(). Once a whole piece is buffered it is
// written out with one write() at an offset that is a multiple of its size,
// and what overran it moves to the front.
void commit(OutFile& out, std::size_t count) {
    out.used += count;
    if (out.used < out_buffer_size) return;
    write_out(out, out_buffer_size);
    out.used -= out_buffer_size;
    std::memmove(out.buffer.get(), out.buffer.get() + out_buffer_size, out.used);
}

}  // namespace

char* put_cell_field(char* out, std::int32_t v) {
    const std::uint32_t slot = static_cast<std::uint32_t>(v) + 1u;
    if (slot < short_fields.size()) [[likely]] {
        std::memcpy(out, short_fields[slot].data(), 4);
        return out + 4;
    }
    if (v <= 99) *out++ = ' ';  // every negative value
    out = put_decimal(out, v);
    *out++ = ' ';
    return out;
}

std::string cell_field(std::int32_t v) {
    char field[cell_field_max];
    return std::string(field, put_cell_field(field, v));
}

std::string size_line(const MapSize& size) {
    char line[5 * 12 + 2];
    char* out = line;
    const int values[5] = {size.tile_width, size.tile_height, size.map_cols, size.map_rows, size.pages};
    for (int i = 0; i < 5; ++i) {
        if (i > 0) *out++ = ' ';
        out = put_decimal(out, values[i]);
    }
    *out++ = '\r';
    *out++ = '\n';
    return std::string(line, out);
}

bool create_out_file(OutFile& out, const char* name) {
    file_calls.unlink(name);
    out.memory = nullptr;
    out.fd = file_calls.open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    out.used = 0;
    out.failed = out.fd < 0;
    if (!out.buffer) out.buffer = std::make_unique_for_overwrite<char[]>(out_buffer_size + out_buffer_slack);
    return !out.failed;
}

void create_memory_out(OutFile& out, std::string& memory) {
    out.fd = -1;
    out.memory = &memory;
    memory.clear();
    out.used = 0;
    out.failed = false;
    if (!out.buffer) out.buffer = std::make_unique_for_overwrite<char[]>(out_buffer_size + out_buffer_slack);
}

void put_bytes(OutFile& out, const char* bytes, std::size_t count) {
    while (count > 0) {
        std::size_t part = count < out_buffer_slack ? count : out_buffer_slack;
        std::memcpy(reserve(out), bytes, part);
        commit(out, part);
        bytes += part;
        count -= part;
    }
}

bool finish_out_file(OutFile& out, bool sync) {
    if (out.memory) {
        write_out(out, out.used);
        out.used = 0;
        out.memory = nullptr;
        return true;
    }
    if (out.fd < 0) return false;
    write_out(out, out.used);
    out.used = 0;
    if (sync && !out.failed && file_calls.fsync(out.fd) != 0) out.failed = true;
    if (file_calls.close(out.fd) != 0) out.failed = true;
    out.fd = -1;
    return !out.failed;
}

void abandon_out_file(OutFile& out) {
    out.memory = nullptr;
    if (out.fd >= 0) file_calls.close(out.fd);
    out.fd = -1;
    out.failed = true;
}

static bool any_above_zero(const std::uint32_t* cells, int count) {
    for (int i = 0; i < count; ++i)
        if (cell_value(cells[i]) > 0) return true;
    return false;
}

void write_page_blocks(OutFile& out, const LayerGrid& grid, const MapSize& size, const LayerGrid* layer2_grid,
                       const LayerGrid* layer3_grid, LayerTallies* tallies) {
    if (!map_region_addressable(size)) return;  // never a cell outside the grid
    const std::uint32_t* cells = grid.stored();
    const std::uint32_t* layer2 = layer2_grid ? layer2_grid->stored() : nullptr;
    const std::uint32_t* layer3 = layer3_grid ? layer3_grid->stored() : nullptr;
    for (int page = 1; page <= size.pages; ++page) {
        char* line = reserve(out);
        char* end = put_decimal(line, page);
        *end++ = '\r';
        *end++ = '\n';
        commit(out, static_cast<std::size_t>(end - line));
        for (int row = 0; row < size.map_rows; ++row) {
            const std::size_t first = static_cast<std::size_t>(cell_index(page, row, 0));
            char* start = reserve(out);
            char* at = put_stored_row_fields(start, cells + first, size.map_cols);
            *at++ = '\r';
            *at++ = '\n';
            commit(out, static_cast<std::size_t>(at - start));
            // A tally only decides whether a file is written, so it stops counting once it has one tile.
            if (tallies && layer2 && !tallies->layer2) tallies->layer2 = any_above_zero(layer2 + first, size.map_cols);
            if (tallies && layer3 && !tallies->layer3) tallies->layer3 = any_above_zero(layer3 + first, size.map_cols);
        }
    }
}

// ---- reading ----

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

static inline bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

void read_number(NumberSource& source, std::int32_t& target) {
    if (source.stopped) return;
    int c = peek(source);
    while (c != -1 && is_space(c)) {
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
    if (c == -1 || !is_digit(c)) {
        target = 0;
        source.stopped = true;
        return;
    }
    std::int64_t value = 0;
    bool too_big = false;
    while (c != -1 && is_digit(c)) {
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

void read_size_line(NumberSource& source, MapSize& size) {
    int* fields[5] = {&size.tile_width, &size.tile_height, &size.map_cols, &size.map_rows, &size.pages};
    for (int* field : fields) {
        std::int32_t value = *field;
        read_number(source, value);
        *field = value;
    }
}

// The next number when it lies wholly inside the bytes already read, with the
// byte after it too: whitespace, an optional sign, one to ten digits. Anything
// else (the end of the bytes near, no digits, more digits, a value beyond int)
// leaves the source as it was and gives false, for read_number to take it
// with all its rules. Most of a map file is read here.
static inline bool take_buffered_number(NumberSource& source, std::int32_t& target) {
    const char* p = source.pos;
    const char* const end = source.end;
    while (p != end && is_space(static_cast<unsigned char>(*p))) ++p;
    if (end - p < 13) return false;  // sign, ten digits and the byte after them
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* const digits = p;
    std::int64_t value = 0;
    while (is_digit(static_cast<unsigned char>(*p)) && p - digits < 11) value = value * 10 + (*p++ - '0');
    const long count = p - digits;
    if (count == 0 || count > 10) return false;
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return false;
    target = static_cast<std::int32_t>(value);
    source.pos = p;
    return true;
}

// Stores a value read into a cell. An empty cell is written only over another
// value, so that reading one over an empty cell leaves a page never written
// uncommitted; any other value is written without reading the cell first.
static inline void put_read_cell(std::uint32_t& cell, std::int32_t value) {
    const std::uint32_t stored = stored_cell(value);
    if (stored != 0 || cell != 0) cell = stored;
}

#ifdef __SSE2__
// The next four numbers when they come as the save writes the common cells:
// from the space that ended the last number, four fields of four bytes, each a
// space, then a space or a digit, then a space, a minus or a digit, then a
// digit (a digit in the second place needs one in the third), and then a byte
// that is not a digit. Read one by one they give the same values. False, with
// the source as it was, for anything else.
static inline bool take_four_fields(NumberSource& source, std::int32_t values[4]) {
    const char* p = source.pos;
    if (source.end - p < 17) return false;
    if (p[16] >= '0' && p[16] <= '9') return false;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i levels = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(levels, _mm_set1_epi8(9)), _mm_set1_epi8(9));
    const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(digit));
    const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    const unsigned minus = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'))));
    const bool first_place = (spaces & 0x1111u) == 0x1111u;
    const bool second_place = ((spaces | digits) & 0x2222u) == 0x2222u;
    const bool third_place = ((spaces | digits | minus) & 0x4444u) == 0x4444u;
    const bool last_place = (digits & 0x8888u) == 0x8888u;
    const bool digits_run_on = (((digits & 0x2222u) << 1) & ~digits) == 0;
    if (!(first_place && second_place && third_place && last_place && digits_run_on)) return false;
    // The digits' levels, spaces and minus signs as 0, weighted 100, 10 and 1 within each field.
    const __m128i kept = _mm_and_si128(levels, digit);
    const __m128i weights = _mm_setr_epi16(0, 100, 10, 1, 0, 100, 10, 1);
    const __m128i zero = _mm_setzero_si128();
    alignas(16) std::int32_t sums[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(_mm_unpacklo_epi8(kept, zero), weights));
    _mm_store_si128(reinterpret_cast<__m128i*>(sums + 4), _mm_madd_epi16(_mm_unpackhi_epi8(kept, zero), weights));
    for (int i = 0; i < 4; ++i) {
        const std::int32_t magnitude = sums[2 * i] + sums[2 * i + 1];
        values[i] = (minus >> (4 * i + 2)) & 1u ? -magnitude : magnitude;
    }
    source.pos = p + 16;
    return true;
}
#endif

void read_page_slot(NumberSource& source, std::uint32_t* slot, const MapSize& size) {
    std::int32_t page_line = 0;
    read_number(source, page_line);  // the page number is not used
    for (int row = 0; row < size.map_rows && !source.stopped; ++row) {
        std::uint32_t* row_cells = slot + cell_index(0, row, 0);
        for (int column = 0; column < size.map_cols && !source.stopped; ++column) {
#ifdef __SSE2__
            std::int32_t four[4];
            if (column + 4 <= size.map_cols && take_four_fields(source, four)) {
                for (int i = 0; i < 4; ++i) put_read_cell(row_cells[column + i], four[i]);
                column += 3;
                continue;
            }
#endif
            std::int32_t value;
            if (!take_buffered_number(source, value)) {
                value = cell_value(row_cells[column]);
                read_number(source, value);
            }
            put_read_cell(row_cells[column], value);
        }
    }
}

// A number that is not there leaves its cell as it was.
static void read_page_block(NumberSource* source, LayerGrid& grid, int page, const MapSize& size) {
    if (!source) {
        for (int row = 0; row < size.map_rows; ++row) fill_cells(grid, cell_index(page, row, 0), size.map_cols, -1);
        return;
    }
    read_page_slot(*source, grid.stored() + cell_index(page, 0, 0), size);
}

void read_page_blocks(NumberSource* source, LayerGrid& grid, const MapSize& size) {
    if (!map_size_holdable(size)) return;  // never a cell outside the grid
    for (int page = 1; page <= size.pages; ++page) read_page_block(source, grid, page, size);
}

void read_layer_pages(NumberSource* sources[3], LayerGrid* const grids[3], const MapSize& size) {
    if (!map_size_holdable(size)) return;  // never a cell outside the grid
    for (int page = 1; page <= size.pages; ++page)
        for (int layer = 0; layer < 3; ++layer) read_page_block(sources[layer], *grids[layer], page, size);
}
