// The map file format on its own: cell fields, the size line, the limits of
// line 2, and the integer reader's rules (end of file keeps the target, a
// non-number sets 0 and stops that file, numbers split across reads).
#include "model/map_format.h"
#include "core/editor_state.h"
#include "harness.h"
#include "model/row_fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Reads `count` numbers from text, each into a target that holds 77 before.
std::vector<std::int32_t> read_numbers(const std::string& text, int count) {
    NumberSource source;
    use_memory_source(source, text.data(), text.size());
    std::vector<std::int32_t> got;
    for (int i = 0; i < count; ++i) {
        std::int32_t target = 77;
        read_number(source, target);
        got.push_back(target);
    }
    return got;
}

}  // namespace

TEST(CellField, FieldsAreThreeWideRightAlignedWithOneSpaceAfter) {
    const std::vector<std::pair<std::int32_t, std::string>> table = {
        {0, "  0 "},
        {7, "  7 "},
        {9, "  9 "},
        {10, " 10 "},
        {42, " 42 "},
        {99, " 99 "},
        {100, "100 "},
        {123, "123 "},
        {999, "999 "},
        {1000, "1000 "},
        {1234, "1234 "},
        {-1, " -1 "},
        {-9, " -9 "},
        {-12, " -12 "},
        {-100, " -100 "},
        {INT_MAX, "2147483647 "},
        {INT_MIN, " -2147483648 "},
    };
    for (const auto& [value, field] : table) EXPECT_EQ(cell_field(value), field) << "value " << value;
}

TEST(CellField, SizeLineIsFiveNumbersWithSingleSpacesAndCrLf) {
    EXPECT_EQ(size_line({60, 60, 3, 2, 1}), "60 60 3 2 1\r\n");
    EXPECT_EQ(size_line({20, 125, 1000, 200, 99}), "20 125 1000 200 99\r\n");
    EXPECT_EQ(size_line({-5, 0, 7, 1000, 0}), "-5 0 7 1000 0\r\n");
}

TEST(MapSize, OnlySizesTheGridsCanHoldAreAccepted) {
    const std::vector<std::pair<MapSize, bool>> table = {
        {{60, 60, 15, 10, 1}, true},    {{20, 20, 1000, 200, 99}, true},  {{20, 20, 200, 1000, 99}, true},
        {{1, 1, 1, 1, 0}, true},        {{60, 60, 15, 10, 100}, false},   {{60, 60, 15, 10, -1}, false},
        {{60, 60, 1001, 10, 1}, false}, {{60, 60, 0, 10, 1}, false},      {{60, 60, 15, 0, 1}, false},
        {{60, 60, 15, 1001, 1}, false}, {{60, 60, 201, 201, 1}, false},   {{0, 60, 15, 10, 1}, false},
        {{60, -3, 15, 10, 1}, false},   {{100000, 60, 15, 10, 1}, false}, {{60, INT_MAX, 15, 10, 1}, false},
    };
    for (const auto& [size, holdable] : table)
        EXPECT_EQ(map_size_holdable(size), holdable) << size.tile_width << " " << size.tile_height << " "
                                                     << size.map_cols << " " << size.map_rows << " " << size.pages;
}

TEST(ReadNumber, FollowsTheRulesForEndOfFileAndNonNumbers) {
    struct Case {
        std::string text;
        std::vector<std::int32_t> expected;
    };
    const std::vector<Case> table = {
        {"  12\r\n-3\t+4\v5\f", {12, -3, 4, 5, 77, 77}},  // any whitespace, optional sign; the end keeps
        {"", {77, 77}},
        {" \r\n ", {77, 77}},
        {"x 5", {0, 77, 77}},  // not a number: 0, then the file stops
        {"5 x 6", {5, 0, 77}},
        {"12abc 3", {12, 0, 77}},  // digits end the number; the rest is no number
        {"-", {0, 77}},            // a sign alone is no number
        {"--5", {0, 77}},
        {"+-5", {0, 77}},
        {"007 -0", {7, 0, 77}},
        {"2147483647 -2147483648 1", {INT_MAX, INT_MIN, 1}},
        {"2147483648 1", {INT_MAX, 77}},  // out of range: the nearest int, then the file stops
        {"-99999999999999999999999 1", {INT_MIN, 77}},
    };
    for (const Case& c : table)
        EXPECT_EQ(read_numbers(c.text, static_cast<int>(c.expected.size())), c.expected) << "text \"" << c.text << "\"";
}

TEST(ReadNumber, NumbersAndLinesSplitAcrossFileReadsAreWhole) {
    harness::WorkDir dir;
    const std::string long_name(in_buffer_size + 100, 'n');
    // the name fills the first read and runs into the second; "12345" starts two bytes before the third
    std::string text = long_name + "\r\n" + std::string(in_buffer_size - 104, ' ') + "12345 -678\r\n9";
    ASSERT_EQ(text.find("12345"), 2 * in_buffer_size - 2);
    dir.write("numbers.txt", text);
    NumberSource source;
    ASSERT_TRUE(open_number_source(source, "numbers.txt"));
    EXPECT_EQ(read_line(source), long_name);
    std::vector<std::int32_t> got;
    for (int i = 0; i < 4; ++i) {
        std::int32_t target = 77;
        read_number(source, target);
        got.push_back(target);
    }
    close_number_source(source);
    EXPECT_EQ(got, (std::vector<std::int32_t>{12345, -678, 9, 77}));
}

TEST(ReadLine, TakesTheWholeLineAndDropsOnlyTheCrBeforeTheLf) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"???\r\n60", "???"},
        {"tiles.png\n60", "tiles.png"},
        {"  my tiles %d.png  \r\n", "  my tiles %d.png  "},
        {"", ""},
        {"\r\n1", ""},
        {"two\r\r\n", "two\r"},
        {"no line end", "no line end"},
        {"a\rb\n", "a\rb"},
    };
    for (const auto& [text, line] : table) {
        NumberSource source;
        use_memory_source(source, text.data(), text.size());
        EXPECT_EQ(read_line(source), line) << "text \"" << text << "\"";
    }
}

TEST(ReadSizeLine, FieldsMissingFromTheFileKeepTheirValues) {
    const std::string text = "???\r\n32 48";
    NumberSource source;
    use_memory_source(source, text.data(), text.size());
    read_line(source);
    MapSize size{60, 60, 15, 10, 4};
    read_size_line(source, size);
    EXPECT_EQ(size.tile_width, 32);
    EXPECT_EQ(size.tile_height, 48);
    EXPECT_EQ(size.map_cols, 15);
    EXPECT_EQ(size.map_rows, 10);
    EXPECT_EQ(size.pages, 4);
}

TEST(ReadPageBlocks, SizesTheGridsCannotHoldReadNothing) {
    const std::string text = "1 5 5 5 5 5 5 5 5";
    NumberSource source;
    use_memory_source(source, text.data(), text.size());
    const int last = grid_cells - 1;
    layer1_cells[last] = -1;
    read_page_blocks(&source, layer1_cells, {60, 60, 1000, 1000, 99});  // would run past the grid's end
    EXPECT_EQ(layer1_cells[last], -1);
    EXPECT_EQ(source.pos, text.data());
}

// A page block read from a file in chunks gives each cell what read_number
// gives number by number: every kind of field (signs, leading zeros, long
// digit runs, tabs and line ends between), fields split across the file's
// reads, and each way a file can stop before the block is whole (the cells
// after keep what they held).
TEST(ReadPageBlocks, EveryKindOfFieldReadsAsReadNumberGivesIt) {
    const MapSize size{20, 20, 200, 1000, 1};  // a tall page: rows from 200 on share the grid's rows
    const int cells = size.map_cols * size.map_rows;
    // Runs of the save's own fields, among which every other kind of field.
    const std::vector<std::string> common = {"  7 ", " -1 ", "999 ", " 42 ", " -5 ", "  0 ", " 10 "};
    const std::vector<std::string> others = {"1000 ",       "+12 ",         "-0 ",  "0005 ", "00000000000042 ",
                                             "2147483647 ", "-2147483648 ", "\t3 ", "\r\n",  "\n 17 ",
                                             " 65536 ",     "5 6 ",         "5-3 ", "-7-8 "};
    const std::vector<std::string> endings = {"", " x", " 99999999999", " -"};
    for (const std::string& ending : endings)
        for (int cut : {cells, cells / 10 * 9}) {  // fields, some of which hold two numbers or none
            std::string text = "1\r\n";
            for (int i = 0; i < cut; ++i)
                text += i % 16 < 13 ? common[(i * 7 + i / 13) % common.size()] : others[(i / 16) % others.size()];
            text += ending;
            harness::WorkDir dir;
            dir.write("map.txt", text);
            ASSERT_GT(text.size(), 3 * in_buffer_size);

            std::vector<std::int32_t> expected(cells, 5);
            NumberSource numbers;
            use_memory_source(numbers, text.data(), text.size());
            std::int32_t page_line = 0;
            read_number(numbers, page_line);
            for (std::int32_t& v : expected) read_number(numbers, v);

            LayerGrid grid;
            for (int r = 0; r < size.map_rows; ++r) fill_cells(grid, cell_index(1, r, 0), size.map_cols, 5);
            NumberSource source;
            ASSERT_TRUE(open_number_source(source, "map.txt"));
            read_page_blocks(&source, grid, size);
            close_number_source(source);
            int wrong = 0, first_wrong = -1;
            for (int i = 0; i < cells; ++i)
                if (get_cell(grid, cell_index(1, i / size.map_cols, i % size.map_cols)) != expected[i]) {
                    if (wrong++ == 0) first_wrong = i;
                }
            EXPECT_EQ(wrong, 0) << "ending \"" << ending << "\", " << cut << " fields; first wrong cell "
                                << first_wrong;
        }
}

// Rows are formatted many cells at a time in each way this processor has;
// every value and every mix of short and long fields must come out as the
// one-cell fields would.
static std::vector<std::int32_t> row_field_values() {
    std::vector<std::int32_t> values;
    for (int v = -1; v <= 1000; ++v) values.push_back(v);
    for (std::int32_t v : {-2, -12, -32768, 32767, 32768, 65535, 65536, 99999, INT_MAX, INT_MIN, 1000, -100})
        values.insert(values.begin() + (values.size() * 7919 + v) % values.size(), v);
    for (int i = 0; i < 256; ++i)
        values.insert(values.begin() + i, i % 5 == 0 ? -1 : i * 37 % 1000);  // empties among tiles
    return values;
}

TEST(CellField, RowsMatchTheFieldsOfTheirCellsInEveryWay) {
    const std::vector<std::int32_t> values = row_field_values();
    for (RowFormatter way : row_formatters_here())
        for (int count : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, static_cast<int>(values.size()) - 3})
            for (int start : {0, 3}) {
                std::string expected;
                for (int i = 0; i < count; ++i) expected += cell_field(values[start + i]);
                std::string row(static_cast<std::size_t>(count) * cell_field_max, '#');
                char* end = put_row_fields_with(way, row.data(), values.data() + start, count);
                row.resize(static_cast<std::size_t>(end - row.data()));
                EXPECT_EQ(row, expected) << "way " << static_cast<int>(way) << ", " << count << " cells from " << start;
            }
}

// The same from cells as a grid stores them, where empty is 0 and the values
// around the int range's ends wrap.
TEST(CellField, StoredRowsMatchTheFieldsOfTheirCellsInEveryWay) {
    const std::vector<std::int32_t> values = row_field_values();
    std::vector<std::uint32_t> stored;
    for (std::int32_t v : values) stored.push_back(stored_cell(v));
    for (RowFormatter way : row_formatters_here())
        for (int count : {1, 8, 17, 33, 65, static_cast<int>(values.size()) - 3})
            for (int start : {0, 3}) {
                std::string expected;
                for (int i = 0; i < count; ++i) expected += cell_field(values[start + i]);
                std::string row(static_cast<std::size_t>(count) * cell_field_max, '#');
                char* end = put_stored_row_fields_with(way, row.data(), stored.data() + start, count);
                row.resize(static_cast<std::size_t>(end - row.data()));
                EXPECT_EQ(row, expected) << "way " << static_cast<int>(way) << ", " << count << " cells from " << start;
            }
}
