// Start-up with the files it reads gone wrong: a font that is no regular file
// ends the program with the missing font's message instead of waiting on it,
// and a missing text table leaves every label to the built-in texts.
#include "core/editor_state.h"
#include "core/ui_text_limits.h"
#include "editor_loop.h"
#include "harness.h"
#include "unusual_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

class FontNotRegular : public testing::TestWithParam<std::string> {};

// The child of the death test would wait for ever on a FIFO; the alarm turns that into a failure.
TEST_P(FontNotRegular, EndsWithTheMissingFontMessage) {
    harness::WorkDir dir;
    std::filesystem::remove("arialbd.ttf");
    harness::make_unusual_file(GetParam(), "arialbd.ttf");
    harness::set_script({harness::hold(300, 300, 0, 2)});
    EXPECT_EXIT(
        {
            ::alarm(60);
            run_program();
        },
        testing::ExitedWithCode(1), "cannot load the font \"arialbd.ttf\"");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FontNotRegular, testing::ValuesIn(harness::non_regular_kinds()),
                         harness::kind_param_name);

TEST(TextTableMissing, TheEditorRunsWithTheBuiltInTexts) {
    harness::WorkDir dir;
    std::filesystem::remove("txt88.txt");
    std::vector<harness::Input> script = harness::leave_menu();
    script.push_back(harness::hold(300, 300, 0, 4));
    harness::set_script(script);
    ASSERT_EQ(run_program(), 0);
    EXPECT_EQ(map_document.tileset_name, "???");
    for (int i : {25, 27, 28, 40, 41, 42, 47, 56, 57, 58, 59}) {
        EXPECT_FALSE(ui_text[i].empty()) << "entry " << i;
        EXPECT_EQ(ui_text[i], builtin_ui_text_entry(i)) << "entry " << i;
    }
}

}  // namespace
