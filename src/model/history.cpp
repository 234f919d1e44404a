// The undo history: recording steps as runs of changed cells, packing and
// compressing them (zstd) where it pays, undo and redo, and the memory budget
// that drops the oldest steps but always keeps the newest few.
#include "model/history.h"

#include "model/memory_pages.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A stream piece: large enough for zstd to find the long repeats of a map,
// small enough to stay in the cache while it is packed and compressed.
constexpr std::size_t piece_size = std::size_t{1} << 18;
// Runs longer than this are split, so that each part picks its own packing.
constexpr int max_run_cells = 1 << 16;
// Rows of this many cells are kept whole by small touches.
constexpr int row_span = 1000;
// Touches of more cells than this are kept compressed until the step ends.
constexpr int small_touch_cells = 4 * row_span;
// Fills of more cells than this are recorded as they are filled.
constexpr int small_fill_cells = 256 * row_span;
// Keep a compressed piece only when it saves at least an eighth.
constexpr bool compression_pays(std::size_t compressed, std::size_t raw) { return compressed <= raw - raw / 8; }

// How a run's values are stored: one value for all, value + 1 in 16 bits, or 32 bits each.
enum Form : std::uint8_t { form_constant = 0, form_u16 = 1, form_i32 = 2, form_none = 3 };

constexpr std::size_t form_width(Form form) { return form == form_u16 ? 2 : 4; }

Form choose_form(const std::int32_t* values, int count) {
    std::int32_t low = values[0], high = values[0];
    for (int i = 1; i < count; ++i) {
        low = values[i] < low ? values[i] : low;
        high = values[i] > high ? values[i] : high;
    }
    if (low == high) return form_constant;
    if (low >= -1 && high <= 65534) return form_u16;
    return form_i32;
}

int count_equal(const std::int32_t* values, int count, std::int32_t value) {
    int equal = 0;
    for (int i = 0; i < count; ++i) equal += values[i] == value;
    return equal;
}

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

}  // namespace

// The compression contexts and the buffers that packing and unpacking share.
struct UndoHistory::Codec {
    ZSTD_CCtx* compressor = ZSTD_createCCtx();
    ZSTD_DCtx* decompressor = ZSTD_createDCtx();
    Bytes staging{piece_size};
    Bytes packed{ZSTD_compressBound(piece_size)};
    Bytes unpacked{piece_size};
    Scratch<std::int32_t> run_values{max_run_cells};
    ~Codec() {
        ZSTD_freeCCtx(compressor);
        ZSTD_freeDCtx(decompressor);
    }
};

namespace {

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
                 std::int32_t new_value) {
        while (count > 0) {
            int part = std::min(count, max_run_cells);
            Form old_form = choose_form(old_values, part);
            Form new_form = new_values ? choose_form(new_values, part) : form_constant;
            put_header(layer, old_form, new_form, first, part);
            put_values(old_form, old_values, part, old_values[0]);
            put_values(new_form, new_values, part, new_values ? new_values[0] : new_value);
            pass_.cells += static_cast<std::uint64_t>(part);
            first += part;
            count -= part;
            old_values += part;
            if (new_values) new_values += part;
        }
    }

    // A run kept before a change: its values only, compared when the step ends.
    void put_before(int layer, int first, int count, const std::int32_t* values) {
        while (count > 0) {
            int part = std::min(count, max_run_cells);
            Form form = choose_form(values, part);
            put_header(layer, form, form_none, first, part);
            put_values(form, values, part, values[0]);
            first += part;
            count -= part;
            values += part;
        }
    }

    void seal() {
        if (used_ == 0) return;
        CellPass::Piece piece;
        piece.raw_size = static_cast<std::uint32_t>(used_);
        std::size_t size = ZSTD_compressCCtx(compressor_, packed_.data(), packed_.size(), staging_.data(), used_, 1);
        const std::uint8_t* source = staging_.data();
        std::size_t stored = used_;
        if (!ZSTD_isError(size) && compression_pays(size, used_)) {
            piece.compressed = true;
            source = packed_.data();
            stored = size;
        }
        piece.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(stored);
        std::memcpy(piece.bytes.get(), source, stored);
        piece.stored_size = static_cast<std::uint32_t>(stored);
        pass_.pieces.push_back(std::move(piece));
        used_ = 0;
    }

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

    void put_values(Form form, const std::int32_t* values, int count, std::int32_t constant) {
        if (form == form_none) return;
        if (form == form_constant) {
            std::uint32_t bits = static_cast<std::uint32_t>(constant);
            for (int shift = 0; shift < 32; shift += 8) put_byte(static_cast<std::uint8_t>(bits >> shift));
            return;
        }
        const std::size_t width = form_width(form);
        while (count > 0) {
            std::size_t room = (piece_size - used_) / width;
            if (room == 0) {
                seal();
                continue;
            }
            int n = static_cast<int>(std::min<std::size_t>(room, static_cast<std::size_t>(count)));
            std::uint8_t* out = staging_.data() + used_;
            if (form == form_u16) {
                for (int i = 0; i < n; ++i) {
                    std::uint16_t packed = static_cast<std::uint16_t>(values[i] + 1);
                    std::memcpy(out + 2 * i, &packed, 2);
                }
            } else {
                std::memcpy(out, values, 4 * static_cast<std::size_t>(n));
            }
            used_ += width * static_cast<std::size_t>(n);
            values += n;
            count -= n;
        }
    }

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
    void get_values(Form form, std::int32_t* out, int count) {
        if (form == form_none) return;
        if (form == form_constant) {
            std::uint32_t bits = 0;
            for (int shift = 0; shift < 32; shift += 8) bits |= std::uint32_t{get_byte()} << shift;
            if (out) std::fill(out, out + count, static_cast<std::int32_t>(bits));
            return;
        }
        const std::size_t width = form_width(form);
        while (count > 0) {
            if (left_ == 0) load_next_piece();
            int n = static_cast<int>(std::min<std::size_t>(left_ / width, static_cast<std::size_t>(count)));
            if (out) {
                if (form == form_u16) {
                    for (int i = 0; i < n; ++i) {
                        std::uint16_t packed;
                        std::memcpy(&packed, at_ + 2 * i, 2);
                        out[i] = static_cast<std::int32_t>(packed) - 1;
                    }
                } else {
                    std::memcpy(out, at_, 4 * static_cast<std::size_t>(n));
                }
                out += n;
            }
            at_ += width * static_cast<std::size_t>(n);
            left_ -= width * static_cast<std::size_t>(n);
            count -= n;
        }
    }

private:
    bool more() {
        while (left_ == 0) {
            if (next_piece_ == pass_.pieces.size()) return false;
            load_next_piece();
        }
        return true;
    }

    void load_next_piece() {
        const CellPass::Piece& piece = pass_.pieces[next_piece_++];
        if (piece.compressed) {
            ZSTD_decompressDCtx(decompressor_, unpacked_.data(), unpacked_.size(), piece.bytes.get(),
                                piece.stored_size);
            at_ = unpacked_.data();
        } else {
            at_ = piece.bytes.get();
        }
        left_ = piece.raw_size;
    }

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

// Calls emit(start, length) for each maximal run where a[i] != b[i].
template <typename Emit>
void for_each_difference(const std::int32_t* a, const std::int32_t* b, int count, Emit emit) {
    int i = 0;
    while (i < count) {
        while (i < count && a[i] == b[i]) ++i;
        int start = i;
        while (i < count && a[i] != b[i]) ++i;
        if (i > start) emit(start, i - start);
    }
}

}  // namespace

std::size_t CellPass::bytes() const {
    std::size_t total = sizeof(CellPass) + pieces.capacity() * sizeof(Piece);
    for (const Piece& piece : pieces) total += piece.stored_size;
    return total;
}

std::size_t HistoryStep::bytes() const {
    std::size_t total = sizeof(HistoryStep) + (passes.capacity() - passes.size()) * sizeof(CellPass);
    for (const CellPass& pass : passes) total += pass.bytes();
    if (shapes)
        for (int side = 0; side < 2; ++side) total += sizeof(MapShape) + shapes[side].tileset_name.capacity();
    return total;
}

std::uint64_t HistoryStep::cells() const {
    std::uint64_t total = 0;
    for (const CellPass& pass : passes) total += pass.cells;
    return total;
}

UndoHistory::UndoHistory(std::array<std::int32_t*, 3> grids, int layer_cells, std::size_t budget,
                         std::size_t kept_steps)
    : grids_(grids),
      layer_cells_(layer_cells),
      budget_(budget),
      kept_steps_(kept_steps),
      codec_(std::make_unique<Codec>()) {}

UndoHistory::~UndoHistory() = default;

void UndoHistory::begin_step(StepKind kind, const StepSide& before, const MapShape* shape) {
    open_ = true;
    pending_kind_ = kind;
    pending_before_ = before;
    pending_passes_.clear();
    pending_shapes_.reset();
    if (shape) {
        pending_shapes_ = std::make_unique<MapShape[]>(2);
        pending_shapes_[0] = *shape;
    }
}

void UndoHistory::set_cell(int layer, int index, std::int32_t value) {
    std::int32_t& cell = grids_[layer - 1][index];
    if (cell == value) return;
    touch_cells(layer, index, 1);
    cell = value;
}

void UndoHistory::fill_range(int layer, int first, int count, std::int32_t value) {
    if (filler_)
        filler_(layer, first, count, value);
    else
        std::fill_n(grids_[layer - 1] + first, count, value);
}

void UndoHistory::fill_cells(int layer, int first, int count, std::int32_t value) {
    if (count <= 0) return;
    if (!open_) {
        fill_range(layer, first, count, value);
        return;
    }
    if (count > small_fill_cells) {
        record_large_fill(layer, first, count, value);
        return;
    }
    touch_cells(layer, first, count);
    fill_range(layer, first, count, value);
}

void UndoHistory::touch_cells(int layer, int first, int count) {
    if (!open_ || count <= 0) return;
    const std::int32_t* cells = grids_[layer - 1];
    if (count > small_touch_cells) {
        flush_rows();
        if (!before_image_) before_image_ = std::make_unique<CellPass>();
        PassWriter writer(*before_image_, codec_->staging, codec_->packed, codec_->compressor);
        writer.put_before(layer, first, count, cells + first);
        return;
    }
    // What was kept whole must be compared before rows of the same step are kept one by one.
    if (before_image_) flush_before_image();
    const int rows_per_layer = (layer_cells_ + row_span - 1) / row_span;
    if (row_slot_.empty()) row_slot_.assign(static_cast<std::size_t>(3 * rows_per_layer), -1);
    for (int row = first / row_span; row <= (first + count - 1) / row_span; ++row) {
        int key = (layer - 1) * rows_per_layer + row;
        if (row_slot_[key] >= 0) continue;
        row_slot_[key] = static_cast<std::int32_t>(saved_keys_.size());
        saved_keys_.push_back(key);
        int start = row * row_span;
        int length = std::min(row_span, layer_cells_ - start);
        saved_rows_.insert(saved_rows_.end(), cells + start, cells + start + length);
        saved_rows_.resize(saved_keys_.size() * row_span);
    }
}

// Compares the kept rows with the grids and records the cells that differ.
void UndoHistory::flush_rows() {
    if (saved_keys_.empty()) return;
    const int rows_per_layer = (layer_cells_ + row_span - 1) / row_span;
    std::vector<std::int32_t> order(saved_keys_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return saved_keys_[a] < saved_keys_[b]; });
    CellPass pass;
    {
        PassWriter writer(pass, codec_->staging, codec_->packed, codec_->compressor);
        for (int slot : order) {
            int key = saved_keys_[slot];
            int layer = key / rows_per_layer + 1;
            int start = (key % rows_per_layer) * row_span;
            int length = std::min(row_span, layer_cells_ - start);
            const std::int32_t* old_values = saved_rows_.data() + static_cast<std::size_t>(slot) * row_span;
            const std::int32_t* new_values = grids_[layer - 1] + start;
            for_each_difference(old_values, new_values, length, [&](int offset, int run) {
                writer.put_run(layer, start + offset, run, old_values + offset, new_values + offset, 0);
            });
            row_slot_[key] = -1;
        }
    }
    saved_keys_.clear();
    saved_rows_.clear();
    if (saved_rows_.capacity() > std::size_t{1} << 20) saved_rows_.shrink_to_fit();
    if (pass.cells > 0) pending_passes_.push_back(std::move(pass));
}

// Compares the compressed "before" runs with the grids and records what differs.
void UndoHistory::flush_before_image() {
    if (!before_image_) return;
    std::unique_ptr<CellPass> before = std::move(before_image_);
    CellPass pass;
    {
        PassWriter writer(pass, codec_->staging, codec_->packed, codec_->compressor);
        // The reader unpacks into its own buffer: the writer's staging is in use.
        Bytes unpacked(piece_size);
        PassReader reader(*before, unpacked, codec_->decompressor);
        PassReader::Header header;
        std::int32_t* old_values = codec_->run_values.data();
        while (reader.next_header(header)) {
            reader.get_values(header.old_form, old_values, header.count);
            const std::int32_t* new_values = grids_[header.layer - 1] + header.first;
            for_each_difference(old_values, new_values, header.count, [&](int offset, int run) {
                writer.put_run(header.layer, header.first + offset, run, old_values + offset, new_values + offset, 0);
            });
        }
    }
    if (pass.cells > 0) pending_passes_.push_back(std::move(pass));
}

// A large fill records the runs of cells that it changes, piece by piece as it
// goes, so no copy of the range is ever made; the new value is one constant.
void UndoHistory::record_large_fill(int layer, int first, int count, std::int32_t value) {
    flush_rows();
    flush_before_image();
    std::int32_t* cells = grids_[layer - 1];
    CellPass pass;
    {
        PassWriter writer(pass, codec_->staging, codec_->packed, codec_->compressor);
        // The cells from `from` to `end`, block by block: blocks that hold no
        // cell of the new value, as on a full map, are one run each.
        auto record_blocks = [&](int from, int end) {
            for (int block = from; block < end; block += max_run_cells) {
                const int block_end = std::min(end, block + max_run_cells);
                const int equal = count_equal(cells + block, block_end - block, value);
                if (equal == block_end - block) continue;
                if (equal == 0) {
                    writer.put_run(layer, block, block_end - block, cells + block, nullptr, value);
                } else {
                    for (int i = block; i < block_end;) {
                        while (i < block_end && cells[i] == value) ++i;
                        int start = i;
                        while (i < block_end && cells[i] != value) ++i;
                        if (i > start) writer.put_run(layer, start, i - start, cells + start, nullptr, value);
                    }
                }
                fill_range(layer, block, block_end - block, value);
            }
        };
        // Memory never written holds only empty cells (stored as 0): emptying it
        // changes nothing and it is not read, since on some systems reading it
        // would commit it. The rest goes by blocks, in runs of memory pages.
        for (int run_first = first; run_first < first + count;) {
            bool never_written = false;
            const std::size_t bytes = sizeof(std::int32_t) * static_cast<std::size_t>(first + count - run_first);
            const int run_end = run_first + static_cast<int>(memory_run_bytes(cells + run_first, bytes, never_written) /
                                                             sizeof(std::int32_t));
            if (!never_written || value != 0) record_blocks(run_first, run_end);
            run_first = run_end;
        }
    }
    if (pass.cells > 0) pending_passes_.push_back(std::move(pass));
}

bool UndoHistory::end_step(const StepSide& after, const MapShape* shape) {
    if (!open_) return false;
    flush_rows();
    flush_before_image();
    open_ = false;
    if (pending_shapes_ && shape) pending_shapes_[1] = *shape;
    bool shape_changed = pending_shapes_ && shape && !(pending_shapes_[0] == pending_shapes_[1]);
    if (pending_passes_.empty() && after.page_count == pending_before_.page_count && !shape_changed) {
        pending_shapes_.reset();
        return false;
    }
    // A new change drops the steps that could have been redone.
    while (steps_.size() > applied_) {
        bytes_ -= steps_.back().bytes();
        steps_.pop_back();
    }
    HistoryStep step;
    step.kind = pending_kind_;
    step.serial = next_serial_++;
    step.before = pending_before_;
    step.after = after;
    step.shapes = std::move(pending_shapes_);
    if (step.shapes && !shape) step.shapes[1] = step.shapes[0];
    step.passes = std::move(pending_passes_);
    pending_passes_.clear();
    step.passes.shrink_to_fit();
    bytes_ += step.bytes();
    steps_.push_back(std::move(step));
    applied_ = steps_.size();
    keep_budget();
    return true;
}

void UndoHistory::keep_budget() {
    while (bytes_ > budget_ && steps_.size() > kept_steps_) {
        bytes_ -= steps_.front().bytes();
        base_serial_ = steps_.front().serial;
        steps_.pop_front();
        --applied_;
    }
}

void UndoHistory::apply(const HistoryStep& step, bool forward) {
    const std::size_t passes = step.passes.size();
    for (std::size_t k = 0; k < passes; ++k) {
        const CellPass& pass = step.passes[forward ? k : passes - 1 - k];
        PassReader reader(pass, codec_->unpacked, codec_->decompressor);
        PassReader::Header header;
        while (reader.next_header(header)) {
            std::int32_t* cells = grids_[header.layer - 1] + header.first;
            reader.get_values(header.old_form, forward ? nullptr : cells, header.count);
            reader.get_values(header.new_form, forward ? cells : nullptr, header.count);
        }
    }
}

std::optional<RestoredStep> UndoHistory::undo() {
    if (open_ || applied_ == 0) return std::nullopt;
    const HistoryStep& step = steps_[--applied_];
    apply(step, false);
    return RestoredStep{step.kind, step.before, step.shapes ? &step.shapes[0] : nullptr};
}

std::optional<RestoredStep> UndoHistory::redo() {
    if (open_ || applied_ == steps_.size()) return std::nullopt;
    const HistoryStep& step = steps_[applied_++];
    apply(step, true);
    return RestoredStep{step.kind, step.after, step.shapes ? &step.shapes[1] : nullptr};
}

std::uint64_t UndoHistory::position() const { return applied_ == 0 ? base_serial_ : steps_[applied_ - 1].serial; }

bool UndoHistory::reachable(std::uint64_t position) const {
    if (position == base_serial_) return true;
    return std::any_of(steps_.begin(), steps_.end(), [&](const HistoryStep& s) { return s.serial == position; });
}

void UndoHistory::clear() {
    if (!steps_.empty()) base_serial_ = next_serial_++;
    steps_.clear();
    applied_ = 0;
    bytes_ = 0;
}
