// Saving the map set as one unit on disk: what stays in the directory after a
// save, names that are not regular files, links written through, permission
// bits and owners kept, and the recovery of a save that was cut short.
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace save_test;

namespace {

const std::string old1 = "old.png\r\n32 32 2 1 1\r\n1\r\n  5   6 \r\n";
const std::string old2 = "1\r\n  7  -1 \r\n";
const std::string old3 = "1\r\n -1   8 \r\n";

const MapSize new_size{60, 60, 3, 2, 1};

// The new map: tiles in layers 1 and 2, none in layer 3 unless asked.
void make_new_map(Grids& grids, bool layer3) {
    grids.set(1, 1, 0, 1, 12);
    grids.set(1, 1, 1, 0, 105);
    grids.set(2, 1, 0, 1, 3);
    if (layer3) grids.set(3, 1, 1, 2, 4);
}

unsigned default_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

Entry file_entry(const std::string& content, unsigned mode = 0644) {
    return {'f', mode, static_cast<unsigned>(::getuid()), static_cast<unsigned>(::getgid()), content};
}
Entry link_entry(const std::string& to) {
    return {'l', 0, static_cast<unsigned>(::getuid()), static_cast<unsigned>(::getgid()), to};
}

class SaveOnDisk : public testing::Test {
protected:
    void write_old_set() const {
        dir.write("map1.txt", old1);
        dir.write("map2.txt", old2);
        dir.write("map3.txt", old3);
    }
    bool save(bool layer3 = false) {
        make_new_map(grids, layer3);
        return save_map_set("tiles.png", new_size, grids.saved, true, dir.str());
    }
    MapSetBytes expected(bool layer3 = false) {
        make_new_map(grids, layer3);
        return map_set_bytes("tiles.png", new_size, grids.saved);
    }
    void SetUp() override { grids.empty(); }
    ScratchDir dir;
    Grids& grids = Grids::shared();
};

}  // namespace

TEST_F(SaveOnDisk, TheNewSetReplacesTheOldAndNothingElseStays) {
    write_old_set();
    const MapSetBytes bytes = expected();
    ASSERT_TRUE(save());
    Tree want = {{"map1.txt", file_entry(bytes.files[0])}, {"map2.txt", file_entry(bytes.files[1])}};
    EXPECT_EQ(tree_difference(snapshot(dir.path()), want), "") << "map3.txt goes: its layer has no tile";
    EXPECT_FALSE(interrupted_save_pending(dir.str().c_str()));
    EXPECT_EQ(recover_interrupted_save(dir.str().c_str()), SaveRecovery::nothing);
}

// Each name that exists must be a regular file or a link to one; otherwise
// the save writes nothing, renames nothing and says it failed.
TEST_F(SaveOnDisk, NamesThatAreNotRegularFilesStopTheSaveBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::function<void(const ScratchDir&)> make;
    };
    const std::vector<Case> table = {
        {"map1.txt a directory",
         [](const ScratchDir& d) {
             fs::remove(d / "map1.txt");
             fs::create_directory(d / "map1.txt");
             d.write("map1.txt/mine.txt", "the user's own file");
         }},
        {"map1.txt a FIFO",
         [](const ScratchDir& d) {
             fs::remove(d / "map1.txt");
             ASSERT_EQ(::mkfifo((d / "map1.txt").c_str(), 0644), 0);
         }},
        {"map2.txt a link to a directory",
         [](const ScratchDir& d) {
             fs::remove(d / "map2.txt");
             fs::create_directory(d / "levels");
             fs::create_symlink("levels", d / "map2.txt");
         }},
        {"map3.txt a link to a device",
         [](const ScratchDir& d) {
             fs::remove(d / "map3.txt");
             fs::create_symlink("/dev/null", d / "map3.txt");
         }},
        {"map1.txt a link loop",
         [](const ScratchDir& d) {
             fs::remove(d / "map1.txt");
             fs::create_symlink("loop", d / "map1.txt");
             fs::create_symlink("map1.txt", d / "loop");
         }},
        {"map2.txt a link to map1.txt",
         [](const ScratchDir& d) {
             fs::remove(d / "map2.txt");
             fs::create_symlink("map1.txt", d / "map2.txt");
         }},
        {"map1.txt a link into a folder that does not exist",
         [](const ScratchDir& d) {
             fs::remove(d / "map1.txt");
             fs::create_symlink("gone/map1.txt", d / "map1.txt");
         }},
    };
    for (const Case& c : table) {
        dir.clear();
        write_old_set();
        c.make(dir);
        const Tree before = snapshot(dir.path());
        EXPECT_FALSE(save(true)) << c.what;
        EXPECT_EQ(tree_difference(snapshot(dir.path()), before), "") << c.what;
    }
}

// A link stays a link and its target gets the new content, through a
// temporary beside the target: relative, absolute and chained links.
TEST_F(SaveOnDisk, LinksAreWrittenThroughAndStayLinks) {
    ScratchDir game;  // the folder a game reads its levels from
    fs::create_directories(dir / "sub" / "deep");
    dir.write("sub/level1.txt", old1, fs::perms(0600));
    game.write("level2.txt", old2, fs::perms(0640));
    dir.write("sub/deep/level3.txt", old3);
    fs::create_symlink("sub/level1.txt", dir / "map1.txt");
    fs::create_symlink((game / "level2.txt").string(), dir / "map2.txt");
    fs::create_symlink("chain", dir / "map3.txt");
    fs::create_symlink("sub/deep/level3.txt", dir / "chain");

    MapSetBytes bytes = expected(true);
    ASSERT_TRUE(save(true));
    const Entry subdir = snapshot(dir.path())["sub"];
    Tree links = {{"map1.txt", link_entry("sub/level1.txt")},
                  {"map2.txt", link_entry((game / "level2.txt").string())},
                  {"map3.txt", link_entry("chain")},
                  {"chain", link_entry("sub/deep/level3.txt")},
                  {"sub", subdir},
                  {"sub/deep", subdir}};
    Tree want = links;
    want["sub/level1.txt"] = file_entry(bytes.files[0], 0600);
    want["sub/deep/level3.txt"] = file_entry(bytes.files[2]);
    EXPECT_EQ(tree_difference(snapshot(dir.path()), want), "");
    EXPECT_EQ(tree_difference(snapshot(game.path()), {{"level2.txt", file_entry(bytes.files[1], 0640)}}), "");

    // Layers 2 and 3 emptied: their targets go, and the links stay, leading nowhere.
    fill_cells(*grids.layers[1], 0, 2 * page_cells, -1);
    fill_cells(*grids.layers[2], 0, 2 * page_cells, -1);
    bytes = map_set_bytes("tiles.png", new_size, grids.saved);
    ASSERT_TRUE(save_map_set("tiles.png", new_size, grids.saved, true, dir.str()));
    want = links;
    want["sub/level1.txt"] = file_entry(bytes.files[0], 0600);
    EXPECT_EQ(tree_difference(snapshot(dir.path()), want), "");
    EXPECT_EQ(tree_difference(snapshot(game.path()), {}), "");

    // A link whose target is not there is written through and makes it.
    bytes = expected(true);
    ASSERT_TRUE(save(true));
    want["sub/deep/level3.txt"] = file_entry(bytes.files[2], default_mode());
    EXPECT_EQ(tree_difference(snapshot(dir.path()), want), "");
    EXPECT_EQ(game.read("level2.txt"), bytes.files[1]);
}

// A replaced file keeps its permission bits and, where the process may set
// them, its owner and group; a file made new gets the usual mode.
TEST_F(SaveOnDisk, PermissionBitsAndOwnersAreKept) {
    dir.write("map1.txt", old1, fs::perms(0600));
    dir.write("map2.txt", old2, fs::perms(0751));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "map2.txt").c_str(), 1234, 2345), 0);
    }
    const MapSetBytes bytes = expected(true);
    ASSERT_TRUE(save(true));
    Tree want = {{"map1.txt", file_entry(bytes.files[0], 0600)},
                 {"map2.txt", file_entry(bytes.files[1], 0751)},
                 {"map3.txt", file_entry(bytes.files[2], default_mode())}};
    if (root) want["map2.txt"].uid = 1234, want["map2.txt"].gid = 2345;
    EXPECT_EQ(tree_difference(snapshot(dir.path()), want), "");
}

// Without a journal the old set was never touched: what a save left is removed.
TEST_F(SaveOnDisk, RecoveryWithoutAJournalRemovesWhatASaveLeft) {
    write_old_set();
    fs::create_directory(dir / "sub");
    dir.write("sub/level.txt", old2);
    fs::remove(dir / "map2.txt");
    fs::create_symlink("sub/level.txt", dir / "map2.txt");
    const Tree before = snapshot(dir.path());
    const std::vector<std::pair<std::string, std::string>> left = {
        {"map1.txt.saving", "half a new fi"},
        {"map3.txt.before-save", old3},
        {"sub/level.txt.saving", "new"},
        {".tarvilo-save", "tarvilo save journal 1\nR"},  // cut short while written: no rename was made
    };
    for (const auto& [name, content] : left) dir.write(name, content);
    EXPECT_FALSE(interrupted_save_pending(dir.str().c_str()));
    EXPECT_EQ(recover_interrupted_save(dir.str().c_str()), SaveRecovery::cleaned);
    EXPECT_EQ(tree_difference(snapshot(dir.path()), before), "");
    EXPECT_EQ(recover_interrupted_save(dir.str().c_str()), SaveRecovery::nothing);
}

// A journal written by hand as a save writes it: map1.txt to be replaced by its
// temporary, map2.txt to go. Recovery completes the new set; a journal that
// names anything but the set's own files is refused and nothing is touched.
TEST_F(SaveOnDisk, RecoveryFinishesAJournalAndRefusesOneThatDoesNotFitTheSet) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string journal;
        bool pending;  // a journal that is there and not cut short: the set is not read until it is settled
        bool fits;
    };
    const std::string head = "tarvilo save journal 1\n", tail = "end\n";
    ScratchDir outside;
    const std::string victim = (outside / "victim.txt").string();
    const std::vector<Case> table = {
        {"the set's own files", head + "R\0map1.txt\0\0D\0map2.txt\0\0"s + tail, true, true},
        {"a file outside the set", head + "D\0"s + victim + "\0\0"s + tail, true, false},
        {"a link target that is not where map2.txt leads", head + "D\0map2.txt\0"s + victim + "\0"s + tail, true,
         false},
        {"an unknown action", head + "Q\0map1.txt\0\0"s + tail, true, false},
        {"renames mixed with old files still to remove", head + "R\0map1.txt\0\0X\0map2.txt\0\0"s + tail, true, false},
    };
    for (const Case& c : table) {
        dir.clear();
        write_old_set();
        dir.write("map1.txt.saving", "new map1");
        dir.write(".tarvilo-save", c.journal);
        outside.write("victim.txt", "keep me");
        const Tree before = snapshot(dir.path());
        EXPECT_EQ(interrupted_save_pending(dir.str().c_str()), c.pending) << c.what;
        if (c.fits) {
            EXPECT_EQ(recover_interrupted_save(dir.str().c_str()), SaveRecovery::finished);
            const Tree want = {{"map1.txt", file_entry("new map1")}, {"map3.txt", file_entry(old3)}};
            EXPECT_EQ(tree_difference(snapshot(dir.path()), want), "");
            continue;
        }
        EXPECT_EQ(recover_interrupted_save(dir.str().c_str()), SaveRecovery::failed) << c.what;
        EXPECT_FALSE(save(true)) << c.what << ": a save does not go over a journal it cannot finish";
        EXPECT_EQ(tree_difference(snapshot(dir.path()), before), "") << c.what;
        EXPECT_EQ(outside.read("victim.txt"), "keep me");
    }
}

// A save that finds the journal of an interrupted one completes it first, then saves.
TEST_F(SaveOnDisk, ASaveFinishesAnInterruptedOneFirst) {
    using namespace std::string_literals;
    write_old_set();
    dir.write("map3.txt.saving", "new map3");
    dir.write(".tarvilo-save", "tarvilo save journal 1\nR\0map3.txt\0\0end\n"s);
    const MapSetBytes bytes = expected();
    ASSERT_TRUE(save());
    const Tree want = {{"map1.txt", file_entry(bytes.files[0])}, {"map2.txt", file_entry(bytes.files[1])}};
    EXPECT_EQ(tree_difference(snapshot(dir.path()), want), "");
}

// A save that leaves the old set's files to be removed later: between the
// commit and the removal the new set stands, the journal lists what is still
// to remove and is no interrupted save; whatever comes next (the removal
// itself, a recovery after a kill, or the next save) leaves the new set alone.
TEST_F(SaveOnDisk, TheOldFilesGoAfterTheCommitWithTheJournalTellingWhatIsLeft) {
    using namespace std::string_literals;
    const MapSetBytes bytes = expected();
    const Tree new_set = {{"map1.txt", file_entry(bytes.files[0])}, {"map2.txt", file_entry(bytes.files[1])}};
    const Tree waiting = {{"map1.txt", file_entry(bytes.files[0])},
                          {"map2.txt", file_entry(bytes.files[1])},
                          {"map1.txt.before-save", file_entry(old1)},
                          {"map2.txt.before-save", file_entry(old2)},
                          {"map3.txt.before-save", file_entry(old3)}};
    const std::string head = "tarvilo save journal 1\n";
    const std::string removals = head + "X\0map1.txt\0\0X\0map2.txt\0\0X\0map3.txt\0\0end\n"s;
    enum class Then { removal, recovery, next_save };
    for (Then then : {Then::removal, Then::recovery, Then::next_save}) {
        dir.clear();
        write_old_set();
        make_new_map(grids, false);
        const std::vector<std::string> names = {"map1.txt", "map2.txt", "map3.txt"};
        SetReplace set;
        ASSERT_TRUE(prepare_set_replace(set, dir.str(), names, true));
        OutFile out;
        for (int layer = 0; layer < 2; ++layer) {
            ASSERT_TRUE(create_member_temporary(set.members[layer], out));
            put_bytes(out, bytes.files[layer].data(), bytes.files[layer].size());
            ASSERT_TRUE(finish_out_file(out, true));
            set.members[layer].replaced = true;
        }
        PendingRemoval later;
        ASSERT_TRUE(commit_set_replace(set, &later));
        EXPECT_EQ(dir.read(".tarvilo-save"), removals);
        Tree with_journal = waiting;
        with_journal[".tarvilo-save"] = file_entry(removals);
        EXPECT_EQ(tree_difference(snapshot(dir.path()), with_journal), "");
        EXPECT_FALSE(interrupted_save_pending(dir.str().c_str())) << "the new set stands: nothing to finish";
        switch (then) {
            case Then::removal: carry_out_removal(later); break;
            case Then::recovery:  // killed before the removal
                EXPECT_EQ(recover_interrupted_save(dir.str().c_str()), SaveRecovery::cleaned);
                break;
            case Then::next_save: {
                BackgroundRemoval remover;
                ASSERT_TRUE(save_map_set("tiles.png", new_size, grids.saved, true, dir.str(), &remover));
                remover.wait();
                break;
            }
        }
        EXPECT_EQ(tree_difference(snapshot(dir.path()), new_set), "") << static_cast<int>(then);
    }
}

// A large set is written three files side by side, each layer telling while
// it is written whether it has a tile above 0: the files are those the
// one-by-one writer makes, and a layer of tile 0 and empty cells alone,
// written all the same, leaves no file behind.
TEST_F(SaveOnDisk, ALargeSetWrittenSideBySideIsTheSetWrittenInTurn) {
    const MapSize large{32, 32, 1000, 200, 6};  // 1.2 million cells a layer
    for (int layer = 1; layer <= 3; ++layer)
        for (int page = 1; page <= large.pages; ++page)
            fill_cells(*grids.layers[layer - 1], cell_index(page, 0, 0), page_cells, layer == 2 ? 0 : -1);
    for (int page = 1; page <= large.pages; ++page)
        for (int row = 0; row < large.map_rows; row += 7)
            for (int column = page; column < large.map_cols; column += 13) {
                grids.set(1, page, row, column, (row * column) % 1200 - 1);
                grids.set(3, page, row, column, 1000 + row);
            }
    grids.set(2, 3, 5, 7, -1);
    write_old_set();
    for (bool sync : {false, true}) {
        ASSERT_TRUE(save_map_set("tiles.png", large, grids.saved, sync, dir.str()));
        const MapSetBytes want = map_set_bytes("tiles.png", large, grids.saved);
        ASSERT_FALSE(want.present[1]);
        const Tree tree = snapshot(dir.path());
        EXPECT_EQ(tree.size(), 2u) << tree_difference(tree, {});
        EXPECT_TRUE(dir.read("map1.txt") == want.files[0]);
        EXPECT_TRUE(dir.read("map3.txt") == want.files[2]);
    }
    grids.empty(large.pages);
}
