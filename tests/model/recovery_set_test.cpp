// Recovery sets on disk: their names and the time shown for them, which sets
// count as kept work, pruning to the newest ones, and a set whose save was
// killed at any file call: listed only when it reads back whole.
#include "model/recovery_set.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

using namespace save_test;

namespace {

// Runs the test inside a scratch directory: recovery sets live in the working one.
class InScratch : public testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override { fs::current_path(home_); }
    // A set holding map1.txt (complete) or only a temporary (a save cut short before its journal),
    // with the marker of a set the program made.
    void make_set(const std::string& name, bool complete) const {
        fs::create_directories(dir_ / recovery_set_dir(name));
        dir_.write(recovery_set_dir(name) + "/" + recovery_set_marker, "tarvilo recovery set\n");
        dir_.write(recovery_set_dir(name) + (complete ? "/map1.txt" : "/map1.txt.saving"), "???\r\n");
    }
    ScratchDir dir_;
    fs::path home_;
};

}  // namespace

TEST(RecoverySetNames, SortAsTheRunsStartedAndShowTheirTime) {
    std::tm start{};
    start.tm_year = 2026 - 1900;
    start.tm_mon = 0;
    start.tm_mday = 2;
    start.tm_hour = 3;
    start.tm_min = 4;
    start.tm_sec = 5;
    start.tm_isdst = -1;
    const std::string early = recovery_set_name(std::mktime(&start), 99999);
    start.tm_hour = 13;
    const std::string late = recovery_set_name(std::mktime(&start), 7);
    EXPECT_EQ(early, "20260102-030405-99999");
    EXPECT_LT(early, late) << "a later start sorts later whatever the process numbers";
    const std::pair<const char*, const char*> shown[] = {
        {"20260102-030405-99999", "2026-01-02 03:04:05"},
        {"20260102-130405-7", "2026-01-02 13:04:05"},
        {"my-own-folder", "my-own-folder"},
        {"2026x102-030405-1", "2026x102-030405-1"},
        {"20260102-0304", "20260102-0304"},
    };
    for (const auto& [name, text] : shown) EXPECT_EQ(recovery_set_time_text(name), text) << name;
}

TEST_F(InScratch, OnlyCompleteSetsAreListedNewestFirstAndTheNewestFiveKept) {
    EXPECT_TRUE(list_recovery_sets().empty()) << "no folder yet";
    for (int hour = 10; hour <= 16; ++hour) make_set("20260101-" + std::to_string(hour) + "0000-1", true);
    make_set("20260101-093000-1", false);  // older than the kept ones, never completed: goes
    make_set("20260101-163000-1", false);  // a newer save under way: stays
    dir_.write(std::string(recovery_root) + "/stray.txt", "not a set");

    const std::vector<std::string> listed = list_recovery_sets();
    ASSERT_EQ(listed.size(), 7u);
    EXPECT_EQ(listed.front(), "20260101-160000-1");
    EXPECT_EQ(listed.back(), "20260101-100000-1");

    keep_newest_recovery_sets(5);
    const std::vector<std::string> kept = list_recovery_sets();
    const std::vector<std::string> expected = {"20260101-160000-1", "20260101-150000-1", "20260101-140000-1",
                                               "20260101-130000-1", "20260101-120000-1"};
    EXPECT_EQ(kept, expected);
    EXPECT_TRUE(fs::exists(dir_ / recovery_set_dir("20260101-163000-1")));
    EXPECT_FALSE(fs::exists(dir_ / recovery_set_dir("20260101-093000-1")));
    EXPECT_FALSE(fs::exists(dir_ / recovery_set_dir("20260101-110000-1")));

    remove_recovery_set("20260101-160000-1");
    EXPECT_EQ(list_recovery_sets().front(), "20260101-150000-1");
}

// A run killed while it writes its set: at every file call of the save, the set
// is either not offered (and holds no map1.txt) or offered and reads back as
// the whole set once its journal is finished; one not offered holds nothing
// even then.
TEST_F(InScratch, ASetKilledAtAnyFileCallIsOfferedOnlyWhole) {
    Grids& grids = Grids::shared();
    grids.empty();
    grids.set(1, 1, 0, 0, 9);
    grids.set(2, 1, 0, 1, 4);
    grids.set(3, 1, 0, 0, 2);
    const MapSize size{40, 40, 2, 1, 1};
    ASSERT_TRUE(save_recovery_set("whole", "t.png", size, grids.saved, false));
    const Tree whole = snapshot(dir_ / recovery_set_dir("whole"));
    ASSERT_EQ(whole.size(), 5u) << "three map files, the marker and the lock";

    int offered = 0, k = 1;
    for (; k < 200; ++k) {
        fs::remove_all(dir_ /
                       recovery_set_dir("cut"));  // a set killed before its marker is not removed as the program's
        const pid_t child = ::fork();
        if (child == 0) {
            install_calls(k, true);
            ::_exit(save_recovery_set("cut", "t.png", size, grids.saved, true) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) break;
        const std::vector<std::string> listed = list_recovery_sets();
        const bool listed_cut = std::find(listed.begin(), listed.end(), "cut") != listed.end();
        ASSERT_NE(recover_interrupted_save(recovery_set_dir("cut").c_str()), SaveRecovery::failed) << "call " << k;
        if (!listed_cut) {
            EXPECT_FALSE(fs::exists(dir_ / recovery_set_dir("cut") / "map1.txt"))
                << "call " << k << ": a set that reads back whole was not offered";
            continue;
        }
        ++offered;
        EXPECT_EQ(tree_difference(snapshot(dir_ / recovery_set_dir("cut")), whole), "") << "call " << k;
    }
    EXPECT_GT(k, 10) << "the save makes fewer file calls than it should";
    EXPECT_GT(offered, 0) << "kills after the journal is written leave a set to offer";
}
