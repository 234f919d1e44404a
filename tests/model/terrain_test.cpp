// Terrain sets and the autotile rule: the rule as tables over the corner16
// and blob47 layouts, missing combinations and ties, the terrain file's text,
// flipped terrains, and the field's promise that neighbours agree and that
// the result does not depend on the order of painting.
#include "model/autotile.h"
#include "model/terrain_layouts.h"
#include "model/terrain_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

TerrainSet layout_set(const char* name, int sheet_cols = 8) {
    return layout_terrain_set(*terrain_layout(name), name, 0, sheet_cols, "a", "b");
}

TerrainId places_of(const char* text) {
    TerrainId t{};
    for (int p = 0; p < 8; ++p) t[static_cast<std::size_t>(p)] = text[p] == 'a' ? 1 : text[p] == 'b' ? 2 : 0;
    return t;
}

// Every combination of a layout's places asks for exactly the tile the table puts there.
TEST(TerrainRule, EveryLayoutCombinationChoosesItsTile) {
    for (const TerrainLayout& layout : terrain_layouts()) {
        SCOPED_TRACE(layout.name);
        const int sheet_cols = 8;
        const TerrainRule rule(layout_terrain_set(layout, layout.name, 0, sheet_cols, "a", "b"));
        std::set<std::string> seen;
        for (const LayoutTile& t : layout.tiles) {
            EXPECT_TRUE(seen.insert(t.places).second) << "places given twice: " << t.places;
            for (std::uint64_t position : {0ull, 77ull, 0xfedcba9876543210ull}) {
                const TerrainRule::Choice choice = rule.choose(places_of(t.places), position);
                EXPECT_TRUE(choice.exact) << t.places;
                EXPECT_EQ(choice.tile, t.row * sheet_cols + t.col) << t.places;
            }
        }
        EXPECT_EQ(layout.tiles.size(), std::string(layout.name) == "corner16" ? 16u : 47u);
    }
}

// The 16 corner combinations are all there is for two terrains; blob47 leaves
// out the corners whose edges do not both belong to the blob.
TEST(TerrainRule, MissingCombinationsAreListedAndNearestTaken) {
    EXPECT_TRUE(TerrainRule(layout_set("corner16")).missing_combinations(1000).empty());
    EXPECT_EQ(TerrainRule(layout_set("blob47")).missing_combinations(1000).size(), 256u - 47u);

    TerrainSet set = layout_set("corner16", 4);
    // Take out the tile whose only "b" corner is the top-left one (tile 1).
    set.tiles.erase(
        std::remove_if(set.tiles.begin(), set.tiles.end(), [](const TerrainTile& t) { return t.tile == 1; }),
        set.tiles.end());
    const TerrainRule rule(set);
    const std::vector<TerrainId> missing = rule.missing_combinations(10);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0], places_of(".a.a.a.b"));
    // The nearest tiles differ in one corner: all "a" (tile 0), or "b" at the top-left and one more (tiles 3, 5, 9).
    std::set<std::int32_t> picked;
    for (std::uint64_t position = 0; position < 400; ++position) {
        const TerrainRule::Choice choice =
            rule.choose(places_of(".a.a.a.b"), cell_position_hash(1, 0, static_cast<int>(position)));
        EXPECT_FALSE(choice.exact);
        EXPECT_EQ(choice.differing, 1);
        picked.insert(choice.tile);
    }
    EXPECT_EQ(picked, (std::set<std::int32_t>{0, 3, 5, 9}));
}

// Tiles of the same terrains share the cells by their probabilities; a tile
// of probability 0 is only taken when every candidate has 0.
TEST(TerrainRule, TiesArePickedByProbabilityFromThePosition) {
    TerrainSet set = layout_set("corner16", 4);
    const TerrainId full_a = places_of(".a.a.a.a");
    put_terrain_tile(set, {100, full_a, 3.0});
    put_terrain_tile(set, {101, full_a, 0.0});
    const TerrainRule rule(set);
    std::map<std::int32_t, int> count;
    for (int row = 0; row < 100; ++row)
        for (int col = 0; col < 100; ++col) {
            const std::uint64_t position = cell_position_hash(1, row, col);
            const TerrainRule::Choice choice = rule.choose(full_a, position);
            EXPECT_EQ(choice.tile, rule.choose(full_a, position).tile);
            ++count[choice.tile];
        }
    EXPECT_EQ(count.size(), 2u);
    EXPECT_EQ(count.count(101), 0u);
    // Tile 0 weighs 1, tile 100 weighs 3: a quarter of 10000 cells, give or take.
    EXPECT_GT(count[0], 2250);
    EXPECT_LT(count[0], 2750);

    TerrainSet zeros;
    zeros.terrains = {{"a", "#000000", -1, 1.0}};
    put_terrain_tile(zeros, {5, places_of(".a.a.a.a"), 0.0});
    put_terrain_tile(zeros, {6, places_of(".a.a.a.a"), 0.0});
    const TerrainRule zero_rule(zeros);
    std::set<std::int32_t> picked;
    for (int col = 0; col < 50; ++col)
        picked.insert(zero_rule.choose(places_of(".a.a.a.a"), cell_position_hash(1, 0, col)).tile);
    EXPECT_EQ(picked, (std::set<std::int32_t>{5, 6}));
}

// A 2 x 2 block of "b" corners on a corner16 page: the cells around it take
// the transition tiles, and the tiles claim back the field they came from.
TEST(TerrainRule, FieldResolvedGivesAgreeingNeighbours) {
    const TerrainRule rule(layout_set("corner16", 4));
    std::mt19937 random(7);
    const int rows = 30, cols = 40;
    TerrainField field(rows, cols);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) field.set_corner(r, c, static_cast<std::uint8_t>(1 + random() % 2));
    std::vector<std::int32_t> cells(rows * cols, 0);  // tile 0 of the set everywhere: all cells take part
    CellBlock block{cells.data(), rows, cols, cols, 1, 0, 0};
    const Resolved resolved = resolve_cells(rule, field, block);
    EXPECT_TRUE(resolved.inexact.empty());
    EXPECT_TRUE(disagreeing_cells(rule, block).empty());
    const TerrainField back = field_from_tiles(rule, block);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) ASSERT_EQ(back.corner(r, c), field.corner(r, c)) << r << "," << c;
    // One cell changed by hand disagrees with its neighbours.
    block.at(10, 10) = block.at(10, 10) == 15 ? 0 : 15;
    const auto wrong = disagreeing_cells(rule, block);
    EXPECT_NE(std::find(wrong.begin(), wrong.end(), std::make_pair(10, 10)), wrong.end());
    // Resolving again from the painted tiles puts it right: the majority of each corner is the old field's.
    resolve_cells(rule, field_from_tiles(rule, block), block);
    EXPECT_TRUE(disagreeing_cells(rule, block).empty());
}

// Empty cells and tiles of no set claim nothing and are never changed.
TEST(TerrainRule, CellsOfNoSetStayAsTheyAre) {
    const TerrainRule rule(layout_set("corner16", 4));
    std::vector<std::int32_t> cells = {15, -1, 15, 200, 15, 15};
    CellBlock block{cells.data(), 2, 3, 3, 1, 0, 0};
    resolve_cells(rule, field_from_tiles(rule, block), block);
    EXPECT_EQ(cells[1], -1);
    EXPECT_EQ(cells[3], 200);
}

// Terrains given cell by cell (a CSV, or a brush of the later terrain wins
// kind) give one result whatever order the cells come in, and a block
// resolved in parts gives the tiles of the whole.
TEST(TerrainRule, PaintingOrderAndRegionDoNotChangeTheResult) {
    TerrainSet set = layout_set("corner16", 4);
    put_terrain_tile(set, {16, places_of(".b.b.b.b"), 1.0});  // a second full "b" tile: the pick matters
    const TerrainRule rule(set);
    const int rows = 12, cols = 16;
    std::mt19937 random(3);
    std::vector<std::uint8_t> terrains(rows * cols);
    for (auto& t : terrains) t = static_cast<std::uint8_t>(1 + random() % 2);
    std::vector<std::uint8_t> all(rows * cols, 1);

    std::vector<std::int32_t> once(rows * cols, 0);
    resolve_cells(rule, field_from_cell_terrains(terrains, rows, cols), {once.data(), rows, cols, cols, 2, 5, 9}, &all);
    EXPECT_TRUE(disagreeing_cells(rule, {once.data(), rows, cols, cols, 2, 5, 9}).empty());

    for (unsigned seed : {1u, 2u, 3u}) {
        std::vector<int> order(rows * cols);
        for (int i = 0; i < rows * cols; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(seed));
        std::vector<std::uint8_t> painted(rows * cols, 0), take(rows * cols, 0);
        std::vector<std::int32_t> cells(rows * cols, -1);
        for (int i : order) {
            painted[i] = terrains[i];
            take[i] = 1;
            resolve_cells(rule, field_from_cell_terrains(painted, rows, cols),
                          {cells.data(), rows, cols, cols, 2, 5, 9}, &take);
        }
        EXPECT_EQ(cells, once) << "order " << seed;
    }

    // The lower right part alone, placed where it lies.
    const int r0 = 4, c0 = 6;
    std::vector<std::int32_t> part(once.size(), 0);
    CellBlock sub{part.data() + r0 * cols + c0, rows - r0, cols - c0, cols, 2, 5 + r0, 9 + c0};
    const TerrainField whole = field_from_cell_terrains(terrains, rows, cols);
    TerrainField field(sub.rows, sub.cols);
    for (int r = 0; r < sub.rows; ++r)
        for (int c = 0; c < sub.cols; ++c) field.set_cell(r, c, whole.cell(r0 + r, c0 + c));
    std::vector<std::uint8_t> take_sub(sub.rows * sub.cols, 1);
    resolve_cells(rule, field, sub, &take_sub);
    for (int r = r0; r < rows; ++r)
        for (int c = c0; c < cols; ++c) ASSERT_EQ(part[r * cols + c], once[r * cols + c]) << r << "," << c;
}

// blob47 from one terrain per cell: a 3 x 3 wall in a floor takes the blob's
// tiles, the floor winning where the two meet.
TEST(TerrainRule, ABlobOfWallFromCellTerrains) {
    const TerrainRule rule(layout_set("blob47"));
    const int rows = 5, cols = 5;
    std::vector<std::uint8_t> terrains(rows * cols, 2), all(rows * cols, 1);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) terrains[r * cols + c] = 1;
    std::vector<std::int32_t> cells(rows * cols, -1);
    const CellBlock block{cells.data(), rows, cols, cols, 1, 0, 0};
    const Resolved resolved = resolve_cells(rule, field_from_cell_terrains(terrains, rows, cols), block, &all);
    EXPECT_TRUE(resolved.inexact.empty());
    auto tile_of = [](const char* places) {
        for (const LayoutTile& t : terrain_layout("blob47")->tiles)
            if (std::string(places) == t.places) return t.row * 8 + t.col;
        return -1;
    };
    EXPECT_EQ(block.at(2, 2), tile_of("aaaaaaaa")) << "the middle: wall all round";
    EXPECT_EQ(block.at(1, 1), tile_of("bbaaabbb")) << "top-left: wall to the right, below and between";
    EXPECT_EQ(block.at(1, 2), tile_of("bbaaaaab")) << "top: wall on three sides and both lower corners";
    EXPECT_EQ(block.at(0, 0), tile_of("bbbbbbbb")) << "floor: the layout's first tile";
}

// Each flip moves the places as the tile's picture moves.
TEST(TerrainFlip, PlacesMoveWithThePicture) {
    const TerrainId t{1, 2, 3, 4, 5, 6, 7, 8};  // top 1, top-right 2, ... top-left 8
    struct Case {
        bool h, v, d;
        TerrainId expected;
    } cases[] = {
        {true, false, false, {1, 8, 7, 6, 5, 4, 3, 2}},  // left and right change places
        {false, true, false, {5, 4, 3, 2, 1, 8, 7, 6}},  // top and bottom change places
        {false, false, true, {7, 6, 5, 4, 3, 2, 1, 8}},  // x and y swapped: top-left and bottom-right stay
        {true, true, false, {5, 6, 7, 8, 1, 2, 3, 4}},   // a half turn
        {true, false, true, {7, 8, 1, 2, 3, 4, 5, 6}},   // the peer's quarter turn clockwise
    };
    for (const Case& c : cases) EXPECT_EQ(flipped_terrains(t, c.h, c.v, c.d), c.expected) << c.h << c.v << c.d;
}

TEST(TerrainFile, TextRoundTripsSortedAndKeepsOtherLines) {
    const std::string text =
        "set \"Walls \\\"old\\\"\" tile 3 terrains 1,1,1,1,1,1,1,1\n"
        "set \"Walls \\\"old\\\"\" kind mixed\n"
        "set \"Walls \\\"old\\\"\" terrain 1 name \"stone wall\" colour #AA0000 tile 3 probability 0.5\n"
        "future line 1 2 3\n"
        "set \"Desert\" tile 10 terrains 0,2,0,2,0,1,0,1 probability 0.25\n"
        "set \"Desert\" tile 9 terrains 0,1,0,1,0,1,0,1\n"
        "set \"Desert\" terrain 2 name \"brick\" colour #00ff00\n"
        "set \"Desert\" terrain 1 name \"sand\" colour #ff0000 tile 9\n"
        "set \"Desert\" kind corner tile 9\n"
        "set \"Desert\" shape round\n";
    TerrainSets sets;
    TerrainFileError error;
    ASSERT_TRUE(parse_terrain_sets(text, sets, error)) << error.line << ": " << error.what;
    ASSERT_EQ(sets.sets.size(), 2u);
    const TerrainSet& desert = *sets.find("Desert");
    EXPECT_EQ(desert.kind, TerrainKind::corner);
    EXPECT_EQ(desert.tiles.front().tile, 9);
    EXPECT_EQ(desert.find(10)->probability, 0.25);
    EXPECT_EQ(sets.find("Walls \"old\"")->terrains[0].colour, "#aa0000");
    const std::string written = terrain_sets_text(sets);
    EXPECT_EQ(written,
              "# tarvilo terrain sets: one line per set, terrain and tile, sorted\n"
              "set \"Desert\" kind corner tile 9\n"
              "set \"Desert\" terrain 1 name \"sand\" colour #ff0000 tile 9\n"
              "set \"Desert\" terrain 2 name \"brick\" colour #00ff00\n"
              "set \"Desert\" tile 9 terrains 0,1,0,1,0,1,0,1\n"
              "set \"Desert\" tile 10 terrains 0,2,0,2,0,1,0,1 probability 0.25\n"
              "set \"Walls \\\"old\\\"\" kind mixed\n"
              "set \"Walls \\\"old\\\"\" terrain 1 name \"stone wall\" colour #aa0000 tile 3 probability 0.5\n"
              "set \"Walls \\\"old\\\"\" tile 3 terrains 1,1,1,1,1,1,1,1\n"
              "future line 1 2 3\n"
              "set \"Desert\" shape round\n");
    TerrainSets again;
    ASSERT_TRUE(parse_terrain_sets(written, again, error));
    EXPECT_EQ(terrain_sets_text(again), written);
}

TEST(TerrainFile, MalformedLinesAreRefusedWithTheirLine) {
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"set \"A\" kind corner\nset \"A\" tile 1 terrains 1,1,1\n", 2},            // seven places short
        {"set \"A\" kind corner\nset \"A\" tile 1 terrains 1,1,1,1,1,1,1,1\n", 1},  // terrain 1 never named
        {"set \"A\" kind round\n", 1},                                              // no such kind
        {"set \"A\" terrain 1 name \"x\" colour #ff0000\n", 1},                     // no kind line
        {"set \"A kind corner\n", 1},                                               // quote not closed
        {"set \"A\" kind corner\nset \"A\" terrain 300 name \"x\"\n", 2},           // terrain number too high
        {"set \"A\" kind edge\nset \"A\" terrain 1 name \"x\" colour red\n", 2},    // colour not #rrggbb
        {"set \"A\" kind edge\nset \"A\" terrain 1 name \"x\"\nset \"A\" tile 2 terrains 1,1,1,1,1,1,1,1 probability "
         "-1\n",
         3},
        {"set \"A\" kind edge\nset \"A\" terrain 1 name \"x\"\nset \"A\" tile 2 terrains 1,1,1,1,1,1,1,1\n"
         "set \"A\" tile 2 terrains 1,1,1,1,1,1,1,1\n",
         4},  // a tile twice
    };
    for (const auto& c : cases) {
        TerrainSets sets;
        TerrainFileError error;
        EXPECT_FALSE(parse_terrain_sets(c.text, sets, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text << error.what;
    }
}

// The README draws each layout; the pictures are made here from the tables
// and must be there as they are: corner16 as each tile's four corners, blob47
// as its eight places round a middle of the blob. '.' and '#' are the first
// and second terrain of corner16, '#' and '.' those of blob47.
std::string layout_picture(const TerrainLayout& layout) {
    const bool blob = layout.kind == TerrainKind::mixed;
    const int lines = blob ? 3 : 2;
    std::vector<std::string> text(static_cast<std::size_t>(layout.rows * (lines + 1)));
    for (const LayoutTile& t : layout.tiles) {
        auto mark = [&](int p) {
            const bool second = t.places[p] == 'b';
            return blob ? (second ? '.' : '#') : (second ? '#' : '.');
        };
        std::string cell[3];
        if (blob) {
            cell[0] = {mark(place_top_left), mark(place_top), mark(place_top_right)};
            cell[1] = {mark(place_left), '#', mark(place_right)};
            cell[2] = {mark(place_bottom_left), mark(place_bottom), mark(place_bottom_right)};
        } else {
            cell[0] = {mark(place_top_left), mark(place_top_right)};
            cell[1] = {mark(place_bottom_left), mark(place_bottom_right)};
        }
        for (int l = 0; l < lines; ++l) {
            std::string& line = text[static_cast<std::size_t>(t.row * (lines + 1) + l)];
            line += (line.empty() ? "" : " ") + cell[l];
        }
    }
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) out += text[i] + "\n";
    return out;
}

TEST(TerrainLayouts, TheReadmeDrawsEachTable) {
    std::ifstream in(TARVILO_README);
    const std::string readme((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(readme.empty());
    for (const TerrainLayout& layout : terrain_layouts()) {
        const std::string picture = layout_picture(layout);
        EXPECT_NE(readme.find("```\n" + picture + "```\n"), std::string::npos) << layout.name << ":\n" << picture;
    }
}

}  // namespace
