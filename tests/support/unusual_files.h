// Files a careless or hostile user could leave in the working directory, made
// by name for the tests: FIFOs, directories, links to devices or nowhere, and
// images that are cut short, damaged inside, or claim a huge size.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harness {

// Makes `name` in the current directory as `kind`: one of the kinds below, or
// "text, not a picture".
void make_unusual_file(const std::string& kind, const std::string& name);

// "fifo", "directory", "dangling link", "link to /dev/zero".
const std::vector<std::string>& non_regular_kinds();
// "png cut in half", "png with a damaged IDAT", "bmp claiming 16384 x 16384",
// "png claiming 16384 x 16384": regular files no tile-set may come from.
const std::vector<std::string>& undecodable_image_kinds();

// The test name of a kind: its letters and digits, '_' for anything else.
std::string kind_param_name(const testing::TestParamInfo<std::string>& kind);

}  // namespace harness
