// The undo history: recording steps as runs of changed cells (packed and
// compressed by the run codec, model/run_codec.h), undo and redo, and the
// memory budget that drops the oldest steps but always keeps the newest few.
#include "model/history.h"

#include "model/grid.h"
#include "model/run_codec.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Rows of this many cells are kept whole by small touches.
constexpr int row_span = 1000;
// Touches of more cells than this are kept compressed until the step ends.
constexpr int small_touch_cells = 4 * row_span;
// Fills of more cells than this are recorded as they are filled.
constexpr int small_fill_cells = 256 * row_span;

int count_equal(const std::int32_t* values, int count, std::int32_t value) {
    int equal = 0;
    for (int i = 0; i < count; ++i) equal += values[i] == value;
    return equal;
}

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
      codec_(std::make_unique<RunCodec>()) {}

static std::array<std::int32_t*, 3> stored_cells(const std::array<LayerGrid*, 3>& grids) {
    std::array<std::int32_t*, 3> cells;
    for (int layer = 0; layer < 3; ++layer) cells[layer] = reinterpret_cast<std::int32_t*>(grids[layer]->stored());
    return cells;
}

UndoHistory::UndoHistory(std::array<LayerGrid*, 3> grids, std::size_t budget, std::size_t kept_steps)
    : UndoHistory(stored_cells(grids), grid_cells, budget, kept_steps) {
    layer_grids_ = grids;
}

UndoHistory::UndoHistory(MapDocument& map, std::size_t budget, std::size_t kept_steps)
    : UndoHistory(std::array<LayerGrid*, 3>{&map.layers[0], &map.layers[1], &map.layers[2]}, budget, kept_steps) {}

void UndoHistory::mark_written(int layer, int first, int count) {
    if (LayerGrid* grid = layer_grids_[layer - 1]) mark_cells_written(*grid, first, count);
}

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
    if (LayerGrid* grid = layer_grids_[layer - 1]) grid->mark_block_written(index / written_block_cells);
}

void UndoHistory::fill_range(int layer, int first, int count, std::int32_t value) {
    if (LayerGrid* grid = layer_grids_[layer - 1])
        ::fill_cells(*grid, first, count, cell_value(static_cast<std::uint32_t>(value)));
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
        // Blocks of a grid that were never written hold only empty cells (stored
        // as 0): emptying them changes nothing, and they are not read, since on
        // some systems reading memory never written commits it. Bare cell
        // arrays count as written throughout.
        const LayerGrid* grid = layer_grids_[layer - 1];
        for (int run_first = first; run_first < first + count;) {
            bool written = true;
            const int run_end = grid ? written_run_end(*grid, run_first, first + count, written) : first + count;
            if (written || value != 0) record_blocks(run_first, run_end);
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
    if (pending_passes_.empty() && after.page_count == pending_before_.page_count && !shape_changed &&
        pending_kind_ != StepKind::take_side) {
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
            mark_written(header.layer, header.first, header.count);
        }
    }
}

std::optional<RestoredStep> UndoHistory::undo() {
    if (open_ || applied_ == 0) return std::nullopt;
    const HistoryStep& step = steps_[--applied_];
    apply(step, false);
    return RestoredStep{step.kind, step.before, step.shapes ? &step.shapes[0] : nullptr, step.serial};
}

std::optional<RestoredStep> UndoHistory::redo() {
    if (open_ || applied_ == steps_.size()) return std::nullopt;
    const HistoryStep& step = steps_[applied_++];
    apply(step, true);
    return RestoredStep{step.kind, step.after, step.shapes ? &step.shapes[1] : nullptr, step.serial};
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
