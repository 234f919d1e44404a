// The three-way merge of one map file without any display: cells, pages and
// heading fields merged, the conflicts of cells and of whole files, the
// conflict list's lines, and the merged file put in place whole or not at all.
#include "model/map_merge.h"
#include "model/conflict_list.h"
#include "model/file_calls.h"
#include "model/map_set.h"
#include "model/map_side.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Paint {
    int page, row, col, value;
};

// A side of a merge of layer 1 (or a lone layer): sizes, a name and painted cells.
struct SideSpec {
    bool empty = false;
    MapSize size{8, 8, 4, 3, 2};
    std::string name = "tiles.png";
    // The common base: values 1, 2 and 3 on a map of 4 columns, 3 rows and 2 pages, with the 3 in
    // the last cell of page 2.
    std::vector<Paint> cells = {{1, 0, 0, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}};
};

// The added cells come after the side's own and are set in that order, so a cell named twice ends
// with the later value: {1, 0, 0, 5} turns the 1 there into 5, and a value of -1 empties the cell.
SideSpec with(std::vector<Paint> more, SideSpec side = {}) {
    side.cells.insert(side.cells.end(), more.begin(), more.end());
    return side;
}

std::unique_ptr<MapDocument> document(const SideSpec& side, int layer) {
    auto doc = std::make_unique<MapDocument>();
    doc->size = side.size;
    doc->tileset_name = side.name;
    for (const Paint& p : side.cells) set_cell(doc->layer(layer), cell_index(p.page, p.row, p.col), p.value);
    return doc;
}

// When whole_file is set, the test checks that text and leaves the other expectations unread.
// Otherwise the conflicts must match in order, while want names just the cells worth checking;
// map_size is columns, then rows.
struct MergeCase {
    const char* shows;
    SideSpec base, ours, theirs;
    int layer = 1;
    std::string whole_file;                // part of the reason, when the whole file conflicts
    std::vector<MergeConflict> conflicts;  // {page, row, column, base, ours, theirs}
    std::vector<Paint> want;               // cells of the result that must hold these values
    int pages = 2;
    std::vector<int> map_size = {4, 3};
};

// The tile on page 2 is gone and the page count drops to 1 with it, so the merge gets a side
// without the page rather than one whose page is blank.
SideSpec emptied_page_2() {
    SideSpec side;
    side.cells = {{1, 0, 0, 1}, {1, 1, 2, 2}};
    side.size.pages = 1;
    return side;
}

SideSpec no_side() {
    SideSpec side;
    side.empty = true;
    side.cells.clear();
    return side;
}

TEST(MapMerge, CellsPagesAndHeadings) {
    SideSpec renamed;
    renamed.name = "other.png";
    SideSpec wider = with({{1, 0, 4, 6}});
    wider.size.map_cols = 5;
    SideSpec three_pages = with({{3, 0, 0, 8}});
    three_pages.size.pages = 3;
    SideSpec three_pages_other = with({{3, 0, 1, 9}, {3, 1, 1, 4}});
    three_pages_other.size.pages = 3;
    SideSpec bigger_tiles;
    bigger_tiles.size.tile_width = 16;
    // Column 3 is gone, and with it the tile on page 2, so that cell is left out here. Theirs
    // paints row 0, column 3 on page 1, which a result of 3 columns cannot hold; the merge has to
    // report it as base empty, ours empty, theirs 5.
    SideSpec narrower;
    narrower.size.map_cols = 3;
    narrower.cells = {{1, 0, 0, 1}, {1, 1, 2, 2}};
    // For layer 1 a size changed on one side is taken, as with wider; for a lone layer file one
    // side's change of size makes the whole file conflict.
    SideSpec lone_taller;
    lone_taller.size.map_rows = 4;
    // Cells are weighed against the base: at page 1, row 0, column 1 base and theirs are empty and
    // ours is 5, so 5 is taken. At row 0, column 0 base 1, ours 5 and theirs 6 conflict, and the
    // result holds 5. The emptied page differs: cell by cell, ours would remove the 3 that theirs
    // left alone, yet it must stay, because theirs changed another cell of that page.
    const MergeCase cases[] = {
        {"a cell changed on one side takes that side; changed alike on both, that value",
         {},
         with({{1, 0, 1, 5}, {1, 2, 2, 7}}),
         with({{1, 0, 3, 6}, {1, 2, 2, 7}}),
         1,
         "",
         {},
         {{1, 0, 1, 5}, {1, 0, 3, 6}, {1, 2, 2, 7}, {1, 0, 0, 1}, {2, 2, 3, 3}}},
        {"changed differently on both sides: a conflict that keeps ours",
         {},
         with({{1, 0, 0, 5}, {1, 1, 2, -1}}),
         with({{1, 0, 0, 6}, {1, 1, 2, 4}}),
         1,
         "",
         {{1, 0, 0, 1, 5, 6}, {1, 1, 2, 2, -1, 4}},
         {{1, 0, 0, 5}, {1, 1, 2, -1}}},
        {"a page added on both sides merges against an empty base",
         {},
         three_pages,
         three_pages_other,
         1,
         "",
         {},
         {{3, 0, 0, 8}, {3, 0, 1, 9}, {3, 1, 1, 4}},
         3},
        {"a page one side emptied and the other changed keeps the change, whole",
         {},
         emptied_page_2(),
         with({{2, 0, 0, 9}}),
         1,
         "",
         {},
         {{2, 0, 0, 9}, {2, 2, 3, 3}}},
        {"both sides add the file: every base cell empty",
         no_side(),
         with({{1, 2, 0, 5}}),
         with({{1, 2, 1, 6}}),
         1,
         "",
         {},
         {{1, 2, 0, 5}, {1, 2, 1, 6}, {1, 0, 0, 1}}},
        {"both add it with one cell apart: a conflict against an empty base",
         no_side(),
         with({{1, 2, 0, 5}}),
         with({{1, 2, 0, 6}}),
         1,
         "",
         {{1, 2, 0, -1, 5, 6}},
         {{1, 2, 0, 5}}},
        {"the tile-set name changed on one side alone is taken", {}, {}, renamed, 1, "", {}, {{1, 0, 0, 1}}},
        {"a tile-set change against cell changes: the whole file",
         {},
         renamed,
         with({{1, 0, 1, 5}}),
         1,
         "changed the tile-set",
         {},
         {}},
        {"a tile-size change against cell changes: the whole file",
         {},
         with({{1, 0, 1, 5}}),
         bigger_tiles,
         1,
         "changed the tile-set or its tile size",
         {},
         {}},
        {"a map size changed on one side is taken, with the other side's cells",
         {},
         wider,
         with({{1, 1, 0, 7}}),
         1,
         "",
         {},
         {{1, 0, 4, 6}, {1, 1, 0, 7}},
         2,
         {5, 3}},
        {"a tile painted where the other side made the map smaller is told",
         {},
         narrower,
         with({{1, 0, 3, 5}}),
         1,
         "",
         {{1, 0, 3, -1, -1, 5}},
         {{1, 0, 0, 1}},
         2,
         {3, 3}},
        {"lone layer files of different sizes: the whole file", {}, {}, lone_taller, 2, "of different sizes", {}, {}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.shows);
        auto base = document(c.base, c.layer), ours = document(c.ours, c.layer), theirs = document(c.theirs, c.layer);
        MapDocument result;
        const MapMerge merge = merge_map_file(c.layer, {base.get(), c.base.empty}, {ours.get(), c.ours.empty},
                                              {theirs.get(), c.theirs.empty}, result);
        if (!c.whole_file.empty()) {
            EXPECT_NE(merge.whole_file.find(c.whole_file), std::string::npos) << merge.whole_file;
            continue;
        }
        EXPECT_EQ(merge.whole_file, "");
        EXPECT_EQ(merge.conflicts, c.conflicts);
        for (const Paint& p : c.want)
            EXPECT_EQ(result.cell(c.layer, p.page, p.row, p.col), p.value)
                << "page " << p.page << ", row " << p.row << ", column " << p.col;
        EXPECT_EQ(result.size.pages, c.pages);
        EXPECT_EQ(result.size.map_cols, c.map_size[0]);
        EXPECT_EQ(result.size.map_rows, c.map_size[1]);
    }
}

TEST(ConflictList, LinesReadBackAndOtherFilesKept) {
    // The fields are file, layer, page, row, column, base, ours, theirs. The values include -1,
    // written as the word empty, and 0, which is a tile and must not be taken for empty.
    const ConflictEntry entries[] = {{"map1.txt", 1, 3, 10, 4, 12, 5, -1}, {"map3.txt", 3, 99, 999, 0, -1, 0, 1023}};
    for (const ConflictEntry& e : entries) {
        ConflictEntry back;
        ASSERT_TRUE(parse_conflict_line(conflict_line(e), back)) << conflict_line(e);
        EXPECT_EQ(back, e);
    }
    EXPECT_EQ(conflict_line(entries[0]), "map1.txt: layer 1, page 3, row 10, column 4: base 12, ours 5, theirs empty");
    ConflictEntry none;
    // A line has to fit from start to end: those here lack a part, have a letter for a number,
    // name no file, or go on after the last value.
    for (const char* line : {"", "map1.txt", "map1.txt: layer 1, page 3, row 10, column 4: base 12, ours 5",
                             "map1.txt: layer x, page 3, row 10, column 4: base 12, ours 5, theirs 1",
                             ": layer 1, page 3, row 10, column 4: base 12, ours 5, theirs 1",
                             "map1.txt: layer 1, page 3, row 10, column 4: base 12, ours 5, theirs 1 and more"})
        EXPECT_FALSE(parse_conflict_line(line, none)) << line;

    // A run for map1.txt replaces map1.txt's lines and keeps map3.txt's and the rest, CR LF or not.
    const std::string text = conflict_line(entries[0]) + "\r\n" + conflict_line(entries[1]) + "\nnote\n";
    const ConflictEntry fresh{"map1.txt", 1, 1, 0, 0, -1, 2, 3};
    // The old map1.txt line goes though it ends in CR LF, the others keep their order, and the
    // fresh line comes last. The note is kept as text but gives no entry when the list is parsed.
    const std::string replaced = replace_file_conflicts(text, "map1.txt", {fresh});
    EXPECT_EQ(replaced, conflict_line(entries[1]) + "\nnote\n" + conflict_line(fresh) + "\n");
    EXPECT_EQ(parse_conflict_list(replaced), (std::vector<ConflictEntry>{entries[1], fresh}));
    EXPECT_EQ(replace_file_conflicts(replaced, "map1.txt", {}), conflict_line(entries[1]) + "\nnote\n");
}

// A temporary directory of its own for each test.
struct TempDir {
    // The process id keeps runs in separate processes apart. Within one process the name stays the
    // same, so two TempDir objects must not be alive together: the first to go would remove the
    // other's folder.
    fs::path path = fs::temp_directory_path() / ("tarvilo-merge-" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The merged file is the save's bytes; a failing rename leaves the old file and no temporary.
TEST(MapMerge, MergedFileWrittenWholeOrNotAtAll) {
    TempDir dir;
    auto doc = document(with({{2, 1, 1, 0}}), 1);
    set_cell(doc->layer(2), cell_index(1, 0, 0), 4);
    const MapSetBytes saved = map_set_bytes(*doc);
    const fs::path map1 = dir.path / "map1.txt", map2 = dir.path / "map2.txt";
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the next call. The mode is set explicitly so that the check after the write can
    // tell it was kept.
    std::ofstream(map1) << "old";
    fs::permissions(map1, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(write_merged_map_file(map1.string(), *doc, 1));
    EXPECT_EQ(text_of(map1), saved.files[0]);
    EXPECT_EQ(fs::status(map1).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(write_merged_map_file(map2.string(), *doc, 2));
    EXPECT_EQ(text_of(map2), saved.files[1]);

    // file_calls is shared state, so the failing rename stays in force until the table is put
    // back. The checks in between are EXPECT, which go on after a failure and so reach that line;
    // a failed ASSERT would leave the test with rename still failing.
    file_calls.rename = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    std::ofstream(map1) << "old";
    EXPECT_FALSE(write_merged_map_file(map1.string(), *doc, 1));
    EXPECT_FALSE(write_conflict_list((dir.path / conflict_list_name).string(), "x\n"));
    file_calls = real_file_calls;
    EXPECT_EQ(text_of(map1), "old");
    // The two entries are map1.txt and map2.txt: the conflict list was not created, and neither
    // failed write left a file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2) << "no temporary left";

    ASSERT_TRUE(write_conflict_list((dir.path / conflict_list_name).string(), "x\n"));
    EXPECT_EQ(text_of(dir.path / conflict_list_name), "x\n");
    ASSERT_TRUE(write_conflict_list((dir.path / conflict_list_name).string(), ""));
    EXPECT_FALSE(fs::exists(dir.path / conflict_list_name));
}

// Records and whole-file lines read back; a run for one file replaces all of its lines.
TEST(ConflictList, RecordsAndWholeFileLinesReadBack) {
    // The identity is device, inode, size and modified time in that order, while the line gives
    // the size first. The digest starts with a zero digit, which must be written to keep all 16.
    const ListedFile record{
        "map2.txt", WrittenBy::git_merge, {2049, 77, 1234, 1767355200123456789}, 0x0123456789abcdef};
    // The reason holds a colon and commas of its own, so reading the line back must not end it
    // there.
    const WholeFileConflict whole{"map1.txt",
                                  "the tile size changed differently on both sides: ours 8 x 8, theirs "
                                  "16 x 16, base 20 x 20 pixels"};
    EXPECT_EQ(listed_file_line(record),
              "map2.txt: written by git's merge: size 1234, digest 0123456789abcdef, device "
              "2049, inode 77, modified 1767355200123456789");
    const ConflictEntry cell{"map2.txt", 2, 1, 0, 3, -1, 4, 5};
    const ListedFile map1{"map1.txt", WrittenBy::editor, {1, 2, 3, 4}, 5};
    const ConflictList list{{cell}, {whole}, {map1, record}};
    const std::string text = conflict_list_text(list);
    // Lines are grouped by file, with a file's record ahead of its conflicts, although the list
    // holds cells, whole files and records apart.
    EXPECT_EQ(text, listed_file_line(map1) + "\n" + whole_file_line(whole) + "\n" + listed_file_line(record) + "\n" +
                        conflict_line(cell) + "\n");
    const ConflictList back = parse_conflict_list_text(text);
    EXPECT_EQ(back.cells, list.cells);
    EXPECT_EQ(back.whole_files, list.whole_files);
    EXPECT_EQ(back.files, list.files);
    // No new lines are given, so both map1.txt lines go and nothing takes their place; the note,
    // which is no known kind of line, stays.
    EXPECT_EQ(replace_file_lines(text + "note\n", "map1.txt", {}),
              listed_file_line(record) + "\n" + conflict_line(cell) + "\nnote\n");
    ListedFile none;
    for (const std::string& bad : {std::string("map1.txt: written by someone: size 1, digest 2, device 3, inode 4, "
                                               "modified 5"),
                                   listed_file_line(record) + " more", std::string("map1.txt: whole file: ")}) {
        const ConflictList parsed = parse_conflict_list_text(bad);
        EXPECT_TRUE(parsed.files.empty() && parsed.whole_files.empty()) << bad;
    }
}

// The digest of a file read in blocks is that of its bytes whole; a record
// holds while the file holds the same bytes, that of git's merge only while
// git's operation is under way.
TEST(ConflictList, ListedFileCurrentWhileItHoldsWhatWasWritten) {
    TempDir dir;
    const fs::path map1 = dir.path / "map1.txt";
    // The length, 2 MiB and 13 bytes, is odd, so reading in blocks of any even size ends with a
    // shorter one. The letters at steps of 4097 vary (a, p, e, since 4097 % 26 is 15), which helps
    // to show blocks taken in the wrong order.
    std::string bytes((std::size_t{1} << 20) * 2 + 13, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 4097) bytes[i] = static_cast<char>('a' + i % 26);
    std::ofstream(map1, std::ios::binary) << bytes;
    ListedFile record;
    ASSERT_TRUE(record_file(map1.string(), "map1.txt", WrittenBy::merge, record));
    EXPECT_EQ(record.digest, content_digest(bytes));
    EXPECT_NE(content_digest(bytes.substr(1)), record.digest);
    EXPECT_EQ(record.identity.size, static_cast<std::int64_t>(bytes.size()));
    const std::string d = dir.path.string();
    EXPECT_TRUE(listed_file_current(record, d, false));

    // The bytes and the identity are the same as in record, so the flag for git's operation alone
    // decides.
    ListedFile by_git = record;
    by_git.by = WrittenBy::git_merge;
    EXPECT_TRUE(listed_file_current(by_git, d, true));
    EXPECT_FALSE(listed_file_current(by_git, d, false)) << "git's operation is over";
    fs::create_directories(dir.path / ".git");
    EXPECT_FALSE(git_operation_under_way(d));
    std::ofstream(dir.path / ".git" / "MERGE_HEAD") << "0\n";
    EXPECT_TRUE(git_operation_under_way(d));
    EXPECT_TRUE(git_operation_under_way((dir.path / "sub").string())) << "from a folder inside the work tree";
    fs::remove_all(dir.path / ".git");

    // One byte changed, the size the same (and within the clock's step, maybe the same time): stale.
    bytes[5] = '!';
    // Byte 5 was x, as 5 is no multiple of 4097, so the content does change while the length does
    // not; comparing sizes would miss it.
    std::ofstream(map1, std::ios::binary) << bytes;
    EXPECT_FALSE(listed_file_current(record, d, false));
    fs::remove(map1);
    EXPECT_FALSE(listed_file_current(record, d, false)) << "no file";
}

}  // namespace
