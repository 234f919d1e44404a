// The undo history of the map: each step keeps only the cells it changed, as
// runs with their old and new values packed and compressed where it pays, plus
// the page count, the page and layer shown, and for a loaded map its sizes and
// tile-set name on both sides. Plain code over the three layer grids; no display.
#pragma once

#include "model/map_document.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LayerGrid;
struct RunCodec;

// What the user did; a step is one of these from its start to its end.
// take_side: one side of a merge's conflict taken for a cell; kept even when
// the cell already held it, since the conflict leaving the list is the change.
enum class StepKind : std::uint8_t {
    paint,
    erase,
    background,
    clear_page,
    clear_all,
    load,
    rectangle,
    flood_fill,
    take_side
};

// The page and layer the view shows.
struct StepPlace {
    int page = 1;
    int layer = 1;
    bool operator==(const StepPlace&) const = default;
};

// The map's shape and tile-set, which only a Load step changes.
struct MapShape {
    int tile_width = 0;
    int tile_height = 0;
    int map_cols = 0;
    int map_rows = 0;
    std::string tileset_name;
    bool operator==(const MapShape&) const = default;
};

// One side of a step: where the view goes and the page count once the step is
// undone (its "before" side) or redone (its "after" side).
struct StepSide {
    StepPlace place;
    int page_count = 1;
    bool operator==(const StepSide&) const = default;
};

// What undo or redo brought back: the side to show, and for a Load the shape.
struct RestoredStep {
    StepKind kind = StepKind::paint;
    StepSide side;
    const MapShape* shape = nullptr;  // null unless the step was a Load
    std::uint64_t serial = 0;         // the step's serial
};

// The cells a step changed: runs of cells in a stream of pieces, each piece
// compressed when that saves space. Runs of one pass never overlap; the passes
// of a step are in the order they were made.
struct CellPass {
    struct Piece {
        std::uint32_t raw_size = 0;  // bytes once unpacked
        bool compressed = false;
        std::unique_ptr<std::uint8_t[]> bytes;
        std::uint32_t stored_size = 0;
    };
    std::vector<Piece> pieces;
    std::uint64_t cells = 0;  // changed cells in the pass
    std::size_t bytes() const;
};

struct HistoryStep {
    StepKind kind = StepKind::paint;
    std::uint64_t serial = 0;
    StepSide before;
    StepSide after;
    std::unique_ptr<MapShape[]> shapes;  // Load steps: the shape before and after
    std::vector<CellPass> passes;
    std::size_t bytes() const;
    std::uint64_t cells() const;
};

// The history over three grids of grid_cells cells each (layer 1, 2, 3). Every
// change to the grids that should be undoable goes through a step:
//   begin_step(...); set_cell / fill_cells / touch_cells + own writes; end_step(...)
// A step that changes no cell, page count or shape is not kept (but for take_side).
class UndoHistory {
public:
    static constexpr std::size_t default_budget = std::size_t{256} << 20;
    static constexpr std::size_t default_kept_steps = 5;

    // Over three plain arrays of `layer_cells` cells each.
    UndoHistory(std::array<std::int32_t*, 3> grids, int layer_cells, std::size_t budget = default_budget,
                std::size_t kept_steps = default_kept_steps);
    // Over three grids' stored cells (LayerGrid::stored()): the history works on
    // stored values, marks what it writes in the grids and skips the blocks they
    // report never written; its fills go through the grid's fill_cells, which
    // hands emptied memory back.
    explicit UndoHistory(std::array<LayerGrid*, 3> grids, std::size_t budget = default_budget,
                         std::size_t kept_steps = default_kept_steps);
    // Over the three layers of a map document.
    explicit UndoHistory(MapDocument& map, std::size_t budget = default_budget,
                         std::size_t kept_steps = default_kept_steps);
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    // Recording. Layers are numbered 1 to 3, cells by their index in the grid.
    // A Load step passes the shape on both sides; other steps pass none.
    void begin_step(StepKind kind, const StepSide& before, const MapShape* shape = nullptr);
    bool step_open() const { return open_; }
    StepKind open_kind() const { return pending_kind_; }
    // Writes one cell, keeping its value from before the step.
    void set_cell(int layer, int index, std::int32_t value);
    // Writes `count` cells from `first`; large ranges are recorded as they are filled.
    void fill_cells(int layer, int first, int count, std::int32_t value);
    // Keeps the values of a range that the caller is about to write itself.
    void touch_cells(int layer, int first, int count);
    // Closes the step; true when it changed something and was kept.
    bool end_step(const StepSide& after, const MapShape* shape = nullptr);

    // Undo and redo write the cells back and say what to show; nothing when
    // there is no step to undo or redo, or while a step is being recorded.
    std::optional<RestoredStep> undo();
    std::optional<RestoredStep> redo();
    bool can_undo() const { return applied_ > 0; }
    bool can_redo() const { return applied_ < steps_.size(); }

    // Which state of the map the grids hold: the serial of the last applied
    // step, or of the newest dropped one when none is applied. Two equal
    // positions mean the same map.
    std::uint64_t position() const;
    // A position no undo or redo can reach any more (after redo steps were dropped).
    static constexpr std::uint64_t unreachable = ~std::uint64_t{0};
    bool reachable(std::uint64_t position) const;

    std::size_t bytes() const { return bytes_; }
    std::size_t step_count() const { return steps_.size(); }
    std::size_t undo_count() const { return applied_; }
    const HistoryStep& step(std::size_t i) const { return steps_[i]; }
    void clear();

private:
    void flush_rows();
    void flush_before_image();
    void record_large_fill(int layer, int first, int count, std::int32_t value);
    void keep_budget();
    void apply(const HistoryStep& step, bool forward);

    void fill_range(int layer, int first, int count, std::int32_t value);
    void mark_written(int layer, int first, int count);

    std::array<std::int32_t*, 3> grids_;
    std::array<LayerGrid*, 3> layer_grids_{};  // the grids that hold grids_, where they are LayerGrids
    int layer_cells_;
    std::size_t budget_;
    std::size_t kept_steps_;
    std::deque<HistoryStep> steps_;
    std::size_t applied_ = 0;
    std::size_t bytes_ = 0;
    std::uint64_t next_serial_ = 1;
    std::uint64_t base_serial_ = 0;  // serial of the newest dropped step

    // The step being recorded.
    bool open_ = false;
    StepKind pending_kind_ = StepKind::paint;
    StepSide pending_before_;
    std::unique_ptr<MapShape[]> pending_shapes_;
    std::vector<CellPass> pending_passes_;
    // Grid rows touched since the last flush: their values from before, row by row.
    std::vector<std::int32_t> row_slot_;  // per (layer, grid row): index into saved_rows_, or -1
    std::vector<std::int32_t> saved_rows_;
    std::vector<std::int32_t> saved_keys_;
    // Large ranges kept before the caller wrote them, compared once the step ends.
    std::unique_ptr<CellPass> before_image_;

    std::unique_ptr<RunCodec> codec_;  // packing and compression (model/run_codec.h)
};
