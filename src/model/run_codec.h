// The run codec of the undo history: runs of cells (a layer, a first cell, a
// count, the old and the new values) packed in the narrowest form that holds
// them, into a stream of pieces that are compressed with zstd where it pays,
// and read back run by run.
#pragma once

#include "model/history.h"

#include <zstd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// A stream piece: large enough for zstd to find the long repeats of a map,
// small enough to stay in the cache while it is packed and compressed.
constexpr std::size_t piece_size = std::size_t{1} << 18;
// Runs longer than this are split, so that each part picks its own packing.
constexpr int max_run_cells = 1 << 16;
// Keep a compressed piece only when it saves at least an eighth.
constexpr bool compression_pays(std::size_t compressed, std::size_t raw) { return compressed <= raw - raw / 8; }

// How a run's values are stored: one value for all, value + 1 in 16 bits, or 32 bits each.
enum Form : std::uint8_t { form_constant = 0, form_u16 = 1, form_i32 = 2, form_none = 3 };

constexpr std::size_t form_width(Form form) { return form == form_u16 ? 2 : 4; }

Form choose_form(const std::int32_t* values, int count);

// A working buffer that is not cleared when made, unlike a vector: the system
// commits its pages only as they are written, so a history that has packed a
// few cells holds a few pages of it and an unused one holds none.
template <typename T>
class Scratch {
public:
    explicit Scratch(std::size_t count) : items_(std::make_unique_for_overwrite<T[]>(count)), count_(count) {}
    T* data() { return items_.get(); }
    std::size_t size() const { return count_; }
    T& operator[](std::size_t i) { return items_[i]; }

private:
    std::unique_ptr<T[]> items_;
    std::size_t count_;
};
using Bytes = Scratch<std::uint8_t>;
// The compression contexts and the buffers that packing and unpacking share.
struct RunCodec {
    ZSTD_CCtx* compressor = ZSTD_createCCtx();
    ZSTD_DCtx* decompressor = ZSTD_createDCtx();
    Bytes staging{piece_size};
    Bytes packed{ZSTD_compressBound(piece_size)};
    Bytes unpacked{piece_size};
    Scratch<std::int32_t> run_values{max_run_cells};
    ~RunCodec() {
        ZSTD_freeCCtx(compressor);
        ZSTD_freeDCtx(decompressor);
    }
};

// Appends runs to a pass: a header (layer and forms, first cell, cell count,
// as varints) and the old and new values. No value straddles two pieces.
class PassWriter {
public:
    PassWriter(CellPass& pass, Bytes& staging, Bytes& packed, ZSTD_CCtx* compressor)
        : pass_(pass), staging_(staging), packed_(packed), compressor_(compressor) {}
    ~PassWriter() { seal(); }

    // One run of `count` changed cells from `first`: old values, and new values
    // (or, when `new_values` is null, `new_value` for all of them).
    void put_run(int layer, int first, int count, const std::int32_t* old_values, const std::int32_t* new_values,
                 std::int32_t new_value);

    // A run kept before a change: its values only, compared when the step ends.
    void put_before(int layer, int first, int count, const std::int32_t* values);

    void seal();

private:
    void put_byte(std::uint8_t byte) {
        if (used_ == piece_size) seal();
        staging_[used_++] = byte;
    }

    void put_varint(std::uint32_t value) {
        while (value >= 0x80) {
            put_byte(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        put_byte(static_cast<std::uint8_t>(value));
    }

    void put_header(int layer, Form old_form, Form new_form, int first, int count) {
        put_byte(static_cast<std::uint8_t>((layer - 1) | old_form << 2 | new_form << 4));
        put_varint(static_cast<std::uint32_t>(first));
        put_varint(static_cast<std::uint32_t>(count));
    }

    void put_values(Form form, const std::int32_t* values, int count, std::int32_t constant);

    CellPass& pass_;
    Bytes& staging_;
    Bytes& packed_;
    ZSTD_CCtx* compressor_;
    std::size_t used_ = 0;
};

// Reads a pass back run by run, unpacking one piece at a time.
class PassReader {
public:
    PassReader(const CellPass& pass, Bytes& unpacked, ZSTD_DCtx* decompressor)
        : pass_(pass), unpacked_(unpacked), decompressor_(decompressor) {}

    struct Header {
        int layer = 1;
        Form old_form = form_constant;
        Form new_form = form_constant;
        int first = 0;
        int count = 0;
    };

    bool next_header(Header& header) {
        if (!more()) return false;
        std::uint8_t tag = get_byte();
        header.layer = (tag & 3) + 1;
        header.old_form = static_cast<Form>(tag >> 2 & 3);
        header.new_form = static_cast<Form>(tag >> 4 & 3);
        header.first = static_cast<int>(get_varint());
        header.count = static_cast<int>(get_varint());
        return true;
    }

    // Writes the values that follow into `out` (count of them), or skips them when `out` is null.
    void get_values(Form form, std::int32_t* out, int count);

private:
    bool more() {
        while (left_ == 0) {
            if (next_piece_ == pass_.pieces.size()) return false;
            load_next_piece();
        }
        return true;
    }

    void load_next_piece();

    std::uint8_t get_byte() {
        if (left_ == 0) load_next_piece();
        --left_;
        return *at_++;
    }

    std::uint32_t get_varint() {
        std::uint32_t value = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t byte = get_byte();
            value |= std::uint32_t{byte & 0x7fu} << shift;
            if (byte < 0x80) return value;
        }
    }

    const CellPass& pass_;
    Bytes& unpacked_;
    ZSTD_DCtx* decompressor_;
    std::size_t next_piece_ = 0;
    const std::uint8_t* at_ = nullptr;
    std::size_t left_ = 0;
};
