// The diff of map documents without any display: the greedy rectangles, the
// sizes of a lone layer file, the strict reading of a side, and the summary.
#include "model/map_diff.h"
#include "model/cell_names.h"
#include "model/map_side.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A mask from rows of text: 'X' changed, anything else not.
std::vector<std::uint8_t> mask_of(const std::vector<std::string>& rows) {
    // Rows are laid end to end, so cell (y, x) lands at y * columns + x, the index the coverage
    // check uses. That holds as long as the rows are of equal length.
    std::vector<std::uint8_t> mask;
    for (const std::string& row : rows)
        for (char c : row) mask.push_back(c == 'X');
    return mask;
}

// rows needs at least one string, because the column count is read from rows[0]. want is compared
// as a list, so its order counts too.
struct RectCase {
    const char* shows;
    std::vector<std::string> rows;
    std::vector<CellRect> want;  // {row, column, rows, columns}
};

// A run of changed cells goes down as long as its whole width is changed below. In .XX. over XXXX
// the run at columns 1-2 grows to two rows and leaves columns 0 and 3 of row 1 as single cells.
// Around the hole the top run of 3 stops at once, two stems take rows 1-2, and cell (2, 1) is
// left: sizes 3, 2, 2, 1.
TEST(ChangedRectangles, GreedyRowByRowLargestFirst) {
    const RectCase cases[] = {
        {"nothing changed", {"....", "...."}, {}},
        {"one full block", {"......", ".XXX..", ".XXX..", "......"}, {{1, 1, 2, 3}}},
        {"an L: the top run cannot grow down, the stem below it can",
         {"XXX", "X..", "X.."},
         {{0, 0, 1, 3}, {1, 0, 2, 1}}},
        {"a run grows down into a wider row, leaving its ends",
         {".XX.", "XXXX"},
         {{0, 1, 2, 2}, {1, 0, 1, 1}, {1, 3, 1, 1}}},
        {"equal sizes keep their order, top to bottom then left to right",
         {"X.X", "...", "X.."},
         {{0, 0, 1, 1}, {0, 2, 1, 1}, {2, 0, 1, 1}}},
        {"a hole splits the block", {"XXX", "X.X", "XXX"}, {{0, 0, 1, 3}, {1, 0, 2, 1}, {1, 2, 2, 1}, {2, 1, 1, 1}}},
    };
    for (const RectCase& c : cases) {
        const int rows = static_cast<int>(c.rows.size()), columns = static_cast<int>(c.rows[0].size());
        EXPECT_EQ(changed_rectangles(mask_of(c.rows), rows, columns), c.want) << c.shows;
    }
}

// Whatever the mask, the rectangles cover every changed cell once and nothing else.
TEST(ChangedRectangles, CoverExactlyTheChangedCellsOnce) {
    // The seed is fixed, and the standard fixes what mt19937 yields, so a failing round comes up
    // again with the same mask on the next run.
    std::mt19937 random(5);
    for (int round = 0; round < 50; ++round) {
        const int rows = 1 + static_cast<int>(random() % 30), columns = 1 + static_cast<int>(random() % 40);
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(rows) * columns);
        for (std::uint8_t& m : mask) m = random() % 3 != 0;
        std::vector<int> covered(mask.size(), 0);
        long long last = -1;
        for (const CellRect& r : changed_rectangles(mask, rows, columns)) {
            if (last >= 0) {
                EXPECT_LE(r.cells(), last) << "largest first";
            }
            last = r.cells();
            for (int y = r.row; y < r.row + r.rows; ++y)
                for (int x = r.column; x < r.column + r.columns; ++x) ++covered[y * columns + x];
        }
        // A cell covered twice gives 2, a changed cell missed gives 0 against 1, and an unchanged
        // cell covered gives 1 against 0, so one comparison catches all three.
        for (std::size_t i = 0; i < mask.size(); ++i)
            ASSERT_EQ(covered[i], mask[i]) << "round " << round << " cell " << i;
    }
}

TEST(CellNames, RowsAndColumnsAsTheReadoutsCountThem) {
    // Layers and pages count from 1, rows and columns from 0. A span that starts and ends on the
    // same line takes the singular word and one number.
    EXPECT_EQ(line_span_text("row", "rows", 10, 12), "rows 10-12");
    EXPECT_EQ(line_span_text("column", "columns", 0, 0), "column 0");
    EXPECT_EQ(area_place_text(1, 3, 10, 12, 4, 9), "layer 1, page 3, rows 10-12, columns 4-9");
    EXPECT_EQ(cell_place_text(2, 1, 0, 999), "layer 2, page 1, row 0, column 999");
}

// A document filled by fn(layer, page, row, column), and its bytes as the save writes them.
using CellFn = std::int32_t (*)(int, int, int, int);
std::unique_ptr<MapDocument> document(const MapSize& size, CellFn fn, const char* name = "tiles.png") {
    auto doc = std::make_unique<MapDocument>();
    doc->tileset_name = name;
    doc->size = size;
    for (int layer = 1; layer <= 3; ++layer)
        for (int page = 1; page <= size.pages; ++page)
            for (int row = 0; row < size.map_rows; ++row)
                for (int column = 0; column < size.map_cols; ++column)
                    set_cell(doc->layer(layer), cell_index(page, row, column), fn(layer, page, row, column));
    return doc;
}
MapSetBytes bytes_of(const MapDocument& doc) {
    // The grids are pointers into doc, so doc has to live until map_set_bytes returns. Some
    // callers pass a temporary document, gone when the statement ends, and go on using the
    // returned bytes.
    const LayerGrid* grids[3] = {&doc.layers[0], &doc.layers[1], &doc.layers[2]};
    return map_set_bytes(doc.tileset_name, doc.size, grids);
}

// Values run from -1, an empty cell, to 11, and neighbours in a row differ, so a cell read one
// column off shows up. For layer 2, page 1, row 0, column 0 the sum is 14 + 5 = 19, 19 % 13 is 6,
// and the cell holds 5.
std::int32_t mixed(int layer, int page, int row, int column) {
    return (layer * 7 + page * 5 + row * 3 + column) % 13 - 1;
}

TEST(LoneLayerFile, SizesComeFromItsLines) {
    const MapSize size{16, 16, 5, 3, 4};
    const MapSetBytes set = bytes_of(*document(size, mixed));
    MapSize found;
    std::string fault;
    ASSERT_TRUE(lone_layer_file_size(set.files[1], found, fault)) << fault;
    EXPECT_EQ(found.map_cols, 5);
    EXPECT_EQ(found.map_rows, 3);
    EXPECT_EQ(found.pages, 4);
    EXPECT_EQ(found.tile_width, 0) << "a layer file has no tile size";

    const MapSetBytes one_column = bytes_of(*document(MapSize{16, 16, 1, 4, 1}, mixed));
    ASSERT_TRUE(lone_layer_file_size(one_column.files[1], found, fault)) << fault;
    EXPECT_EQ(found.map_cols, 1);
    EXPECT_EQ(found.map_rows, 4);
    EXPECT_EQ(found.pages, 1);

    struct Bad {
        const char* shows;
        std::string bytes;
    };
    const std::string whole = set.files[1];
    const Bad bad[] = {
        {"cut inside its last line", whole.substr(0, whole.size() - 3)},
        {"cut after a whole line, inside a page", whole.substr(0, whole.find("\n", whole.size() / 2) + 1)},
        {"not starting with the page line 1", "2\r\n  1   2 \r\n"},
        {"not a map file at all", std::string("\x89PNG\r\n\x1a\n", 8)},
    };
    for (const Bad& b : bad) EXPECT_FALSE(lone_layer_file_size(b.bytes, found, fault)) << b.shows;
}

TEST(MapSide, ReadsASetAndLoneFilesToTheirCells) {
    const MapSize size{16, 16, 6, 4, 3};
    auto want = document(size, mixed);
    const MapSetBytes set = bytes_of(*want);
    MapSide side;
    side.view(set);
    MapDocument doc;
    ASSERT_EQ(read_map_side(side, doc), "");
    EXPECT_EQ(doc.tileset_name, "tiles.png");
    EXPECT_EQ(diff_documents(*want, doc).differs(), false);

    MapSide lone;
    // lone_layer counts from 1 while present and files count from 0, so layer 3 is index 2. With
    // map1 marked absent there is no heading to read, and the sizes have to come from the layer's
    // own lines.
    lone.lone_layer = 3;
    lone.present[0] = false;
    lone.present[2] = true;
    lone.files[2] = set.files[2];
    MapDocument layer3;
    ASSERT_EQ(read_map_side(lone, layer3), "");
    EXPECT_EQ(layer3.size.map_cols, 6);
    EXPECT_EQ(layer3.size.pages, 3);
    for (int page = 1; page <= 3; ++page)
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 6; ++column) {
                ASSERT_EQ(layer3.cell(3, page, row, column), want->cell(3, page, row, column));
                ASSERT_EQ(layer3.cell(1, page, row, column), -1) << "only the lone file's layer has cells";
            }
}

// Load takes what it can of a damaged set; a side of a diff must be whole.
TEST(MapSide, RefusesWhatIsNotAWholeMapSet) {
    const MapSize size{16, 16, 6, 4, 3};
    const MapSetBytes good = bytes_of(*document(size, mixed));
    const MapSetBytes other = bytes_of(*document(MapSize{16, 16, 4, 6, 3}, mixed));  // as many cells, other shape
    struct Bad {
        const char* shows;
        int file;  // 0..2
        std::string bytes;
        const char* message_has;
    };
    // A page of map2 is 3 bytes of page line and 4 rows of 26, 107 in all, and the file is 321.
    // Searching back from byte 160 finds the end of the first row of page 2, so the cut at a line
    // end leaves that page with 1 row of 4.
    const std::string& map2 = good.files[1];
    const std::string& map1 = good.files[0];
    std::string not_number = map2;
    // Adding 2 skips the padding of a cell written as two spaces, a digit and a space, so the
    // digit becomes a letter and the length stays the same.
    not_number[map2.find("  0 ", map2.size() / 2) + 2] = 'x';
    std::string missing_cell = map2;
    missing_cell.erase(map2.find("\n") + 1, 4);
    const Bad bad[] = {
        {"map2 cut inside its last line", 1, map2.substr(0, map2.size() - 1), "cut short"},
        {"map2 cut at a line end", 1, map2.substr(0, map2.rfind("\n", map2.size() / 2) + 1), "cut short"},
        {"map2 without its last page", 1, map2.substr(0, map2.rfind("\n3\r\n") + 1), "cut short"},
        {"map2 with a cell gone from one line", 1, missing_cell, "cut short"},
        {"map2 of another shape with as many cells", 1, other.files[1], "another size"},
        {"map2 with a page more", 1, map2 + map2, "another size"},
        {"map2 with a cell more on its last line", 1, map2.substr(0, map2.size() - 2) + "  1 \r\n", "another size"},
        {"map2 holding a letter", 1, not_number, "not a number"},
        {"map1 with no size line", 0, "tiles.png\r\n", "not a map file"},
        {"map1 that is a picture", 0, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a map file"},
        {"map1 cut short", 0, map1.substr(0, map1.size() / 2), "cut short"},
    };
    for (const Bad& b : bad) {
        MapSide side;
        side.view(good);
        side.files[b.file] = b.bytes;
        MapDocument doc;
        const std::string fault = read_map_side(side, doc);
        EXPECT_NE(fault.find(b.message_has), std::string::npos) << b.shows << ": " << fault;
        EXPECT_NE(fault.find(side.labels[b.file]), std::string::npos) << b.shows << " names its file: " << fault;
    }
}

// This is mixed with two changes: a block of 3 rows by 6 columns on layer 1, page 3, and one
// emptied cell on layer 2. mixed never exceeds 11, so all 18 cells of the block differ at 40.
std::int32_t painted(int layer, int page, int row, int column) {
    if (layer == 1 && page == 3 && row >= 10 && row <= 12 && column >= 4 && column <= 9) return 40;
    if (layer == 2 && page == 1 && row == 0 && column == 0) return -1;
    return mixed(layer, page, row, column);
}

TEST(DiffDocuments, ChangedCellsByLayerAndPageAsRectangles) {
    const MapSize size{32, 32, 20, 15, 3};
    auto before = document(size, mixed), after = document(size, painted);
    // Were this cell already empty, painted would change nothing there and the second summary line
    // could not appear.
    ASSERT_NE(mixed(2, 1, 0, 0), -1);
    const MapDiff diff = diff_documents(*before, *after);
    EXPECT_EQ(diff_summary_lines(*before, *after, diff),
              (std::vector<std::string>{"layer 1, page 3, rows 10-12, columns 4-9: 18 cells",
                                        "layer 2, page 1, row 0, column 0: 1 cell"}));
    EXPECT_EQ(diff.first_page_differing(), 1);
    std::vector<std::string> cells;
    for_each_changed_cell(*before, *after, diff, [&](int layer, int page, int row, int column, int was, int is) {
        if (layer == 2) cells.push_back(changed_cell_line(layer, page, row, column, was, is));
    });
    EXPECT_EQ(cells, std::vector<std::string>{"layer 2, page 1, row 0, column 0: " + std::to_string(mixed(2, 1, 0, 0)) +
                                              " -> empty"});
    EXPECT_FALSE(diff_documents(*before, *before).differs());
}

std::int32_t empty_cells(int, int, int, int) { return -1; }
std::int32_t one_tile(int layer, int page, int row, int column) {
    return layer == 1 && page == 2 && row == 1 && column == 1 ? 5 : -1;
}

TEST(DiffDocuments, SizesAndPagesThatDiffer) {
    // The maps have 5 x 6 cells in common. Beyond them a side without the cell counts as empty:
    // row 7, column 2 goes from empty to 3, and row 0, column 6 from 8 to empty. The 3 at row 2,
    // column 7 lies past the new map's 5 columns, so nothing is listed for it.
    auto before = document(MapSize{32, 32, 8, 6, 1}, empty_cells, "a.png");
    auto after = document(MapSize{16, 32, 5, 9, 2}, one_tile, "b.png");
    set_cell(after->layer(1), cell_index(1, 2, 7), 3);   // outside the new map: not read
    set_cell(after->layer(1), cell_index(1, 7, 2), 3);   // in the rows the new map added: painted
    set_cell(before->layer(1), cell_index(1, 0, 6), 8);  // in the columns it removed: emptied
    const MapDiff diff = diff_documents(*before, *after);
    // The tile on page 2 is not in the count of cells painted outside the common size; it shows
    // through the added page and a line of its own.
    EXPECT_EQ(diff_summary_lines(*before, *after, diff),
              (std::vector<std::string>{
                  "tile-set: \"a.png\" -> \"b.png\"", "tile size: 32 x 32 -> 16 x 32 pixels",
                  "map size: 8 x 6 -> 5 x 9 cells (columns x rows); outside the common 5 x 6: 1 cell painted, 1 cell "
                  "emptied",
                  "page 2 added", "layer 1, page 1, row 0, column 6: 1 cell",
                  "layer 1, page 1, row 7, column 2: 1 cell", "layer 1, page 2, row 1, column 1: 1 cell"}));
    std::vector<std::string> cells;
    for_each_changed_cell(*before, *after, diff, [&](int layer, int page, int row, int column, int was, int is) {
        cells.push_back(changed_cell_line(layer, page, row, column, was, is));
    });
    EXPECT_EQ(cells, (std::vector<std::string>{"layer 1, page 1, row 0, column 6: 8 -> empty",
                                               "layer 1, page 1, row 7, column 2: empty -> 3",
                                               "layer 1, page 2, row 1, column 1: empty -> 5"}));
    const MapDiff back = diff_documents(*after, *before);
    EXPECT_EQ(back.pages_removed, std::vector<int>{2});
    EXPECT_EQ(back.first_page_differing(), 1);  // the cells of the added rows and removed columns
}

}  // namespace
