// The integer reader of the map files: a file read in chunks (or bytes in
// memory), whole lines, and optionally signed decimal integers separated by
// any whitespace, with the rules of Load for the end of the file and for
// text that is not a number.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// A source of integers: a file read in chunks, or bytes already in memory.
struct NumberSource {
    int fd = -1;
    std::unique_ptr<char[]> buffer;
    // A large file is mapped whole instead of read in chunks: its bytes are
    // then read where the system keeps them, without a copy.
    const char* mapped = nullptr;
    std::size_t mapped_size = 0;
    const char* handed_back_from = nullptr;  // a mapping of someone else's whose passed pages go back
    const char* pos = nullptr;
    const char* end = nullptr;
    bool stopped = false;  // end of file met or a non-number read: later targets keep their values
    // Line numbers, kept only when count_source_lines asked for them: the line
    // ends before line_mark, which moves along as they are counted.
    bool counting_lines = false;
    int lines_before = 0;
    const char* line_mark = nullptr;
};
constexpr std::size_t in_buffer_size = 1 << 18;
constexpr std::size_t mapped_file_min = 1 << 22;  // smaller files are read: mapping costs more than it saves

bool open_number_source(NumberSource& source, const char* name);
void use_memory_source(NumberSource& source, const char* bytes, std::size_t count);
void close_number_source(NumberSource& source);
// Hands back the memory pages of a mapped file that reading has passed, so
// that a file read whole never counts in the process's memory all at once
// (its bytes stay in the system's cache). Nothing for other sources.
void drop_read_bytes(NumberSource& source);
// For bytes in memory that are a private mapping of a file, made by someone
// else: drop_read_bytes hands back their pages too (from `mapping`, which
// must start on a memory page).
void hand_back_as_read(NumberSource& source, const char* mapping);
// Hands back the memory pages of a private file mapping from `mapping` up to
// `upto` (whole pages only); reading them again maps them afresh.
void hand_back_mapped(const char* mapping, const char* upto);

// One whole line up to LF; a CR right before the LF is dropped. At the end of
// the file it gives what is left (empty for an empty file). A line longer than
// max_length sets *too_long; its reading stops soon after the limit, so a huge
// file without line ends is never read whole.
std::string read_line(NumberSource& source, std::size_t max_length = SIZE_MAX, bool* too_long = nullptr);

// Skips whitespace, then takes an optional sign and decimal digits into target.
// End of file: target kept, and every later read of this source keeps its target.
// Not a number: target 0, and the source stops there. A number out of the int
// range gives the nearest int and stops the source.
void read_number(NumberSource& source, std::int32_t& target);

// Line numbers for a reader that reports where it found what (tarvilo check);
// Load reads without them. Call right after opening, before any read.
void count_source_lines(NumberSource& source);
// The line (from 1) of the next byte to be read; the source must count lines.
int source_line(NumberSource& source);

// What read_number met, for a reader that reports it.
enum class NumberScan { number, end, not_a_number, out_of_range };
struct ScannedNumber {
    NumberScan kind = NumberScan::end;
    int line = 0;      // where it begins (at the end of the file: the last line)
    std::string text;  // for a non-number or a number out of range: up to 24 bytes of it
};
// read_number, telling what it found and where: the same effect on target and
// source. The source must count lines.
void scan_number(NumberSource& source, std::int32_t& target, ScannedNumber& found);
// How many whitespace-separated words are left in the source (numbers or
// not), and the line of the first of them; reads the source to its end.
long long count_following_words(NumberSource& source, int& first_line);

inline bool is_number_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_number_digit(int c) { return c >= '0' && c <= '9'; }

// The next number when it lies wholly inside the bytes already read, with the
// byte after it too: whitespace, an optional sign, one to ten digits. Anything
// else (the end of the bytes near, no digits, more digits, a value beyond int)
// leaves the source as it was and gives false, for read_number to take it
// with all its rules. Most of a map file is read here.
[[gnu::always_inline]] inline bool take_buffered_number(NumberSource& source, std::int32_t& target) {
    const char* p = source.pos;
    const char* const end = source.end;
    while (p != end && is_number_space(static_cast<unsigned char>(*p))) ++p;
    if (end - p < 13) return false;  // sign, ten digits and the byte after them
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* const digits = p;
    std::int64_t value = 0;
    while (is_number_digit(static_cast<unsigned char>(*p)) && p - digits < 11) value = value * 10 + (*p++ - '0');
    const long count = p - digits;
    if (count == 0 || count > 10) return false;
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return false;
    target = static_cast<std::int32_t>(value);
    source.pos = p;
    return true;
}

#ifdef __SSE2__
// The next four numbers when they come as the save writes the common cells:
// from the space that ended the last number, four fields of four bytes, each a
// space, then a space or a digit, then a space, a minus or a digit, then a
// digit (a digit in the second place needs one in the third), and then a byte
// that is not a digit. Read one by one they give the same values. They go into
// `cells` as a grid stores them (value + 1); cells that already hold them are
// not written, so that empty cells read over a page never written leave it
// uncommitted. False, with the source and the cells as they were, for anything else.
[[gnu::always_inline]] inline bool take_four_cells(NumberSource& source, std::uint32_t* cells) {
    const char* p = source.pos;
    if (source.end - p < 17) return false;
    if (p[16] >= '0' && p[16] <= '9') return false;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i levels = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(levels, _mm_set1_epi8(9)), _mm_set1_epi8(9));
    const __m128i minus_bytes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'));
    const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(digit));
    const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    const unsigned minus = static_cast<unsigned>(_mm_movemask_epi8(minus_bytes));
    const bool first_place = (spaces & 0x1111u) == 0x1111u;
    const bool second_place = ((spaces | digits) & 0x2222u) == 0x2222u;
    const bool third_place = ((spaces | digits | minus) & 0x4444u) == 0x4444u;
    const bool last_place = (digits & 0x8888u) == 0x8888u;
    const bool digits_run_on = (((digits & 0x2222u) << 1) & ~digits) == 0;
    if (!(first_place && second_place && third_place && last_place && digits_run_on)) return false;
    // The digits' levels, spaces and minus signs as 0, weighted 100, 10 and 1
    // within each field: two partial sums a field, added pairwise.
    const __m128i kept = _mm_and_si128(levels, digit);
    const __m128i weights = _mm_setr_epi16(0, 100, 10, 1, 0, 100, 10, 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128 low = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(kept, zero), weights));
    const __m128 high = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(kept, zero), weights));
    const __m128i magnitude = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))),
                                            _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))));
    // The minus of a field sits in its third byte: moved to the top and spread over the field.
    const __m128i negative = _mm_srai_epi32(_mm_slli_epi32(minus_bytes, 8), 24);
    const __m128i value = _mm_sub_epi32(_mm_xor_si128(magnitude, negative), negative);
    const __m128i stored = _mm_add_epi32(value, _mm_set1_epi32(1));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(old, stored)) != 0xffff)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), stored);
    source.pos = p + 16;
    return true;
}
#endif
