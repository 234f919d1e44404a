// Line numbers of the integer reader, for tarvilo check: the line each number
// or non-number begins on, across the chunks a file is read in, with CR LF or
// LF line ends, and the last line at the end of the file.
#include "model/number_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

TEST(NumberLines, EachNumberHasTheLineItBeginsOnAcrossChunks) {
    const auto file = std::filesystem::temp_directory_path() / ("number_lines_" + std::to_string(::getpid()));
    for (const std::string line_end : {"\r\n", "\n"}) {
        // 150000 lines of "  7 " pass the reader's 256 kB chunks at least twice.
        std::string text;
        for (int line = 1; line <= 150000; ++line) text += "  7 " + line_end;
        text += "-12x y" + line_end + line_end;
        std::ofstream(file, std::ios::binary) << text;
        NumberSource source;
        ASSERT_TRUE(open_number_source(source, file.c_str()));
        count_source_lines(source);
        ScannedNumber found;
        std::int32_t value = 0;
        for (int line = 1; line <= 150000; ++line) {
            scan_number(source, value, found);
            ASSERT_EQ(found.kind, NumberScan::number);
            ASSERT_EQ(found.line, line);
            ASSERT_EQ(value, 7);
        }
        // A number run into text is a number up to the text; the text then stops the reading.
        scan_number(source, value, found);
        EXPECT_EQ(value, -12);
        scan_number(source, value, found);
        EXPECT_EQ(found.kind, NumberScan::not_a_number);
        EXPECT_EQ(found.text, "x");
        EXPECT_EQ(found.line, 150001);
        EXPECT_EQ(value, 0) << "as read_number, a non-number reads as 0";
        scan_number(source, value, found);
        EXPECT_EQ(found.kind, NumberScan::end) << "the source stopped there";
        close_number_source(source);
        // The end of the file is on the line after the last line end.
        ASSERT_TRUE(open_number_source(source, file.c_str()));
        count_source_lines(source);
        int first_line = 0;
        EXPECT_EQ(count_following_words(source, first_line), 150002);
        EXPECT_EQ(first_line, 1);
        EXPECT_EQ(source_line(source), 150003);
        close_number_source(source);
    }
    std::filesystem::remove(file);
}
