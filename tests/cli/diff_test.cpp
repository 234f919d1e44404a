// tarvilo diff as people, scripts and git run it: the summary and its exit
// status, the refusals of sides that are not whole maps, the picture with the
// changed cells outlined, and the external diff driver inside a real git repository.
#include "cli_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace cli_test {
namespace {

// The third and fourth numbers are the columns and rows, 12 x 9 as the size messages print them,
// and the last is the page count. Pages and layers count from 1, rows and columns from 0.
const MapSize small{8, 8, 12, 9, 3};

// Layer 3 stays empty throughout, so a set made from this has no map3.txt; the cases that add that
// layer file depend on it.
std::int32_t base_cell(int layer, int page, int row, int col) {
    // Gives -1 (empty) to 2: page 2, row 2, column 3 is (2 + 6 + 3) % 4 - 1 = 2.
    if (layer == 1) return (page + row * 3 + col) % 4 - 1;
    if (layer == 2) return row == 0 && col == 1 ? 3 : -1;
    return -1;
}

// base_cell with layer 1 of page 2, rows 2-4, columns 3-8 painted 9, and layer 3 of page 3, row 5, column 5 painted 4.
std::int32_t painted_cell(int layer, int page, int row, int col) {
    // 9 lies outside the -1 to 2 that base_cell gives on layer 1, so each of the 3 x 6 cells
    // really changes and the summary must count 18.
    if (layer == 1 && page == 2 && row >= 2 && row <= 4 && col >= 3 && col <= 8) return 9;
    if (layer == 3 && page == 3 && row == 5 && col == 5) return 4;
    return base_cell(layer, page, row, col);
}

// The old side is fixed to base_cell at the small size; only the new side varies with the
// arguments.
void two_sets(const fs::path& dir, const MapSize& new_size = small, const CellFn& new_cells = painted_cell) {
    fs::create_directories(dir / "old");
    fs::create_directories(dir / "new");
    write_map_set(dir / "old", "???", small, base_cell);
    write_map_set(dir / "new", "???", new_size, new_cells);
}

// One command line, run in the directory that holds the sets, with the exact exit status and
// standard output it must give.
struct SummaryCase {
    const char* shows;
    std::string args;
    int status;
    std::string out;
};

// Status 0 goes with empty output and 1 with differences. The cases share one set of directories,
// which works because diff only reads them.
TEST(CliDiff, SummaryAndStatus) {
    TempDir dir;
    two_sets(dir.path());
    fs::create_directories(dir / "wide");
    // Two columns wider, one tile painted in them, and a fourth page that holds nothing.
    write_map_set(dir / "wide", "???", MapSize{8, 8, 14, 9, 4}, [](int layer, int page, int row, int col) {
        // Must come before the painted_cell fallback, which would fill the extra columns of layer
        // 1 with base tiles. Only column 13 of row 2 is painted, so exactly one cell lies outside
        // the common 12 x 9.
        if (col >= 12) return layer == 1 && page == 1 && row == 2 && col == 13 ? 6 : -1;
        return page == 4 ? -1 : painted_cell(layer, page, row, col);
    });
    const SummaryCase cases[] = {
        {"equal sets", "diff old old", 0, ""},
        {"changed cells as rectangles, largest first, per layer and page", "diff old new", 1,
         "layer 1, page 2, rows 2-4, columns 3-8: 18 cells\n"
         "layer 3, page 3, row 5, column 5: 1 cell\n"},
        {"each changed cell with --cells", "diff --cells old/map3.txt new/map3.txt", 1,
         "pages 1-3 added\n"
         "layer 3, page 3, row 5, column 5: empty -> 4\n"},
        {"lone files of one layer take their sizes from their lines", "diff old/map2.txt new/map2.txt", 0, ""},
        {"a side that is missing has every cell empty", "diff old/map2.txt gone/map2.txt", 1,
         "pages 1-3 removed\n"
         "layer 2, page 1, row 0, column 1: 1 cell\n"
         "layer 2, page 2, row 0, column 1: 1 cell\n"
         "layer 2, page 3, row 0, column 1: 1 cell\n"},
        {"a wider map: the tile painted in the new columns listed and counted, the new page named", "diff old wide", 1,
         "map size: 12 x 9 -> 14 x 9 cells (columns x rows); outside the common 12 x 9: 1 cell painted, 0 cells "
         "emptied\n"
         "page 4 added\n"
         "layer 1, page 1, row 2, column 13: 1 cell\n"
         "layer 1, page 2, rows 2-4, columns 3-8: 18 cells\n"
         "layer 3, page 3, row 5, column 5: 1 cell\n"},
        {"a narrower map, cell by cell: the tile of the removed columns emptied",
         "diff --cells wide/map1.txt new/map1.txt", 1,
         "map size: 14 x 9 -> 12 x 9 cells (columns x rows); outside the common 12 x 9: 0 cells painted, 1 cell "
         "emptied\n"
         "page 4 removed\n"
         "layer 1, page 1, row 2, column 13: 6 -> empty\n"},
    };
    for (const SummaryCase& c : cases) {
        Result r = run_tarvilo(dir.path(), c.args);
        // The case's standard error is shown on a mismatch, since a refused side reports its cause
        // there.
        EXPECT_EQ(r.status, c.status) << c.shows << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.shows;
    }
}

// A way to damage the new side after both sets are written, and a part of the message the refusal
// must then print. Cases whose fault is in the arguments alone leave the files as they are.
struct BadSide {
    const char* shows;
    // Receives the new set's directory, not the directory that holds both sets.
    std::function<void(const fs::path& new_dir)> spoil;
    std::string args;
    std::string message_has;
};

TEST(CliDiff, SidesThatAreNotWholeMapsAreRefused) {
    // The whole file is read before the stream opens, because opening it for output truncates it.
    // The drop must not exceed the file's size: the unsigned subtraction would wrap and substr
    // would then keep every byte.
    auto cut = [](const fs::path& file, std::size_t drop) {
        std::string bytes = file_text(file);
        std::ofstream(file, std::ios::binary) << bytes.substr(0, bytes.size() - drop);
    };
    const BadSide cases[] = {
        {"a layer file cut short", [&](const fs::path& d) { cut(d / "map2.txt", 300); }, "diff old new",
         "map2.txt is cut short"},
        {"map1.txt cut inside its last line", [&](const fs::path& d) { cut(d / "map1.txt", 1); }, "diff old new",
         "map1.txt is cut short"},
        {"a layer file of another size",
         [](const fs::path& d) {
             // A 9 x 12 map has the same 108 cells a page as the 12 x 9 one, so a cell count alone
             // cannot tell them apart; the shape has to be noticed.
             TempDir other;
             write_map_set(other.path(), "???", MapSize{8, 8, 9, 12, 3}, painted_cell);
             // Overwriting must be asked for, since map2.txt is already in the new set and
             // copy_file would otherwise throw.
             fs::copy_file(other / "map2.txt", d / "map2.txt", fs::copy_options::overwrite_existing);
         },
         "diff old new", "map2.txt is of another size"},
        {"not a map file", [](const fs::path& d) { std::ofstream(d / "map1.txt") << "\x89PNG\r\n\x1a\n"; },
         "diff old new", "not a map file"},
        {"a directory without map1.txt", [](const fs::path& d) { fs::remove(d / "map1.txt"); }, "diff old new",
         "holds no map1.txt"},
        {"lone files whose layer no name gives",
         [](const fs::path& d) {
             // Both copies are valid map files with the same content; only the layer digit is gone
             // from their names, so the refusal comes from the names and not from the cells.
             fs::copy(d / "map2.txt", d / "x.txt");
             fs::copy(d / "map2.txt", d / "y.txt");
         },
         "diff new/x.txt new/y.txt", "cannot tell which layer"},
        {"a map set against a lone file", [](const fs::path&) {}, "diff old new/map2.txt", "cannot be compared"},
        {"three sides", [](const fs::path&) {}, "diff old new new", "diff takes OLD and NEW"},
    };
    for (const BadSide& c : cases) {
        // Each case gets fresh directories, because the damage of one would otherwise carry over
        // to the next.
        TempDir dir;
        two_sets(dir.path());
        c.spoil(dir / "new");
        Result r = run_tarvilo(dir.path(), c.args);
        // Status 2 keeps a refusal apart from 0 for equal and 1 for different, so a script cannot
        // take a broken file for a changed map.
        EXPECT_EQ(r.status, 2) << c.shows << "\n" << r.out;
        EXPECT_NE(r.err.find(c.message_has), std::string::npos) << c.shows << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.shows << ": nothing is compared";
    }
}

// ---- the picture ----

constexpr std::uint32_t green = 0xff3cdc3c, red = 0xffe63c3c, yellow = 0xffffdc00;

// Page 2 of the new set against the old: painted, emptied, replaced, and a cell
// painted on one layer while emptied on another; page 3 changes too.
std::int32_t old_cell(int layer, int page, int row, int col) {
    // A checkerboard that both sets share on page 2, so unchanged cells there include drawn tiles
    // as well as empty ones.
    if (layer == 1) return (row + col) % 2 ? 0 : -1;
    // Puts tile 1 in columns 0, 3, 6 and 9 of row 3. The new set empties 0, replaces 3, moves 6 to
    // another layer and leaves 9 alone, so column 9 must get no outline.
    if (layer == 2 && page == 2 && row == 3) return col % 3 == 0 ? 1 : -1;  // tile 1, so map2.txt is written
    return -1;
}
std::int32_t new_cell(int layer, int page, int row, int col) {
    if (page == 2 && layer == 2 && row == 3 && col == 0) return -1;  // emptied
    if (page == 2 && layer == 2 && row == 3 && col == 3) return 7;   // replaced
    if (page == 2 && layer == 3 && row == 6 && col >= 4) return 0;   // painted
    if (page == 2 && layer == 3 && row == 3 && col == 6) return 1;   // painted here, emptied below:
    if (page == 2 && layer == 2 && row == 3 && col == 6) return -1;  // one tile became another
    if (page == 3 && layer == 1 && row == 0 && col == 0) return 5;   // not the first page that differs
    return old_cell(layer, page, row, col);
}
// The expected colour of a cell over all its layers, or 0 for no outline. Column 6 of row 3 is
// yellow although one layer alone would make it green and the other red.
std::uint32_t outline_wanted(int row, int col) {
    if (row == 3 && col == 0) return red;
    if (row == 3 && (col == 3 || col == 6)) return yellow;
    if (row == 6 && col >= 4) return green;
    return 0;
}

TEST(CliDiff, PictureOutlinesTheChangedCellsOfTheFirstPageThatDiffers) {
    TempDir dir;
    fs::create_directories(dir / "old");
    fs::create_directories(dir / "new");
    const MapSize size{10, 10, 12, 8, 3};
    write_map_set(dir / "old", "???", size, old_cell);
    write_map_set(dir / "new", "???", size, new_cell);
    // A plain rendering of page 2 of the new set is the reference for what the diff picture must
    // show within its outlines.
    ASSERT_EQ(run_tarvilo(dir / "new", "render --view --page 2 -o " + (dir / "view.png").string()).status, 0);
    const Picture view = read_png(dir / "view.png");

    // Cells are 10 pixels wide at full scale and 5 at half; the outline must keep its exact
    // colours at both, not blend them in shrinking.
    for (double scale : {1.0, 0.5}) {
        Result r = run_tarvilo(dir.path(), "diff --png out.png --scale " + std::to_string(scale) + " old new");
        ASSERT_EQ(r.status, 1) << r.err;
        const Picture p = read_png(dir / "out.png");
        const int cell = static_cast<int>(10 * scale);
        // One page of 12 x 8 cells and nothing around it: 120 x 80 pixels at full scale, 60 x 40
        // at half.
        ASSERT_EQ(p.width, 12 * cell);
        ASSERT_EQ(p.height, 8 * cell);
        for (int row = 0; row < size.map_rows; ++row)
            for (int col = 0; col < size.map_cols; ++col) {
                // The first and last pixel of the cell, both inclusive: column 3 at full scale
                // covers x 30 to 39.
                const int x0 = col * cell, y0 = row * cell, x1 = x0 + cell - 1, y1 = y0 + cell - 1;
                const std::uint32_t want = outline_wanted(row, col);
                // Samples the four corners and the middle of the top edge. The first element names
                // std::pair so that the braced ones after it can take its type.
                for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {(x0 + x1) / 2, y0}}) {
                    const std::uint32_t got = p.pixels[y * p.width + x];
                    if (want) {
                        EXPECT_EQ(got, want) << "scale " << scale << ", row " << row << ", column " << col;
                    } else {
                        // Rules out all three colours, so an outline that spills into a neighbour
                        // is caught, such as green from row 6, column 4 reaching column 3.
                        EXPECT_TRUE(got != green && got != red && got != yellow)
                            << "scale " << scale << ", row " << row << ", column " << col;
                    }
                }
                // Inside the outline the page is as render --view draws it.
                if (scale == 1.0) {
                    // The middle of a 10-pixel cell, clear of the edges. The comparison is limited
                    // to full scale because the reference picture was rendered only once, without
                    // a scale.
                    const int cx = x0 + 5, cy = y0 + 5;
                    EXPECT_EQ(p.pixels[cy * p.width + cx], view.pixels[cy * view.width + cx])
                        << "row " << row << ", column " << col;
                }
            }
    }
}

TEST(CliDiff, PictureOutlinesTheCellsPaintedInColumnsAndRowsTheNewMapAdded) {
    TempDir dir;
    fs::create_directories(dir / "old");
    fs::create_directories(dir / "new");
    // With every old cell empty, the two tiles of the new set are the only changes.
    write_map_set(dir / "old", "???", MapSize{10, 10, 10, 6, 1}, [](int, int, int, int) { return -1; });
    write_map_set(dir / "new", "???", MapSize{10, 10, 12, 8, 1}, [](int layer, int, int row, int col) {
        // Column 11 lies only in the added columns and row 7 only in the added rows, so each
        // direction of growth is tested by itself.
        return layer == 1 && ((row == 1 && col == 11) || (row == 7 && col == 3)) ? 0 : -1;
    });
    Result r = run_tarvilo(dir.path(), "diff --png out.png old new");
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "map size: 10 x 6 -> 12 x 8 cells (columns x rows); outside the common 10 x 6: 2 cells painted, 0 cells "
              "emptied\n"
              "layer 1, page 1, row 1, column 11: 1 cell\n"
              "layer 1, page 1, row 7, column 3: 1 cell\n");
    const Picture p = read_png(dir / "out.png");
    // The picture takes the size of the new map, 12 x 8 cells of 10 pixels; at the old 10 x 6
    // neither painted cell would be in it.
    ASSERT_EQ(p.width, 120);
    ASSERT_EQ(p.height, 80);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 12; ++col) {
            const bool painted = (row == 1 && col == 11) || (row == 7 && col == 3);
            // The top left pixel of the cell, which belongs to its outline: row 7, column 3 is
            // pixel 70 * 120 + 30 = 8430.
            const std::uint32_t got = p.pixels[(row * 10) * p.width + col * 10];
            if (painted) {
                EXPECT_EQ(got, green) << "row " << row << ", column " << col;
            } else {
                EXPECT_NE(got, green) << "row " << row << ", column " << col;
            }
        }
}

// ---- git ----

// A repository whose map files git diffs with tarvilo, as the README sets it up.
struct GitRepo {
    TempDir dir;
    // The user name and address are set in the repository itself, so commits work on a machine
    // without a git identity. The attribute file is not committed here; the first commit takes it
    // in along with the map files.
    GitRepo() {
        std::ofstream(dir / ".gitattributes") << "map[123].txt diff=tarvilo\n";
        Result r =
            git("init -q . && git config user.name test && git config user.email test@example.com && "
                "git config diff.tarvilo.command '" TARVILO_BINARY " diff'");
        EXPECT_EQ(r.status, 0) << r.err;
    }
    // Only the first command gets the "git " prefix; any command chained with && has to spell it
    // out.
    Result git(const std::string& args) { return run_shell(dir.path(), "git " + args); }
    void commit(const std::string& message) {
        // The message goes between single quotes in the shell line, so it must not contain one. A
        // failed assertion leaves only this method, and the calling test goes on.
        Result r = git("add -A . && git commit -q -m '" + message + "'");
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST(CliDiffGit, PaintedCellsShowAsRectanglesInDiffShowAndLog) {
    // A missing git fails the test instead of skipping it.
    ASSERT_TRUE(have_program("git")) << "git is not installed (scripts/common.sh installs it)";
    GitRepo repo;
    write_map_set(repo.dir.path(), "???", small, base_cell);
    repo.commit("first");
    write_map_set(repo.dir.path(), "???", small, painted_cell);

    // Staging comes first because map3.txt is new and a plain git diff leaves untracked files out;
    // --cached then compares the index with the first commit.
    Result worktree = repo.git("add -A . && git diff --cached");
    // Git gives up with an error when an external diff command exits with a non-zero status, so as
    // a driver tarvilo must end with 0 even where it finds changes, unlike the status 1 of a
    // direct run.
    ASSERT_EQ(worktree.status, 0) << worktree.err;
    EXPECT_EQ(worktree.out,
              "tarvilo diff map1.txt\n"
              "layer 1, page 2, rows 2-4, columns 3-8: 18 cells\n"
              "tarvilo diff map3.txt\n"
              "pages 1-3 added\n"
              "layer 3, page 3, row 5, column 5: 1 cell\n");
    repo.commit("second");

    // git show and git log use an external driver only with --ext-diff, whereas git diff does so
    // by itself. The output also carries the commit header, so it is searched and not compared
    // whole.
    Result show = repo.git("show --ext-diff");
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("tarvilo diff map1.txt\nlayer 1, page 2, rows 2-4, columns 3-8: 18 cells\n"),
              std::string::npos)
        << show.out;
    Result log = repo.git("log -p --ext-diff");
    ASSERT_EQ(log.status, 0) << log.err;
    EXPECT_NE(log.out.find("layer 1, page 2, rows 2-4, columns 3-8: 18 cells"), std::string::npos) << log.out;
    EXPECT_NE(log.out.find("tarvilo diff map2.txt\npages 1-3 added\n"), std::string::npos)
        << "the first commit adds map2.txt:\n"
        << log.out;
}

// A branch widens the map and paints the new column: git's diff names each new cell.
TEST(CliDiffGit, AWidenedMapNamesTheCellsOfTheNewColumns) {
    ASSERT_TRUE(have_program("git")) << "git is not installed (scripts/common.sh installs it)";
    GitRepo repo;
    // Tiles 0 to 4 on layer 1 alone, so map1.txt is the only map file and no cell of the old map
    // is empty.
    const auto cells = [](int layer, int, int row, int col) { return layer == 1 ? (row + col) % 5 : -1; };
    write_map_set(repo.dir.path(), "???", MapSize{8, 8, 40, 40, 1}, cells);
    repo.commit("first");
    write_map_set(repo.dir.path(), "???", MapSize{8, 8, 44, 40, 1}, [&](int layer, int page, int row, int col) {
        // Columns 40 to 42 stay empty and go unlisted; column 43 is painted in all 40 rows, which
        // makes one rectangle of 40 cells.
        if (col >= 40) return layer == 1 && col == 43 ? 7 : -1;
        return cells(layer, page, row, col);
    });
    // Nothing is staged here: map1.txt is already tracked, so a plain git diff sees its change.
    Result diff = repo.git("diff");
    ASSERT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(diff.out,
              "tarvilo diff map1.txt\n"
              "map size: 40 x 40 -> 44 x 40 cells (columns x rows); outside the common 40 x 40: 40 cells painted, 0 "
              "cells emptied\n"
              "layer 1, page 1, rows 0-39, column 43: 40 cells\n");
}

// Layer files come and go with the layers that hold tiles; git hands /dev/null for the missing side.
TEST(CliDiffGit, AddedAndDeletedLayerFilesPrintWithoutError) {
    ASSERT_TRUE(have_program("git")) << "git is not installed (scripts/common.sh installs it)";
    GitRepo repo;
    write_map_set(repo.dir.path(), "???", small, base_cell);  // map1.txt and map2.txt
    repo.commit("first");
    write_map_set(repo.dir.path(), "???", small, [](int layer, int page, int row, int col) {
        if (layer == 2) return -1;                                           // map2.txt goes
        if (layer == 3) return page == 1 && row == 8 && col >= 10 ? 2 : -1;  // map3.txt comes
        return base_cell(layer, page, row, col);
    });
    // Writing over the old set has to remove the file of a layer that no longer holds tiles; if it
    // stayed, the second commit would have no deletion to show.
    ASSERT_FALSE(fs::exists(repo.dir / "map2.txt"));
    repo.commit("second");
    // Without --no-renames git could pair the deleted map2.txt with the added map3.txt and call
    // the driver once for both. The empty format drops the commit header, so the output can be
    // compared whole.
    Result show = repo.git("show --ext-diff --no-renames --format=");
    ASSERT_EQ(show.status, 0) << show.err;
    // The side given as /dev/null must not cause even a warning.
    EXPECT_EQ(show.err, "");
    EXPECT_EQ(show.out,
              "tarvilo diff map2.txt\n"
              "pages 1-3 removed\n"
              "layer 2, page 1, row 0, column 1: 1 cell\n"
              "layer 2, page 2, row 0, column 1: 1 cell\n"
              "layer 2, page 3, row 0, column 1: 1 cell\n"
              "tarvilo diff map3.txt\n"
              "pages 1-3 added\n"
              "layer 3, page 1, row 8, columns 10-11: 2 cells\n");

    // Git takes the two files for a rename (nine arguments): one layer emptied, the other painted.
    Result renamed = repo.git("show --ext-diff -M10% --format=");
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    // Each file is compared under the layer its own name gives, so the tiles of layer 2 count as
    // emptied and those of layer 3 as painted. No page is reported added or removed, as both files
    // hold pages 1 to 3.
    EXPECT_EQ(renamed.out,
              "tarvilo diff map2.txt -> map3.txt\n"
              "layer 2, page 1, row 0, column 1: 1 cell\n"
              "layer 2, page 2, row 0, column 1: 1 cell\n"
              "layer 2, page 3, row 0, column 1: 1 cell\n"
              "layer 3, page 1, row 8, columns 10-11: 2 cells\n");
}

}  // namespace
}  // namespace cli_test
