// Every file call of a save made to fail in turn: whatever call fails, the
// save either says it failed and leaves the old map set exactly as it was, or
// says it succeeded with the whole new set in place and nothing else left.
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <unistd.h>

using namespace save_test;

namespace {

const std::string old1 = "old.png\r\n32 32 2 1 1\r\n1\r\n  5   6 \r\n";
const std::string old2 = "1\r\n  7  -1 \r\n";
const std::string old3 = "1\r\n -1   8 \r\n";

struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> old_set;
    bool layer2, layer3;  // the new set has map2.txt, map3.txt
};

bool is_leftover(const std::string& path) {
    for (const char* suffix : {temporary_suffix, backup_suffix})
        if (path.ends_with(suffix)) return true;
    return path.ends_with(save_journal_name);
}

}  // namespace

TEST(SaveFaults, EachFailingCallLeavesTheOldSetOrTheNewOne) {
    const bool root = ::geteuid() == 0;
    const std::vector<Case> table = {
        {"one file replaced", [](const ScratchDir& d) { d.write("map1.txt", old1); }, false, false},
        {"one file made", [](const ScratchDir&) {}, false, false},
        {"two files: map2.txt goes, map3.txt comes",
         [root](const ScratchDir& d) {
             d.write("map1.txt", old1, fs::perms(0640));
             d.write("map2.txt", old2, fs::perms(0600));
             if (root) ::chown((d / "map2.txt").c_str(), 1234, 2345);
         },
         false, true},
        {"three files, one through a link",
         [](const ScratchDir& d) {
             d.write("map1.txt", old1);
             fs::create_directory(d / "sub");
             d.write("sub/level2.txt", old2, fs::perms(0600));
             fs::create_symlink("sub/level2.txt", d / "map2.txt");
             d.write("map3.txt", old3);
         },
         true, true},
    };
    Grids& grids = Grids::shared();
    ScratchDir dir;
    std::set<std::string> ops_failed;
    for (const Case& c : table) {
        grids.empty();
        grids.set(1, 1, 0, 0, 9);
        if (c.layer2) grids.set(2, 1, 0, 1, 3);
        if (c.layer3) grids.set(3, 1, 0, 0, 4);
        const MapSize size{60, 60, 2, 1, 1};
        auto save = [&] { return save_map_set("new.png", size, grids.saved, true, dir.str()); };

        dir.clear();
        c.old_set(dir);
        const Tree old_tree = snapshot(dir.path());
        install_calls(0);
        const bool saved = save();
        restore_calls();
        ASSERT_TRUE(saved) << c.what;
        const std::vector<CallNote> calls = noted_calls();
        const Tree new_tree = snapshot(dir.path());
        ASSERT_NE(new_tree, old_tree) << c.what;
        for (const auto& [path, entry] : new_tree) EXPECT_FALSE(is_leftover(path)) << c.what << ": " << path;
        // The save is committed once the journal is removed.
        int commit = 0;
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].op == "unlink" && calls[i].path.ends_with(save_journal_name)) commit = static_cast<int>(i) + 1;
        ASSERT_GT(commit, 0) << c.what;

        for (int k = 1; k <= static_cast<int>(calls.size()); ++k) {
            dir.clear();
            c.old_set(dir);
            install_calls(k);
            const bool result = save();
            restore_calls();
            const CallNote& call = calls[k - 1];
            ops_failed.insert(call.op);
            const std::string where =
                std::string(c.what) + ", call " + std::to_string(k) + " (" + call.op + " " + call.path + ") fails";
            ASSERT_GE(noted_calls().size(), static_cast<std::size_t>(k)) << where;
            ASSERT_FALSE(noted_calls()[k - 1].made) << where;
            // A failure that matters before the commit must be reported. A link
            // that fails is made up for by a rename; a call that failed anyway
            // (removing a temporary that was not there) changes nothing.
            if (k <= commit && call.op != "link" && call.result >= 0) {
                EXPECT_FALSE(result) << where;
            }
            const Tree seen = snapshot(dir.path());
            if (!result) {
                EXPECT_EQ(tree_difference(seen, old_tree), "") << where << ": the old set, nothing else";
                continue;
            }
            if (k > commit && call.op == "unlink" && call.path.ends_with(backup_suffix)) {
                // A backup that could not be removed after the commit: the next recovery removes it.
                EXPECT_EQ(recover_interrupted_save(dir.str().c_str()), SaveRecovery::cleaned) << where;
                EXPECT_EQ(tree_difference(snapshot(dir.path()), new_tree), "") << where;
                continue;
            }
            EXPECT_EQ(tree_difference(seen, new_tree), "") << where << ": the new set, nothing else";
        }
    }
    const std::set<std::string> every_op = {"open",   "write", "fsync",  "close", "fchmod",
                                            "fchown", "link",  "rename", "unlink"};
    EXPECT_EQ(ops_failed, every_op);
}
