// A save killed outright (SIGKILL) in a child process: at each file call the
// save makes, and at ten moments spread over saving a full grid. After each
// kill the recovery runs as at the next start, and the map set must be all old
// or all new with nothing else left.
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace save_test;

namespace {

const std::string old1 = "old.png\r\n32 32 2 1 1\r\n1\r\n  5   6 \r\n";
const std::string old2 = "1\r\n  7  -1 \r\n";
const std::string old3 = "1\r\n -1   8 \r\n";

// The old set: three files, map2.txt a link into a folder of levels.
void write_old_set(const ScratchDir& dir) {
    dir.write("map1.txt", old1, fs::perms(0600));
    fs::create_directory(dir / "levels");
    dir.write("levels/two.txt", old2);
    fs::create_symlink("levels/two.txt", dir / "map2.txt");
    dir.write("map3.txt", old3);
}

// Saves in a child process, which `kill_at_call` (when above 0) ends at that
// file call; `kill_after` (when above 0) is when the parent kills it. Returns
// the child's wait status.
int save_in_child(const std::string& dir, const MapSize& size, int kill_at_call, std::chrono::microseconds kill_after,
                  bool sync = true) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (kill_at_call > 0) install_calls(kill_at_call, true);
        const bool saved = save_map_set("new.png", size, Grids::shared().saved, sync, dir);
        ::_exit(saved ? 0 : 1);
    }
    if (kill_after.count() > 0) {
        std::this_thread::sleep_for(kill_after);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

bool killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

// After recovery: which set the directory holds, "old" or "new", or what is wrong.
std::string recovered_set(const ScratchDir& dir, const Tree& old_tree, const Tree& new_tree) {
    const SaveRecovery recovery = recover_interrupted_save(dir.str().c_str());
    if (recovery == SaveRecovery::failed) return "recovery failed";
    const Tree seen = snapshot(dir.path());
    if (seen == old_tree) return "old";
    if (seen == new_tree) return "new";
    return "neither set:\n" + tree_difference(seen, new_tree);
}

}  // namespace

TEST(SaveKill, AKillAtAnyFileCallLeavesTheOldSetOrTheNewOne) {
    Grids& grids = Grids::shared();
    grids.empty();
    grids.set(1, 1, 0, 0, 9);
    grids.set(3, 1, 0, 1, 4);  // map2.txt goes, map3.txt is replaced
    const MapSize size{60, 60, 2, 1, 1};
    ScratchDir dir;
    write_old_set(dir);
    const Tree old_tree = snapshot(dir.path());
    ASSERT_TRUE(save_map_set("new.png", size, grids.saved, true, dir.str()));
    const Tree new_tree = snapshot(dir.path());
    ASSERT_NE(old_tree, new_tree);

    int olds = 0, news = 0, k = 1;
    for (; k < 200; ++k) {
        dir.clear();
        write_old_set(dir);
        const int status = save_in_child(dir.str(), size, k, {});
        if (!killed(status)) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save ran through after call " << k;
            break;
        }
        const std::string set = recovered_set(dir, old_tree, new_tree);
        olds += set == "old";
        news += set == "new";
        EXPECT_TRUE(set == "old" || set == "new") << "killed at call " << k << ": " << set;
    }
    EXPECT_GT(k, 20) << "the save makes fewer file calls than it should";
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0) << "the kills after the journal is written finish the new set";
}

// The full grid: 99 pages of 200 x 1000 cells in all three layers, about 79 MB
// a file. The sanitizer build is many times slower at it and saves 12 pages.
// These saves do not sync: a kill loses nothing that reached the kernel, and
// waiting for the disk would only stretch the test (the kills at each call
// above include the syncs).
TEST(SaveKill, AKillAtTenMomentsOfAFullGridSaveLeavesTheOldSetOrTheNewOne) {
#if defined(__SANITIZE_ADDRESS__)
    const int pages = 12;
#else
    const int pages = 99;
#endif
    Grids& grids = Grids::shared();
    for (int layer = 0; layer < 3; ++layer)
        for (int page = 1; page <= pages; ++page)
            fill_cells(*grids.layers[layer], page * page_cells, page_cells, (page * 7 + layer * 13) % 1000);
    const MapSize size{20, 20, 1000, 200, pages};

    // The new set saved whole, timed: the kills are spread over that time.
    ScratchDir reference;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(save_in_child(reference.str(), size, 0, {}, false), 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const Tree new_tree = snapshot(reference.path());
    ASSERT_EQ(new_tree.size(), 3u);

    ScratchDir dir;
    write_old_set(dir);
    const Tree old_tree = snapshot(dir.path());
    Tree new_in_dir = new_tree;  // map2.txt is a link here: its target gets the new content
    new_in_dir["levels"] = old_tree.at("levels");
    new_in_dir["levels/two.txt"] = new_tree.at("map2.txt");
    new_in_dir["map2.txt"] = old_tree.at("map2.txt");
    for (const char* kept_mode : {"map1.txt", "levels/two.txt", "map3.txt"})
        new_in_dir[kept_mode].mode = old_tree.at(kept_mode).mode;

    for (int moment = 0; moment < 10; ++moment) {
        dir.clear();
        write_old_set(dir);
        // Over the first eight tenths of the time: the timed save includes the child's start and end.
        const auto after = whole * 8 * (2 * moment + 1) / 200;
        const int status = save_in_child(dir.str(), size, 0, after, false);
        const std::string set = recovered_set(dir, old_tree, new_in_dir);
        EXPECT_TRUE(set == "old" || set == "new")
            << "killed after " << after.count() << " of " << whole.count() << " us: " << set;
        EXPECT_TRUE(killed(status) || set == "new") << "a save that ran through leaves the new set";
    }
    grids.empty(pages);
}
