// Reading the text table: one entry per line, CR LF or LF, spaces kept,
// entries past the end of a short file untouched, lines past 60 ignored.
#include "core/editor_state.h"
#include "core/ui_text_limits.h"
#include "editor/startup.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks how load_ui_text fills the global ui_text array from txt88.txt in a work directory. Tests
// on the UiText fixture start with every entry set to "before", so an entry the loader did not
// touch stays recognisable. Those that call load_from_empty start with empty entries instead,
// expect gaps to be filled with built-in texts, and inspect what went to stderr. Since ui_text
// outlives each test, its starting content has to be set before a load whose untouched entries
// matter.
std::string numbered_lines(int count, const char* line_end) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + line_end;
    return text;
}

class UiText : public testing::Test {
protected:
    void SetUp() override {
        for (std::string& entry : ui_text) entry = "before";
    }
    harness::WorkDir dir;
};

}  // namespace

TEST_F(UiText, CrLfAndLfReadTheSame) {
    for (const char* end : {"\n", "\r\n"}) {
        dir.write("txt88.txt", numbered_lines(60, end));
        load_ui_text();
        EXPECT_EQ(ui_text[text_map_title], "line 1") << "line end " << (end[0] == '\r' ? "CR LF" : "LF");
        EXPECT_EQ(ui_text[text_image_missing], "line 60");
    }
}

TEST_F(UiText, LeadingAndTrailingSpacesBelongToTheEntry) {
    dir.write("txt88.txt", "  two spaces  \r\n\nthird");
    load_ui_text();
    EXPECT_EQ(ui_text[text_map_title], "  two spaces  ");
    EXPECT_EQ(ui_text[text_help_heading], "");
    // The last line has no line end and still counts as an entry.
    EXPECT_EQ(ui_text[text_first_help_line], "third");
    EXPECT_EQ(ui_text[text_first_help_line + 1], "before");
}

TEST_F(UiText, ShortFileLeavesLaterEntriesAsTheyWere) {
    dir.write("txt88.txt", numbered_lines(10, "\n"));
    load_ui_text();
    ui_text[text_first_help_line + 7] = ui_text[text_first_help_line + 10] = "changed";
    dir.write("txt88.txt", numbered_lines(5, "\n"));
    load_ui_text();
    EXPECT_EQ(ui_text[text_first_help_line + 2], "line 5");
    EXPECT_EQ(ui_text[text_first_help_line + 7], "changed");
    EXPECT_EQ(ui_text[text_first_help_line + 10], "changed");
}

TEST_F(UiText, LinesAfterTheSixtiethAreIgnored) {
    dir.write("txt88.txt", numbered_lines(70, "\n"));
    load_ui_text();
    EXPECT_EQ(ui_text[text_image_missing], "line 60");
}

TEST_F(UiText, MissingFileChangesNothing) {
    std::filesystem::remove(dir.path() / "txt88.txt");
    load_ui_text();
    EXPECT_EQ(ui_text[text_map_title], "before");
    EXPECT_EQ(ui_text[text_image_missing], "before");
}

// ---- files that are missing, short, not regular, too large, or with too long a line ----

namespace {

std::vector<std::string> asset_lines() {
    std::ifstream file(std::string(TARVILO_ASSETS_DIR) + "/txt88.txt");
    std::vector<std::string> lines;
    // getline removes only the LF, so a CR in the asset would stay in the string and show up in
    // comparisons. A file that cannot be opened gives an empty vector.
    for (std::string line; std::getline(file, line) && lines.size() < 60;) lines.push_back(line);
    return lines;
}

// Runs load_ui_text with every entry empty, as at start-up, and gives what it wrote to stderr.
std::string load_from_empty() {
    for (std::string& entry : ui_text) entry.clear();
    testing::internal::CaptureStderr();
    load_ui_text();
    return testing::internal::GetCapturedStderr();
}

int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

// The shipped table: exactly sixty lines of LF, "???" on line 30 where no
// tile-set is named, and the entries the screens show filled in, as read.
TEST(UiTextAsset, ShipsSixtyLinesWithNoTilesetOnLine30) {
    std::ifstream file(std::string(TARVILO_ASSETS_DIR) + "/txt88.txt");
    int count = 0;
    for (std::string line; std::getline(file, line); ++count)
        EXPECT_EQ(line.find('\r'), std::string::npos) << "line " << count + 1;
    EXPECT_EQ(count, 60);
    harness::WorkDir dir;
    load_ui_text();
    EXPECT_EQ(ui_text[text_tileset_name], "???");
    for (int i : std::initializer_list<int>{1, 25, 42, 47, 56, 57, 58, 59, text_close})
        EXPECT_FALSE(ui_text[i].empty()) << "entry " << i;
}

TEST(UiTextBuiltIn, TheBuiltInTextsAreTheLinesOfTheAsset) {
    std::vector<std::string> lines = asset_lines();
    // Stops the test here on a short or unreadable asset, because the loop below indexes lines up
    // to 59.
    ASSERT_EQ(lines.size(), 60u);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(builtin_ui_text_entry(i), lines[i]) << "entry " << i;
    EXPECT_EQ(builtin_ui_text_entry(29), "???");
}

// Whatever is wrong with the file, start-up ends with all 60 entries filled
// (entry 29 "???") and one line on stderr; nothing waits and nothing reads without end.
TEST(UiTextBuiltIn, AFileThatCannotServeGivesTheBuiltInTexts) {
    // Each make puts one unusable txt88.txt in the current directory, and reason must appear in
    // the message. The long-line case has thirty good lines before the bad one, yet all sixty
    // entries must be built-in: such a file is rejected whole, unlike a short one.
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } const cases[] = {
        {"missing", [] { std::filesystem::remove("txt88.txt"); }, "missing"},
        {"a fifo", [] { ASSERT_EQ(::mkfifo("txt88.txt", 0600), 0); }, "not a regular file"},
        {"a directory", [] { std::filesystem::create_directory("txt88.txt"); }, "not a regular file"},
        {"a link to /dev/zero", [] { std::filesystem::create_symlink("/dev/zero", "txt88.txt"); },
         "not a regular file"},
        {"over 1 MB", [] { std::ofstream("txt88.txt") << numbered_lines(60, "\n") << std::string(1 << 20, ' '); },
         "larger than 1 MB"},
        {"a 2 GB file",
         [] {
             // truncate needs an existing file, so an empty one is created first and then extended
             // without writing the data.
             std::ofstream("txt88.txt").close();
             ASSERT_EQ(::truncate("txt88.txt", 2'000'000'000), 0);
         },
         "larger than 1 MB"},
        {"a line over 4 KB", [] { std::ofstream("txt88.txt") << numbered_lines(30, "\n") << std::string(4097, 'x'); },
         "longer than 4 KB"},
    };
    std::vector<std::string> lines = asset_lines();
    for (const Case& c : cases) {
        harness::WorkDir dir;
        // The name must be free before make runs: mkfifo and create_symlink fail if it exists.
        // Removing an absent file is no error.
        std::filesystem::remove("txt88.txt");
        c.make();
        std::string err = load_from_empty();
        for (int i = 0; i < 60; ++i) ASSERT_EQ(ui_text[i], lines[i]) << c.what << ", entry " << i;
        EXPECT_EQ(line_count(err), 1) << c.what << ": " << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find("built-in"), std::string::npos) << c.what << ": " << err;
    }
}

TEST(UiTextBuiltIn, AShortFileKeepsItsLinesAndTheRestAreBuiltIn) {
    harness::WorkDir dir;
    dir.write("txt88.txt", numbered_lines(12, "\r\n"));
    std::string err = load_from_empty();
    EXPECT_EQ(ui_text[text_map_title], "line 1");
    EXPECT_EQ(ui_text[text_first_help_line + 9], "line 12");
    std::vector<std::string> lines = asset_lines();
    for (int i = 12; i < 60; ++i) EXPECT_EQ(ui_text[i], lines[i]) << "entry " << i;
    EXPECT_EQ(ui_text[text_tileset_name], "???");
    EXPECT_EQ(line_count(err), 1) << err;
    EXPECT_NE(err.find("13 to 60"), std::string::npos) << err;
}

// A line of exactly 4096 bytes and a file of exactly 1 MB are still read.
TEST(UiTextBuiltIn, TheLimitsThemselvesAreAccepted) {
    harness::WorkDir dir;
    dir.write("txt88.txt", std::string(4096, 'a') + "\n" + numbered_lines(59, "\n"));
    std::string err = load_from_empty();
    EXPECT_EQ(ui_text[text_map_title], std::string(4096, 'a'));
    EXPECT_EQ(ui_text[text_image_missing], "line 59");
    EXPECT_EQ(err, "");
    std::string full = numbered_lines(60, "\n");
    full += std::string(4000, '#') + "\n";
    while (full.size() + 4001 <= (1u << 20)) full += std::string(4000, '#') + "\n";
    // Fills the file to exactly 1048576 bytes. The sixty lines take 471 bytes and 261 filler lines
    // of 4001 bytes bring that to 1044732, leaving 3844 here. Every filler line stays below 4096
    // bytes, so only the file size is at its limit.
    full += std::string((1u << 20) - full.size(), '#');
    ASSERT_EQ(full.size(), 1u << 20);
    dir.write("txt88.txt", full);
    err = load_from_empty();
    EXPECT_EQ(ui_text[text_image_missing], "line 60");
    EXPECT_EQ(err, "");
}
