// Row formatting with SSE2, AVX2 and AVX-512 BW. Saving the full map set
// formats 60 million cells, so this is where the save spends its own time.
//
// All vector ways work alike: the 32-bit cells are packed to 16-bit lanes
// (values out of range saturate and stay out of range), a block holding
// anything but -1..999 goes to the narrower way, and each lane v in 0..999
// gives its digits by multiply-high with reciprocals, exact over 0..999:
// v / 100 = (v * 656) >> 16, v / 10 = (v * 6554) >> 16. A field is then the
// two 16-bit words (hundreds | tens << 8) and (ones | ' ' << 8), leading
// zeros made spaces, and -1 made " -1 ".
//
// Every way reads either plain values or cells as a LayerGrid stores them
// (value + 1): the template argument Offset is what turns the 32-bit number
// read into value + 1, 1 for plain values and 0 for stored cells.
#include "model/row_fields.h"

#include "model/map_format.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TARVILO_X86_FIELDS 1
#endif

namespace {

template <int Offset>
char* one_by_one(char* out, const std::int32_t* values, int count) {
    for (int i = 0; i < count; ++i)
        out = put_cell_field(out, static_cast<std::int32_t>(static_cast<std::uint32_t>(values[i]) + Offset - 1));
    return out;
}

#ifdef TARVILO_X86_FIELDS

// How far ahead of the cells being formatted their successors are fetched
// into the cache: formatting is about as fast as the memory delivers the
// cells, and without this the two take turns instead of overlapping.
constexpr int prefetch_cells = 1024;

// The address is made as a number: it may lie past the end of the cells, and a
// prefetch there does nothing.
template <int lines>
inline void prefetch_ahead(const std::int32_t* values) {
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(values) + prefetch_cells * sizeof(std::int32_t);
    for (int i = 0; i < lines; ++i) _mm_prefetch(reinterpret_cast<const char*>(ahead + 64 * i), _MM_HINT_T0);
}

// ---- SSE2: 8 cells ----

// Stored cells pack to value + 1 (out-of-range ones saturate), and taking 1
// away wraps -32768 to 32767: out of range either way.
template <int Offset>
bool put_8_fields(char* out, const std::int32_t* values) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 4));
    __m128i v16 = _mm_packs_epi32(low, high);
    if constexpr (Offset != 1) v16 = _mm_add_epi16(v16, _mm_set1_epi16(Offset - 1));
    const __m128i out_of_range =
        _mm_or_si128(_mm_cmplt_epi16(v16, _mm_set1_epi16(-1)), _mm_cmpgt_epi16(v16, _mm_set1_epi16(999)));
    if (_mm_movemask_epi8(out_of_range) != 0) return false;
    const __m128i empty = _mm_cmpeq_epi16(v16, _mm_set1_epi16(-1));
    const __m128i v = _mm_max_epi16(v16, _mm_setzero_si128());
    const __m128i hundreds = _mm_mulhi_epu16(v, _mm_set1_epi16(656));
    const __m128i tens_all = _mm_mulhi_epu16(v, _mm_set1_epi16(6554));
    const __m128i ten = _mm_set1_epi16(10);
    const __m128i tens = _mm_sub_epi16(tens_all, _mm_mullo_epi16(hundreds, ten));
    const __m128i ones = _mm_sub_epi16(v, _mm_mullo_epi16(tens_all, ten));
    const __m128i zero = _mm_set1_epi16('0'), space = _mm_set1_epi16(' ');
    auto pick = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    const __m128i b0 = pick(_mm_cmpgt_epi16(v, _mm_set1_epi16(99)), _mm_add_epi16(hundreds, zero), space);
    __m128i b1 = pick(_mm_cmpgt_epi16(v, _mm_set1_epi16(9)), _mm_add_epi16(tens, zero), space);
    __m128i b2 = _mm_add_epi16(ones, zero);
    b1 = pick(empty, _mm_set1_epi16('-'), b1);
    b2 = pick(empty, _mm_set1_epi16('1'), b2);
    const __m128i first_half = _mm_or_si128(b0, _mm_slli_epi16(b1, 8));
    const __m128i second_half = _mm_or_si128(b2, _mm_set1_epi16(' ' << 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(first_half, second_half));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(first_half, second_half));
    return true;
}

template <int Offset>
char* by_8(char* out, const std::int32_t* values, int count) {
    int column = 0;
    for (; column + 8 <= count; column += 8) {
        if (put_8_fields<Offset>(out, values + column))
            out += 32;
        else
            out = one_by_one<Offset>(out, values + column, 8);
    }
    return one_by_one<Offset>(out, values + column, count - column);
}

// ---- AVX2: 16 cells ----

// Packing works within 128-bit lanes, so the 16-bit lanes hold cells 0-3 and
// 8-11, then 4-7 and 12-15; interleaving within lanes puts the fields of
// cells 0-7 into the first result and 8-15 into the second, in order.
template <int Offset>
__attribute__((target("avx2"))) bool put_16_fields(char* out, const std::int32_t* values) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + 8));
    __m256i x = _mm256_packs_epi32(low, high);
    if constexpr (Offset != 0) x = _mm256_add_epi16(x, _mm256_set1_epi16(Offset));  // -1..999 -> 0..1000
    const __m256i over = _mm256_subs_epu16(x, _mm256_set1_epi16(1000));
    if (!_mm256_testz_si256(over, over)) return false;
    const __m256i empty = _mm256_cmpeq_epi16(x, _mm256_setzero_si256());
    const __m256i v = _mm256_subs_epu16(x, _mm256_set1_epi16(1));  // -1 taken as 0 until the end
    const __m256i hundreds = _mm256_mulhi_epu16(v, _mm256_set1_epi16(656));
    const __m256i tens_all = _mm256_mulhi_epu16(v, _mm256_set1_epi16(6554));
    const __m256i ten = _mm256_set1_epi16(10);
    const __m256i tens = _mm256_sub_epi16(tens_all, _mm256_mullo_epi16(hundreds, ten));
    const __m256i ones = _mm256_sub_epi16(v, _mm256_mullo_epi16(tens_all, ten));
    const __m256i zero = _mm256_set1_epi16('0'), space = _mm256_set1_epi16(' ');
    const __m256i b0 =
        _mm256_blendv_epi8(space, _mm256_add_epi16(hundreds, zero), _mm256_cmpgt_epi16(v, _mm256_set1_epi16(99)));
    __m256i b1 = _mm256_blendv_epi8(space, _mm256_add_epi16(tens, zero), _mm256_cmpgt_epi16(v, _mm256_set1_epi16(9)));
    __m256i b2 = _mm256_add_epi16(ones, zero);
    b1 = _mm256_blendv_epi8(b1, _mm256_set1_epi16('-'), empty);
    b2 = _mm256_blendv_epi8(b2, _mm256_set1_epi16('1'), empty);
    const __m256i first_half = _mm256_or_si256(b0, _mm256_slli_epi16(b1, 8));
    const __m256i second_half = _mm256_or_si256(b2, _mm256_set1_epi16(' ' << 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_unpacklo_epi16(first_half, second_half));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_unpackhi_epi16(first_half, second_half));
    return true;
}

template <int Offset>
__attribute__((target("avx2"))) char* by_16(char* out, const std::int32_t* values, int count) {
    int column = 0;
    for (; column + 16 <= count; column += 16) {
        prefetch_ahead<1>(values + column);
        if (put_16_fields<Offset>(out, values + column))
            out += 64;
        else
            out = by_8<Offset>(out, values + column, 16);
    }
    return by_8<Offset>(out, values + column, count - column);
}

// ---- AVX-512 BW: 32 cells ----

// As with AVX2, lane k of the packed cells holds cells 4k..4k+3 and
// 16+4k..16+4k+3, so the two interleavings give cells 0-15 and 16-31 in order.
template <int Offset>
__attribute__((target("avx512f,avx512bw"))) bool put_32_fields(char* out, const std::int32_t* values) {
    const __m512i low = _mm512_loadu_si512(values);
    const __m512i high = _mm512_loadu_si512(values + 16);
    __m512i x = _mm512_packs_epi32(low, high);
    if constexpr (Offset != 0) x = _mm512_add_epi16(x, _mm512_set1_epi16(Offset));  // -1..999 -> 0..1000
    if (_mm512_cmpgt_epu16_mask(x, _mm512_set1_epi16(1000)) != 0) return false;
    const __mmask32 empty = _mm512_cmpeq_epi16_mask(x, _mm512_setzero_si512());
    const __m512i v = _mm512_subs_epu16(x, _mm512_set1_epi16(1));  // -1 taken as 0 until the end
    const __m512i hundreds = _mm512_mulhi_epu16(v, _mm512_set1_epi16(656));
    const __m512i tens_all = _mm512_mulhi_epu16(v, _mm512_set1_epi16(6554));
    const __m512i ten = _mm512_set1_epi16(10);
    const __m512i tens = _mm512_sub_epi16(tens_all, _mm512_mullo_epi16(hundreds, ten));
    const __m512i ones = _mm512_sub_epi16(v, _mm512_mullo_epi16(tens_all, ten));
    const __m512i zero = _mm512_set1_epi16('0'), space = _mm512_set1_epi16(' ');
    const __m512i b0 = _mm512_mask_add_epi16(space, _mm512_cmpgt_epu16_mask(v, _mm512_set1_epi16(99)), hundreds, zero);
    __m512i b1 = _mm512_mask_add_epi16(space, _mm512_cmpgt_epu16_mask(v, _mm512_set1_epi16(9)), tens, zero);
    b1 = _mm512_mask_mov_epi16(b1, empty, _mm512_set1_epi16('-'));
    const __m512i b2 = _mm512_mask_add_epi16(_mm512_set1_epi16('1'), static_cast<__mmask32>(~empty), ones, zero);
    const __m512i first_half = _mm512_or_si512(b0, _mm512_slli_epi16(b1, 8));
    const __m512i second_half = _mm512_or_si512(b2, _mm512_set1_epi16(' ' << 8));
    _mm512_storeu_si512(out, _mm512_unpacklo_epi16(first_half, second_half));
    _mm512_storeu_si512(out + 64, _mm512_unpackhi_epi16(first_half, second_half));
    return true;
}

template <int Offset>
__attribute__((target("avx512f,avx512bw"))) char* by_32(char* out, const std::int32_t* values, int count) {
    int column = 0;
    for (; column + 32 <= count; column += 32) {
        prefetch_ahead<2>(values + column);
        if (put_32_fields<Offset>(out, values + column))
            out += 128;
        else
            out = by_16<Offset>(out, values + column, 32);
    }
    return by_16<Offset>(out, values + column, count - column);
}

bool has_avx2() { return __builtin_cpu_supports("avx2"); }
bool has_avx512bw() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && has_avx2(); }

#endif  // TARVILO_X86_FIELDS

RowFormatter widest_here() { return row_formatters_here().back(); }

template <int Offset>
char* put_fields_with(RowFormatter way, char* out, const std::int32_t* values, int count) {
    switch (way) {
#ifdef TARVILO_X86_FIELDS
        case RowFormatter::by_32: return by_32<Offset>(out, values, count);
        case RowFormatter::by_16: return by_16<Offset>(out, values, count);
        case RowFormatter::by_8: return by_8<Offset>(out, values, count);
#endif
        default: return one_by_one<Offset>(out, values, count);
    }
}

RowFormatter widest() {
    static const RowFormatter way = widest_here();
    return way;
}

}  // namespace

std::vector<RowFormatter> row_formatters_here() {
    std::vector<RowFormatter> ways{RowFormatter::one_by_one};
#ifdef TARVILO_X86_FIELDS
    ways.push_back(RowFormatter::by_8);  // every x86-64 processor has SSE2
    if (has_avx2()) ways.push_back(RowFormatter::by_16);
    if (has_avx512bw()) ways.push_back(RowFormatter::by_32);
#endif
    return ways;
}

char* put_row_fields_with(RowFormatter way, char* out, const std::int32_t* values, int count) {
    return put_fields_with<1>(way, out, values, count);
}

char* put_row_fields(char* out, const std::int32_t* values, int count) {
    return put_fields_with<1>(widest(), out, values, count);
}

// A stored cell is read as the int of the same bits, which signed and unsigned
// access to the same object allow.
char* put_stored_row_fields_with(RowFormatter way, char* out, const std::uint32_t* cells, int count) {
    return put_fields_with<0>(way, out, reinterpret_cast<const std::int32_t*>(cells), count);
}

char* put_stored_row_fields(char* out, const std::uint32_t* cells, int count) {
    return put_fields_with<0>(widest(), out, reinterpret_cast<const std::int32_t*>(cells), count);
}
