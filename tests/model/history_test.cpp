// The undo history over small grids: what a step keeps, undo and redo of each
// kind of change, redo dropped by a new change, the memory budget and the cost
// of a stroke.
#include "model/history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Large enough for fills that are recorded as they go (over 256,000 cells).
constexpr int layer_size = 300000;

struct Grids {
    std::vector<std::int32_t> layer[3] = {std::vector<std::int32_t>(layer_size, -1),
                                          std::vector<std::int32_t>(layer_size, -1),
                                          std::vector<std::int32_t>(layer_size, -1)};
    std::array<std::int32_t*, 3> pointers() { return {layer[0].data(), layer[1].data(), layer[2].data()}; }
    std::int32_t& at(int l, int index) { return layer[l - 1][index]; }
    // A map of varied tiles, as many painted maps are.
    void fill_varied(std::uint32_t seed) {
        for (int l = 0; l < 3; ++l)
            for (int i = 0; i < layer_size; ++i)
                layer[l][i] = static_cast<std::int32_t>((7 * (i / 1000) + 13 * (i % 1000) + l + seed) % 1000);
    }
    bool operator==(const Grids&) const = default;
};

StepSide side(int page, int layer, int page_count) { return {{page, layer}, page_count}; }

class History : public testing::Test {
protected:
    Grids grids;
    UndoHistory history{grids.pointers(), layer_size};
};

TEST_F(History, StrokeUndoesAndRedoesItsCellsAndPlace) {
    Grids start = grids;
    history.begin_step(StepKind::paint, side(3, 2, 4));
    for (int index : {10, 11, 12, 2500, 11})  // back over cell 11, which keeps its first old value
        history.set_cell(2, index, 7);
    history.set_cell(2, 12, 9);
    ASSERT_TRUE(history.end_step(side(3, 2, 4)));
    Grids painted = grids;
    EXPECT_EQ(history.step(0).cells(), 4u);

    std::optional<RestoredStep> undone = history.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->kind, StepKind::paint);
    EXPECT_EQ(undone->side, side(3, 2, 4));
    EXPECT_EQ(undone->shape, nullptr);
    EXPECT_EQ(grids, start);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(grids, painted);
    EXPECT_EQ(grids.at(2, 12), 9);
    EXPECT_FALSE(history.redo());
}

// Steps that end where they began are not kept; a change of page count alone is.
TEST_F(History, StepThatChangesNothingIsNotKept) {
    grids.at(1, 40) = 5;
    history.begin_step(StepKind::background, side(1, 1, 1));
    history.fill_cells(1, 0, 1000, 0);
    history.fill_cells(1, 0, 1000, -1);
    history.set_cell(1, 40, 5);
    EXPECT_FALSE(history.end_step(side(1, 1, 1)));
    EXPECT_EQ(history.step_count(), 0u);

    history.begin_step(StepKind::clear_all, side(4, 3, 6));
    EXPECT_TRUE(history.end_step(side(1, 1, 1)));
    std::optional<RestoredStep> undone = history.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->side, side(4, 3, 6));
}

// Taking a merge's side for a cell is a step even when the cell holds that
// side already; undo and redo name the step they undid or redid by its serial.
TEST_F(History, TakingASideIsKeptEvenWhenNoCellChanges) {
    grids.at(1, 40) = 5;
    history.begin_step(StepKind::take_side, side(2, 1, 3));
    history.set_cell(1, 40, 5);
    ASSERT_TRUE(history.end_step(side(2, 1, 3)));
    const std::uint64_t ours = history.position();
    history.begin_step(StepKind::take_side, side(2, 1, 3));
    history.set_cell(1, 41, 6);
    ASSERT_TRUE(history.end_step(side(2, 1, 3)));
    const std::uint64_t theirs = history.position();
    EXPECT_NE(ours, theirs);

    std::optional<RestoredStep> undone = history.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->serial, theirs);
    EXPECT_EQ(grids.at(1, 41), -1);
    undone = history.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->kind, StepKind::take_side);
    EXPECT_EQ(undone->serial, ours);
    EXPECT_EQ(grids.at(1, 40), 5);
    std::optional<RestoredStep> redone = history.redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->serial, ours);
}

// Every way a value is packed (one value, 16 bits, 32 bits) comes back exactly,
// for short runs and for runs much longer than a piece of the stream.
TEST_F(History, ValuesOfEveryRangeComeBackExactly) {
    struct Case {
        const char* name;
        int first, count;
        std::int32_t (*value)(int i);
    };
    const Case cases[] = {
        {"one tile", 100, 900, [](int) { return 4; }},
        {"small tiles", 0, 3000, [](int i) { return i % 37 - 1; }},
        {"large and negative", 5000, 2000, [](int i) { return i % 2 ? -2000000000 + i : 70000 + i; }},
        {"random over many pieces", 0, layer_size,
         [](int i) { return static_cast<std::int32_t>(std::minstd_rand(i)() % 100000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grids start = grids;
        history.begin_step(StepKind::load, side(1, 1, 1));
        history.touch_cells(3, c.first, c.count);
        for (int i = 0; i < c.count; ++i) grids.at(3, c.first + i) = c.value(i);
        ASSERT_TRUE(history.end_step(side(1, 1, 2)));
        Grids after = grids;
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(grids, start);
        ASSERT_TRUE(history.redo());
        EXPECT_EQ(grids, after);
        ASSERT_TRUE(history.undo());  // back to empty grids for the next case
    }
}

// Clearing a page and then everything in one step, as Clear with SPACE does:
// the small fill is kept by rows, the large ones as they go.
TEST_F(History, ClearOfPageThenAllLayersIsOneStep) {
    grids.fill_varied(3);
    Grids start = grids;
    history.begin_step(StepKind::clear_all, side(2, 2, 5));
    for (int row = 0; row < 10; ++row) history.fill_cells(2, 2 * 1000 + row * 1000, 15, -1);
    for (int l = 1; l <= 3; ++l) history.fill_cells(l, 0, layer_size, -1);
    ASSERT_TRUE(history.end_step(side(1, 1, 1)));
    EXPECT_EQ(history.step(0).cells(), 3u * layer_size);
    Grids cleared = grids;
    EXPECT_EQ(cleared, Grids{});

    std::optional<RestoredStep> undone = history.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->side, side(2, 2, 5));
    EXPECT_EQ(grids, start);
    std::optional<RestoredStep> redone = history.redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->side, side(1, 1, 1));
    EXPECT_EQ(grids, cleared);
    // A map that repeats its rows is kept in far less than its raw size.
    EXPECT_LT(history.bytes(), std::size_t{3} * layer_size);
}

TEST_F(History, LoadKeepsTheShapeOnBothSides) {
    const MapShape before{60, 60, 15, 10, "???"};
    const MapShape after{32, 32, 40, 30, "tiles32.bmp"};
    history.begin_step(StepKind::load, side(2, 3, 3), &before);
    history.touch_cells(1, 0, 200000);
    for (int i = 0; i < 1200; ++i) grids.at(1, i) = i % 9;
    ASSERT_TRUE(history.end_step(side(1, 1, 2), &after));

    std::optional<RestoredStep> undone = history.undo();
    ASSERT_TRUE(undone && undone->shape);
    EXPECT_EQ(*undone->shape, before);
    EXPECT_EQ(undone->side, side(2, 3, 3));
    EXPECT_EQ(grids, Grids{});
    std::optional<RestoredStep> redone = history.redo();
    ASSERT_TRUE(redone && redone->shape);
    EXPECT_EQ(*redone->shape, after);
    EXPECT_EQ(grids.at(1, 1199), 1199 % 9);

    // A reload of the same map, same shape and cells, is no step.
    history.begin_step(StepKind::load, side(1, 1, 2), &after);
    history.touch_cells(1, 0, 200000);
    EXPECT_FALSE(history.end_step(side(1, 1, 2), &after));
}

TEST_F(History, NewChangeAfterUndoDropsRedo) {
    for (int k = 0; k < 3; ++k) {
        history.begin_step(StepKind::paint, side(1, 1, 1));
        history.set_cell(1, k, k + 1);
        history.end_step(side(1, 1, 1));
    }
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.undo());
    const std::uint64_t undone_to = history.position();
    EXPECT_TRUE(history.can_redo());
    history.begin_step(StepKind::erase, side(1, 1, 1));
    history.set_cell(1, 0, -1);
    ASSERT_TRUE(history.end_step(side(1, 1, 1)));
    EXPECT_FALSE(history.can_redo());
    EXPECT_FALSE(history.redo());
    EXPECT_EQ(history.step_count(), 2u);
    EXPECT_EQ(grids.at(1, 1), -1);  // the dropped step's cell stays undone
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(history.position(), undone_to);
    EXPECT_EQ(grids.at(1, 0), 1);
}

// Positions name states of the map: undoing back to a saved state meets its
// position again, and a dropped redo branch can never be met.
TEST_F(History, PositionsMarkStatesOfTheMap) {
    const std::uint64_t empty = history.position();
    history.begin_step(StepKind::paint, side(1, 1, 1));
    history.set_cell(1, 5, 3);
    history.end_step(side(1, 1, 1));
    const std::uint64_t saved = history.position();
    EXPECT_NE(saved, empty);
    history.undo();
    EXPECT_EQ(history.position(), empty);
    history.redo();
    EXPECT_EQ(history.position(), saved);
    history.undo();
    history.begin_step(StepKind::paint, side(1, 1, 1));
    history.set_cell(1, 5, 3);  // the same cell, but another step
    history.end_step(side(1, 1, 1));
    EXPECT_NE(history.position(), saved);
    EXPECT_FALSE(history.reachable(saved));
}

// Steps of random tiles, which do not compress, over a budget of a few of them:
// the oldest go, but never one of the last five even when those alone exceed it.
TEST(HistoryBudget, DropsOldestStepsButKeepsTheLastFive) {
    Grids grids;
    std::minstd_rand random(7);
    auto record = [&](UndoHistory& history, int cells) {
        history.begin_step(StepKind::load, side(1, 1, 1));
        history.touch_cells(1, 0, cells);
        for (int i = 0; i < cells; ++i) grids.at(1, i) = static_cast<std::int32_t>(random() % 60000);
        history.end_step(side(1, 1, 1));
    };
    UndoHistory history(grids.pointers(), layer_size, 600000, 5);
    for (int k = 0; k < 12; ++k) record(history, 20000);  // about 80 kB each: 40 kB old, 40 kB new
    EXPECT_LE(history.bytes(), 600000u);
    EXPECT_GT(history.step_count(), 5u);
    EXPECT_LT(history.step_count(), 12u);
    std::size_t kept = history.step_count();
    while (history.undo()) --kept;
    EXPECT_EQ(kept, 0u);

    UndoHistory tight(grids.pointers(), layer_size, 1000, 5);
    Grids start = grids;
    for (int k = 0; k < 8; ++k) record(tight, 20000);
    EXPECT_EQ(tight.step_count(), 5u);
    EXPECT_GT(tight.bytes(), 1000u);
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(tight.undo());
    EXPECT_FALSE(tight.undo());
    EXPECT_NE(grids, start);  // the three dropped steps stay done
}

// A stroke over scattered cells of varied old values: at most 16 bytes per cell.
TEST(HistoryCost, StrokeCostsAtMostSixteenBytesPerCell) {
    Grids grids;
    std::minstd_rand random(11);
    for (std::int32_t& cell : grids.layer[0]) cell = static_cast<std::int32_t>(random() % 3000000) - 1;
    UndoHistory history(grids.pointers(), layer_size);
    for (int cells : {1000, 20000}) {
        history.begin_step(StepKind::paint, side(1, 1, 1));
        for (int k = 0; k < cells; ++k) history.set_cell(1, static_cast<int>(random() % layer_size), 12);
        ASSERT_TRUE(history.end_step(side(1, 1, 1)));
        const HistoryStep& stroke = history.step(history.step_count() - 1);
        SCOPED_TRACE(cells);
        EXPECT_LE(stroke.bytes(), 16 * stroke.cells());
    }
}

TEST_F(History, UndoAndRedoWaitWhileAStepIsOpen) {
    history.begin_step(StepKind::paint, side(1, 1, 1));
    history.set_cell(1, 0, 1);
    history.end_step(side(1, 1, 1));
    history.begin_step(StepKind::paint, side(1, 1, 1));
    history.set_cell(1, 1, 1);
    EXPECT_FALSE(history.undo());
    history.end_step(side(1, 1, 1));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(grids.at(1, 1), -1);
    EXPECT_EQ(grids.at(1, 0), 1);
}

}  // namespace
