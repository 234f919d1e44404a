// Hostile folders and faults: what a cloned folder, a full disk or a second
// editor can hold, one case to a line, each asserting what is on disk
// afterwards (the old set byte for byte, folders outside intact) and the
// cause that is told.
#include "model/file_calls.h"
#include "model/file_failure.h"
#include "model/out_file.h"
#include "model/recovery_set.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace save_test;
using namespace std::string_literals;

namespace {

// Runs each test inside a scratch folder (recovery sets live in the working
// one), with a second folder beside it that stands for everything outside.
class Hostile : public testing::Test {
public:
    void SetUp() override {
        home_ = fs::current_path();
        fs::current_path(dir_.path());
        outside_.write("keep.txt", "outside");
        fs::create_directories(outside_ / ".ssh");
        outside_.write(".ssh/id", "secret");
        fs::create_directories(outside_ / "20260101-100000-1");
        outside_.write("20260101-100000-1/map1.txt", "another map set");
        outside_.write("20260101-100000-1/.tarvilo-set", "tarvilo recovery set\n");
    }
    void TearDown() override {
        restore_calls();
        fs::current_path(home_);
    }
    void make_set(const std::string& name) const {
        fs::create_directories(dir_ / recovery_set_dir(name));
        dir_.write(recovery_set_dir(name) + "/map1.txt", "???\r\n");
        dir_.write(recovery_set_dir(name) + "/" + recovery_set_marker, "tarvilo recovery set\n");
    }
    ScratchDir dir_, outside_;
    fs::path home_;
};

const std::string head = "tarvilo save journal 1\n", tail = "end\n";

}  // namespace

// The recovery folder, or what a clone holds under its name: pruning and
// removal touch only marked sets inside it, never through a link; a folder
// that is a link or a file is refused with the cause.
TEST_F(Hostile, RecoveryPruningNeverLeavesTheFolderNorRemovesWhatIsNotASet) {
    struct Case {
        const char* what;
        std::function<void(Hostile&)> make;
        const char* cause;      // in the refusal of hold_recovery_set, or "" when a set can be made
        const char* kept = "";  // a path in the folder that stays
    };
    const std::vector<Case> table = {
        {"the folder is a link to the folder outside",
         [](Hostile& t) { fs::create_directory_symlink(t.outside_.path(), recovery_root); }, "symbolic link"},
        {"the folder is a plain file", [](Hostile& t) { t.dir_.write(recovery_root, "x"); }, "not a folder"},
        {"a set is a link to a marked folder outside",
         [](Hostile& t) {
             fs::create_directory(recovery_root);
             fs::create_directory_symlink(t.outside_ / "20260101-100000-1",
                                          fs::path(recovery_root) / "20250101-000000-1");
         },
         ""},
        {"a set without the marker (not the program's)",
         [](Hostile& t) {
             fs::create_directories(recovery_set_dir("20250101-000000-2"));
             t.dir_.write(recovery_set_dir("20250101-000000-2") + "/map1.txt", "mine");
         },
         "", ".tarvilo-recovery/20250101-000000-2/map1.txt"},
        {"a marked set whose files link outside and hold a folder of the user's",
         [](Hostile& t) {
             t.make_set("20250101-000000-3");
             fs::remove(recovery_set_dir("20250101-000000-3") + "/map1.txt");
             fs::create_symlink(t.outside_ / "keep.txt", recovery_set_dir("20250101-000000-3") + "/map1.txt");
             fs::create_directory_symlink(t.outside_ / ".ssh", recovery_set_dir("20250101-000000-3") + "/map2.txt");
             fs::create_directories(recovery_set_dir("20250101-000000-3") + "/photos");
         },
         "", ".tarvilo-recovery/20250101-000000-3/photos"},
    };
    for (const Case& c : table) {
        fs::remove_all(dir_ / recovery_root);
        c.make(*this);
        const Tree outside_before = snapshot(outside_.path());
        keep_newest_recovery_sets(0);
        for (const std::string& name : {"20250101-000000-1"s, "20250101-000000-2"s, "20250101-000000-3"s})
            remove_recovery_set(name);
        EXPECT_EQ(tree_difference(snapshot(outside_.path()), outside_before), "") << c.what;
        if (*c.kept) {
            EXPECT_TRUE(fs::exists(dir_ / c.kept)) << c.what;
        }
        begin_file_operation();
        const int lock = hold_recovery_set("20260202-000000-9");
        if (*c.cause) {
            EXPECT_LT(lock, 0) << c.what;
            EXPECT_NE(file_failure_cause().find(c.cause), std::string::npos) << c.what << ": " << file_failure_cause();
        } else {
            EXPECT_GE(lock, 0) << c.what << ": " << file_failure_cause();
            ::close(lock);
        }
    }
}

// A set held by a running editor is never pruned, even among the oldest; once
// its editor has ended (the lock with it), it goes as any other.
TEST_F(Hostile, ASetHeldByARunningEditorIsNeverPruned) {
    const int held = hold_recovery_set("20250101-000000-1");
    ASSERT_GE(held, 0) << file_failure_cause();
    dir_.write(recovery_set_dir("20250101-000000-1") + "/map1.txt", "editor A's work");
    for (int i = 2; i <= 7; ++i) make_set("2026010" + std::to_string(i) + "-000000-1");
    keep_newest_recovery_sets(5);
    EXPECT_EQ(read_file(dir_ / recovery_set_dir("20250101-000000-1") / "map1.txt"), "editor A's work");
    EXPECT_EQ(list_recovery_sets().size(), 5u) << "a running editor's set is offered as kept work, or too few are kept";
    EXPECT_FALSE(remove_recovery_set("20250101-000000-1")) << "discarding another editor's set";
    EXPECT_TRUE(fs::exists(dir_ / recovery_set_dir("20250101-000000-1")));
    // A second editor cannot take it either.
    EXPECT_LT(hold_recovery_set("20250101-000000-1"), 0);
    ::close(held);
    keep_newest_recovery_sets(5);
    EXPECT_FALSE(fs::exists(dir_ / recovery_set_dir("20250101-000000-1")));
    EXPECT_EQ(list_recovery_sets().size(), 5u);
}

// Journals only finish saves: an entry is acted on only when a save writes
// such an entry; anything else refuses the whole journal with its reason, and
// nothing is touched. Every command judges with this one function.
TEST_F(Hostile, JournalsThatNoSaveWritesAreRefusedWholeAndTouchNothing) {
    struct Case {
        const char* what;
        std::function<void(const ScratchDir&)> make;
        const char* problem;
    };
    const auto journal = [](const std::string& body) {
        return [body](const ScratchDir& d) { d.write(".tarvilo-save", head + body + tail); };
    };
    const std::vector<Case> table = {
        {"entries that delete all three map files", journal("D\0map1.txt\0\0D\0map2.txt\0\0D\0map3.txt\0\0"s),
         "removes map1.txt"},
        {"an entry for a file of the user's", journal("D\0notes.txt\0\0"s), "not a file of the map set"},
        {"a file named twice", journal("R\0map2.txt\0\0R\0map2.txt\0\0"s), "twice"},
        {"an entry kind no save writes", journal("Q\0map2.txt\0\0"s), "no save writes"},
        {"garbage", [](const ScratchDir& d) { d.write(".tarvilo-save", "rm -rf map*\n"); }, "not a save journal"},
        {"a link to a journal elsewhere",
         [](const ScratchDir& d) {
             d.write("elsewhere", head + "D\0map2.txt\0\0"s + tail);
             fs::create_symlink("elsewhere", d / ".tarvilo-save");
         },
         "not a regular file"},
        {"a FIFO", [](const ScratchDir& d) { ::mkfifo((d / ".tarvilo-save").c_str(), 0644); }, "not a regular file"},
        {"a folder", [](const ScratchDir& d) { fs::create_directory(d / ".tarvilo-save"); }, "not a regular file"},
        {"over 64 KB", journal(std::string(70000, 'R')), "larger than"},
    };
    for (const Case& c : table) {
        dir_.clear();
        dir_.write("map1.txt", "old 1");
        dir_.write("map2.txt", "old 2");
        dir_.write("map3.txt", "old 3");
        dir_.write("notes.txt", "keep me");
        dir_.write("map1.txt.saving", "new 1");
        c.make(dir_);
        const Tree before = snapshot(dir_.path());
        const JournalVerdict verdict = judge_map_set_journal(".");
        EXPECT_EQ(verdict.state, JournalState::refused) << c.what;
        EXPECT_NE(verdict.problem.find(c.problem), std::string::npos) << c.what << ": " << verdict.problem;
        EXPECT_EQ(recover_interrupted_save("."), SaveRecovery::failed) << c.what;
        MapSetReader reader;
        const SafeOpen open = open_map_set_safely(reader, MapSize{}, ".", true);
        EXPECT_FALSE(open.opened) << c.what;
        EXPECT_NE(open.refusal.find("move it away"), std::string::npos) << c.what << ": " << open.refusal;
        Grids& grids = Grids::shared();
        grids.empty();
        EXPECT_FALSE(save_map_set("???", MapSize{20, 20, 2, 1, 1}, grids.saved, false)) << c.what;
        EXPECT_EQ(tree_difference(snapshot(dir_.path()), before), "") << c.what;
    }
}

// A save with an extra file of the set (the sheet an import composes) that
// fails at any file call leaves the map files and the sheet all old or all new.
TEST_F(Hostile, ASheetSavedWithTheSetIsOldOrNewWithItAtEveryFailingCall) {
    auto doc = std::make_unique<MapDocument>();
    doc->tileset_name = "m-tiles.png";
    doc->size = MapSize{20, 20, 2, 1, 1};
    set_cell(doc->layers[0], cell_index(1, 0, 0), 3);
    set_cell(doc->layers[1], cell_index(1, 0, 1), 2);
    const std::vector<SetExtraFile> sheet = {{"m-tiles.png", "new sheet"}};
    ASSERT_TRUE(save_map_set(*doc, false, sheet, "."));
    const Tree new_tree = snapshot(dir_.path());
    int failed = 0, k = 1;
    for (; k < 200; ++k) {
        dir_.clear();
        dir_.write("map1.txt", "old 1");
        dir_.write("map3.txt", "old 3");
        dir_.write("m-tiles.png", "old sheet");
        const Tree old_tree = snapshot(dir_.path());
        install_calls(k);
        const bool saved = save_map_set(*doc, false, sheet, ".");
        restore_calls();
        if (saved && noted_calls().size() < static_cast<std::size_t>(k)) break;
        ++failed;
        // A backup that could not be removed after the commit is cleared by the next recovery.
        if (saved) recover_interrupted_save(".");
        const Tree now = snapshot(dir_.path());
        EXPECT_EQ(tree_difference(now, saved ? new_tree : old_tree), "") << "call " << k;
        if (!saved) {
            EXPECT_EQ(file_failure_cause(), "Input/output error") << "call " << k;
        }
    }
    EXPECT_GT(failed, 10);
}

// A full disk is named in the cause, whatever call meets it.
TEST_F(Hostile, AFullDiskIsNamedAsTheCause) {
    dir_.write("map1.txt", "old 1");
    file_calls.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    Grids& grids = Grids::shared();
    grids.empty();
    EXPECT_FALSE(save_map_set("???", MapSize{20, 20, 2, 1, 1}, grids.saved, false));
    restore_calls();
    EXPECT_EQ(file_failure_cause(), "No space left on device");
    EXPECT_EQ(read_file(dir_ / "map1.txt"), "old 1");
    EXPECT_FALSE(fs::exists(dir_ / "map1.txt.saving"));
}

// The temporaries of a killed command are removed by the next run: those of
// ended processes only, files only.
TEST_F(Hostile, TemporariesOfEndedProcessesAreRemovedAndNoOthers) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = "map1.txt" + std::string(merging_tag) + std::to_string(child) + ".saving";
    const std::string live = process_temporary("map2.txt", merging_tag);
    dir_.write(dead, "80 MB of a killed merge");
    dir_.write(live, "being written");
    fs::create_symlink(outside_ / "keep.txt",
                       "map3.txt" + std::string(merging_tag) + std::to_string(child) + ".saving");
    dir_.write("notes.merging-1x.saving", "not ours");
    remove_dead_temporaries(".", merging_tag);
    EXPECT_FALSE(fs::exists(dir_ / dead));
    EXPECT_TRUE(fs::exists(dir_ / live));
    EXPECT_TRUE(fs::is_symlink(dir_ / ("map3.txt" + std::string(merging_tag) + std::to_string(child) + ".saving")));
    EXPECT_TRUE(fs::exists(dir_ / "notes.merging-1x.saving"));
    EXPECT_EQ(outside_.read("keep.txt"), "outside");
}

// The same save killed at every file call: after the recovery of the next
// start, the map files and the sheet are all old or all new, nothing left over.
TEST_F(Hostile, ASheetSavedWithTheSetIsOldOrNewWithItAtEveryKill) {
    auto doc = std::make_unique<MapDocument>();
    doc->tileset_name = "m-tiles.png";
    doc->size = MapSize{20, 20, 2, 1, 1};
    set_cell(doc->layers[0], cell_index(1, 0, 0), 3);
    const std::vector<SetExtraFile> sheet = {{"m-tiles.png", "new sheet"}};
    ASSERT_TRUE(save_map_set(*doc, false, sheet, "."));
    const Tree new_tree = snapshot(dir_.path());
    int killed = 0, k = 1;
    for (; k < 200; ++k) {
        dir_.clear();
        dir_.write("map1.txt", "old 1");
        dir_.write("map2.txt", "old 2");
        dir_.write("m-tiles.png", "old sheet");
        const Tree old_tree = snapshot(dir_.path());
        const pid_t child = ::fork();
        if (child == 0) {
            install_calls(k, true);
            ::_exit(save_map_set(*doc, true, sheet, ".") ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) break;
        ++killed;
        ASSERT_NE(recover_interrupted_save("."), SaveRecovery::failed) << "call " << k;
        const Tree now = snapshot(dir_.path());
        const bool is_old = tree_difference(now, old_tree).empty(), is_new = tree_difference(now, new_tree).empty();
        EXPECT_TRUE(is_old || is_new) << "call " << k << ":\n" << tree_difference(now, old_tree);
    }
    EXPECT_GT(killed, 10);
}

// An extra file that is a link is refused before anything is written.
TEST_F(Hostile, AnExtraFileThatIsALinkIsRefused) {
    auto doc = std::make_unique<MapDocument>();
    doc->size = MapSize{20, 20, 2, 1, 1};
    dir_.write("map1.txt", "old 1");
    fs::create_symlink(outside_ / "keep.txt", dir_ / "m-tiles.png");
    const Tree before = snapshot(dir_.path());
    begin_file_operation();
    EXPECT_FALSE(save_map_set(*doc, false, {{"m-tiles.png", "new sheet"}}, "."));
    EXPECT_EQ(file_failure_cause(), "m-tiles.png is a symbolic link");
    EXPECT_EQ(tree_difference(snapshot(dir_.path()), before), "");
    EXPECT_EQ(outside_.read("keep.txt"), "outside");
}
