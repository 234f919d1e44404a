// The cell fields of a whole map row, many cells at a time with the vector
// units the processor has. Every way gives the bytes that put_cell_field
// gives cell by cell.
#pragma once

#include <cstdint>
#include <vector>

// Ways of formatting a row, narrowest first. The vector ways take the common
// cells (-1 and 0..999, four-byte fields) a block at a time and hand any
// block holding another value, and the row's tail, to the next narrower way.
enum class RowFormatter {
    one_by_one,
    by_8,   // SSE2
    by_16,  // AVX2
    by_32,  // AVX-512 BW
};

// The ways this processor (and the operating system) can run, narrowest first.
std::vector<RowFormatter> row_formatters_here();

// The fields of `count` cells one after the other, at most count x
// cell_field_max bytes, in the given way (which must be one the processor has).
char* put_row_fields_with(RowFormatter way, char* out, const std::int32_t* values, int count);

// The same in the widest way this processor has.
char* put_row_fields(char* out, const std::int32_t* values, int count);

// The same from cells as a LayerGrid stores them (stored_cell of each value).
char* put_stored_row_fields_with(RowFormatter way, char* out, const std::uint32_t* cells, int count);
char* put_stored_row_fields(char* out, const std::uint32_t* cells, int count);
