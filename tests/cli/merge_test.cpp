// tarvilo merge as git runs it: a real repository set up with tarvilo init
// --git, two branches painting one map, merged with the driver and without it;
// cells changed differently on both sides, pages and layer files added on
// both, and sides that are not whole map files.
#include "cli_support.h"

#include "model/conflict_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace cli_test {
namespace {

// The base map is 12 columns by 6 rows on 2 pages. Paints must stay inside it, so rows run 0 to 5
// and columns 0 to 11. The size tests change copies of it, field by field.
const MapSize small{8, 8, 12, 6, 2};

// Layer 1 holds tile 1 on the diagonal of every page and is empty (-1) elsewhere; the other layers
// are wholly empty. Painting (row 4, column 3) therefore changes an empty cell, while (2, 2)
// already holds tile 1.
std::int32_t base_cell(int layer, int, int row, int col) { return layer == 1 && row == col ? 1 : -1; }

// One cell to change: layer and page count from 1, row and col from 0, as in MergeRepo::cell.
struct Paint {
    int layer, page, row, col, value;
};
// base_cell with the painted cells, on a map of `pages` pages.
CellFn painted(std::vector<Paint> paints) {
    // The paints are captured by value because the returned function outlives this call. Should
    // two paints name the same cell, the first one wins.
    return [paints](int layer, int page, int row, int col) {
        for (const Paint& p : paints)
            if (p.layer == layer && p.page == page && p.row == row && p.col == col) return p.value;
        return base_cell(layer, page, row, col);
    };
}

// A repository prepared by tarvilo init --git, whose printed git config lines are run as they are.
struct MergeRepo {
    TempDir dir;
    // With driver false, init --git still runs but the config lines it prints are not carried out,
    // so git merges the map as plain text.
    explicit MergeRepo(bool driver = true) {
        // Ignored, files of these names are neither committed by add -A nor shown by the status
        // --porcelain that must come out empty after a clean merge.
        std::ofstream(dir / ".gitignore") << ".stdout\n.stderr\n";
        // The branch is named because branch() starts from main by that name, and the identity is
        // set in the repository so that commits work on a machine without a global one.
        Result r = git("init -q -b main . && git config user.name test && git config user.email test@example.com");
        EXPECT_EQ(r.status, 0) << r.err;
        Result init = run_tarvilo(dir.path(), "init --git .");
        EXPECT_EQ(init.status, 0) << init.err;
        std::istringstream lines(init.out);
        for (std::string line; std::getline(lines, line);)
            if (driver && line.starts_with("  git config ")) {
                // The line is run whole, indentation included, just as a user would paste it. If
                // no printed line had the expected prefix, nothing would fail here and the merge
                // would run without the driver.
                EXPECT_EQ(run_shell(dir.path(), line).status, 0) << line;
            }
        write_map_set(dir.path(), "???", small, base_cell);
        commit("base");
    }
    Result git(const std::string& args) { return run_shell(dir.path(), "git " + args); }
    // A commit with nothing changed fails, so a branch has to differ from main in its cells or its
    // size. The message stands in single quotes and must not hold one. The ASSERT leaves only this
    // function; the caller goes on.
    void commit(const std::string& message) {
        Result r = git("add -A . && git commit -q -m '" + message + "'");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Branch `name` from main with the map saved as `cells` in `size`.
    void branch(const std::string& name, const CellFn& cells, const MapSize& size = small) {
        // Starting from main, not from the branch checked out last, makes the base commit the
        // merge base of both sides.
        ASSERT_EQ(git("checkout -q -b " + name + " main").status, 0);
        write_map_set(dir.path(), "???", size, cells);
        commit(name);
    }
    // The order matters: ours is made last and so is still checked out when git merges, which
    // makes it git's "ours". The status is nonzero when the merge stops on a conflict.
    Result merge_ours_theirs(const CellFn& ours, const CellFn& theirs, const MapSize& ours_size = small,
                             const MapSize& theirs_size = small) {
        branch("theirs", theirs, theirs_size);
        branch("ours", ours, ours_size);
        return git("merge -q --no-edit theirs");
    }
    // Reads the map files from the working tree anew at each call, so it shows what the last git
    // command left there.
    std::int32_t cell(int layer, int page, int row, int col) {
        MapSize size;
        std::string tileset;
        const Cells cells = read_cells(dir.path(), size, tileset);
        return cells[layer - 1][page - 1][row][col];
    }
};

TEST(CliMergeGit, CellsOfOneRowPaintedOnTwoBranchesMergeWithTheDriverOnly) {
    ASSERT_TRUE(have_program("git")) << "git is not installed (scripts/common.sh installs it)";
    {
        MergeRepo repo(false);
        // Columns 1 and 9 of the same row: no cell is changed twice, but the row is changed on
        // both sides.
        Result r = repo.merge_ours_theirs(painted({{1, 1, 2, 1, 7}}), painted({{1, 1, 2, 9, 8}}));
        EXPECT_NE(r.status, 0) << "git's own merge conflicts on the shared row";
    }
    MergeRepo repo;
    Result r = repo.merge_ours_theirs(painted({{1, 1, 2, 1, 7}}), painted({{1, 1, 2, 9, 8}}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(repo.cell(1, 1, 2, 1), 7);
    EXPECT_EQ(repo.cell(1, 1, 2, 9), 8);
    EXPECT_EQ(repo.cell(1, 1, 2, 2), 1) << "the base tile between them stays";
    EXPECT_EQ(repo.git("status --porcelain").out, "");
    EXPECT_FALSE(fs::exists(repo.dir / ".tarvilo-conflicts"));
    EXPECT_NE(file_text(repo.dir / "map1.txt").find("\r\n"), std::string::npos) << "CR LF kept";
}

TEST(CliMergeGit, ACellPaintedDifferentlyStopsTheMergeWithItListedAndOursKept) {
    ASSERT_TRUE(have_program("git")) << "git is not installed (scripts/common.sh installs it)";
    MergeRepo repo;
    // Only page 2, row 4, column 3 is painted by both (5 against 9). The 6 on page 1 is ours alone
    // and must come through without being listed.
    Result r = repo.merge_ours_theirs(painted({{1, 2, 4, 3, 5}, {1, 1, 0, 11, 6}}), painted({{1, 2, 4, 3, 9}}));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("map1.txt: layer 1, page 2, row 4, column 3: base empty, ours 5, theirs 9"), std::string::npos)
        << r.err;
    // The list: what git's merge wrote (its size and digest), then the cell.
    const std::string list = file_text(repo.dir / ".tarvilo-conflicts");
    const ConflictList parsed = parse_conflict_list_text(list);
    ASSERT_EQ(parsed.files.size(), 1u) << list;
    EXPECT_EQ(parsed.files[0].file, "map1.txt");
    EXPECT_EQ(parsed.files[0].by, WrittenBy::git_merge);
    EXPECT_EQ(parsed.files[0].identity.size, static_cast<std::int64_t>(fs::file_size(repo.dir / "map1.txt")));
    EXPECT_EQ(parsed.files[0].digest, content_digest(file_text(repo.dir / "map1.txt")));
    // Everything after the first line, which describes the file, must be this one cell.
    EXPECT_EQ(list.substr(list.find('\n') + 1),
              "map1.txt: layer 1, page 2, row 4, column 3: base empty, ours 5, theirs 9\n");
    EXPECT_EQ(repo.cell(1, 2, 4, 3), 5);
    EXPECT_EQ(repo.cell(1, 1, 0, 11), 6);
    // The file must stay unmerged in git's index, so that git does not take the conflict for
    // settled.
    EXPECT_EQ(repo.git("diff --name-only --diff-filter=U").out, "map1.txt\n");
    const std::string dir = repo.dir.path().string();
    ASSERT_TRUE(git_operation_under_way(dir));
    EXPECT_TRUE(listed_file_current(parsed.files[0], dir, true)) << "the file is the merge's result";
}

// The list belongs to one merge result: once the merge is aborted, or the file
// changed by other means, the list no longer describes the file.
TEST(CliMergeGit, AnAbortedMergeLeavesAListThatNoLongerDescribesTheFile) {
    ASSERT_TRUE(have_program("git")) << "git is not installed (scripts/common.sh installs it)";
    const struct {
        const char* shows;
        std::string after_merge;
    } cases[] = {
        {"merge --abort (the file as ours was, byte for byte)", "merge --abort"},
        {"the file checked out as theirs", "checkout --theirs -- map1.txt"},
        {"reset --hard", "reset -q --hard"},
    };
    for (const auto& c : cases) {
        // Each command ends or alters the merge, so each case needs a repository of its own.
        MergeRepo repo;
        // Theirs changes only the cell in conflict: the merge's result is ours byte for byte.
        Result r = repo.merge_ours_theirs(painted({{1, 1, 4, 3, 5}}), painted({{1, 1, 4, 3, 9}}));
        ASSERT_NE(r.status, 0) << c.shows;
        const std::string dir = repo.dir.path().string();
        const ConflictList list = parse_conflict_list_text(file_text(repo.dir / ".tarvilo-conflicts"));
        ASSERT_EQ(list.files.size(), 1u) << c.shows;
        // The list must fit before the command runs; otherwise the false expected afterwards would
        // prove nothing.
        ASSERT_TRUE(listed_file_current(list.files[0], dir, git_operation_under_way(dir))) << c.shows;
        ASSERT_EQ(repo.git(c.after_merge).status, 0) << c.shows;
        // After merge --abort the bytes equal the merge's result, so the digest alone cannot tell;
        // what has changed is that no merge is under way. After checkout --theirs the merge is
        // still under way, but the cell holds 9 instead of 5. The entry parsed earlier is used,
        // whatever became of the list on disk.
        EXPECT_FALSE(listed_file_current(list.files[0], dir, git_operation_under_way(dir))) << c.shows;
    }
}

// A map size changed differently on both sides: the whole file conflicts, the
// list says why with both sides' values, and stderr says what to do.
TEST(CliMergeGit, AWholeFileConflictIsListedWithBothSidesAndWhatToDo) {
    ASSERT_TRUE(have_program("git")) << "git is not installed (scripts/common.sh installs it)";
    MergeRepo repo;
    MapSize wider = small, taller = small;
    wider.map_cols = 14;
    taller.map_rows = 7;
    // The cells follow the same rule on both sides, so the sizes are the only disagreement: ours
    // 14 x 6, theirs 12 x 7.
    Result r = repo.merge_ours_theirs(base_cell, base_cell, wider, taller);
    EXPECT_NE(r.status, 0);
    const std::string cause =
        "the map size changed differently on both sides: ours 14 x 6, theirs 12 x 7, base 12 x 6 cells (columns "
        "x rows)";
    EXPECT_NE(r.err.find("map1.txt conflicts as a whole: " + cause +
                         ". The merge kept ours as it is. To keep ours: Save. To take theirs: git checkout --theirs -- "
                         "map1.txt, then Load."),
              std::string::npos)
        << r.err;
    const ConflictList list = parse_conflict_list_text(file_text(repo.dir / ".tarvilo-conflicts"));
    EXPECT_EQ(list.whole_files, (std::vector<WholeFileConflict>{{"map1.txt", cause}}));
    EXPECT_TRUE(list.cells.empty());
    ASSERT_EQ(list.files.size(), 1u);
    EXPECT_EQ(list.files[0].digest, content_digest(file_text(repo.dir / "map1.txt"))) << "ours, as it is";
    MapSize size;
    std::string tileset;
    read_cells(repo.dir.path(), size, tileset);
    EXPECT_EQ(size.map_cols, 14) << "ours kept";
}

TEST(CliMergeGit, PagesAndLayerFilesAddedOnBothSides) {
    ASSERT_TRUE(have_program("git")) << "git is not installed (scripts/common.sh installs it)";
    MapSize three = small;
    // Both sides go from 2 pages to 3, an equal change and thus no size conflict; page 3 has no
    // counterpart in the base.
    three.pages = 3;
    MergeRepo repo;
    // Layer 2 is empty in the base and has no file, so each branch adds map2.txt itself and the
    // merge has no base version of it.
    ASSERT_FALSE(fs::exists(repo.dir / "map2.txt"));
    Result r = repo.merge_ours_theirs(painted({{1, 3, 0, 2, 4}, {2, 1, 1, 1, 3}}),
                                      painted({{1, 3, 5, 11, 6}, {2, 2, 5, 0, 2}}), three, three);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(repo.cell(1, 3, 0, 2), 4);
    // Neither side painted this cell: it is the diagonal tile that both wrote on the new page.
    EXPECT_EQ(repo.cell(1, 3, 4, 4), 1);
    EXPECT_EQ(repo.cell(1, 3, 5, 11), 6);
    EXPECT_EQ(repo.cell(2, 1, 1, 1), 3);
    EXPECT_EQ(repo.cell(2, 2, 5, 0), 2);
    EXPECT_EQ(repo.cell(2, 3, 5, 0), -1);
}

// Runs the merge command directly, without git: base, ours and theirs, then the file name that
// tells the layer.
TEST(CliMerge, SidesThatAreNotWholeMapFilesLeaveOursUntouched) {
    TempDir dir;
    for (const char* side : {"base", "ours", "theirs"}) {
        fs::create_directories(dir / side);
        write_map_set(dir / side, "???", small, painted({{1, 1, 0, 5, std::string(side) == "ours" ? 3 : 1}}));
    }
    // Read before the next line opens the same file for writing, which empties it.
    std::string cut = file_text(dir / "theirs/map1.txt");
    std::ofstream(dir / "theirs/map1.txt", std::ios::binary) << cut.substr(0, cut.size() - 40);
    fs::create_directories(dir / "png");
    std::ofstream(dir / "png/map1.txt", std::ios::binary) << "\x89PNG\r\n\x1a\n";
    const std::string ours = file_text(dir / "ours/map1.txt");
    const struct {
        const char* shows;
        std::string args, message_has;
    } cases[] = {
        {"a side cut short", "merge base/map1.txt ours/map1.txt theirs/map1.txt map1.txt", "is cut short"},
        {"a side that is not a map file", "merge png/map1.txt ours/map1.txt base/map1.txt map1.txt", "not a map file"},
        {"a file whose layer no name gives", "merge base/map1.txt ours/map1.txt base/map1.txt notes.txt",
         "cannot tell which layer"},
    };
    for (const auto& c : cases) {
        Result r = run_tarvilo(dir.path(), c.args);
        EXPECT_EQ(r.status, 2) << c.shows;
        EXPECT_NE(r.err.find(c.message_has), std::string::npos) << c.shows << ": " << r.err;
        // The cases share one ours file, so it is compared after each run with the bytes read
        // before the first.
        EXPECT_EQ(file_text(dir / "ours/map1.txt"), ours) << c.shows;
    }
}

}  // namespace
}  // namespace cli_test
