// No leftovers: the temporaries of a merge or an export killed mid-write are
// named so that the .gitignore of init --git covers them, and the next run of
// the same command removes those of ended processes (and no others).
#include "cli_support.h"

#include "model/map_set.h"
#include "model/out_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

using namespace cli_test;

namespace {

// The number of a process that has ended.
pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(Leftovers, KilledMergeAndExportTemporariesAreIgnoredByGitAndRemovedByTheNextRun) {
    ASSERT_TRUE(have_program("git")) << "git is not installed (scripts/common.sh installs it)";
    TempDir dir;
    copy_sample("tiles20.png", dir.path());
    write_map_set(dir.path(), "tiles20.png", MapSize{20, 20, 5, 4, 1}, mixed_cells(20, 1));
    ASSERT_EQ(run_shell(dir.path(), "git init -q .").status, 0);
    ASSERT_EQ(run_tarvilo(dir.path(), "init --git").status, 0);

    const std::string dead = std::to_string(ended_process());
    const std::string merge_left = "map1.txt" + std::string(merging_tag) + dead + ".saving";
    const std::string export_left = "tiles20-page-01.tmx" + std::string(partial_tag) + dead + ".saving";
    const std::string live = "map2.txt" + std::string(merging_tag) + std::to_string(::getpid()) + ".saving";
    for (const std::string& name : {merge_left, export_left, live}) write(dir / name, "half written");
    const Result ignored = run_shell(dir.path(), "git check-ignore " + merge_left + " " + export_left);
    EXPECT_EQ(ignored.status, 0) << ignored.err;
    EXPECT_EQ(ignored.out, merge_left + "\n" + export_left + "\n");

    ASSERT_EQ(run_shell(dir.path(), "cp map1.txt base && cp map1.txt theirs").status, 0);
    const Result merged = run_tarvilo(dir.path(), "merge base map1.txt theirs map1.txt");
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_FALSE(fs::exists(dir / merge_left)) << "the killed merge's temporary stays";
    EXPECT_TRUE(fs::exists(dir / live)) << "the temporary of a merge still running was removed";
    EXPECT_TRUE(fs::exists(dir / export_left)) << "a merge removed an export's temporary";

    const Result exported = run_tarvilo(dir.path(), "export tmx");
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_FALSE(fs::exists(dir / export_left)) << "the killed export's temporary stays";
    EXPECT_TRUE(fs::exists(dir / "tiles20-page-01.tmx"));
    EXPECT_TRUE(fs::exists(dir / live));
}
