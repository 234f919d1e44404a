// Reading the names in a directory, for the device door.
#pragma once

#include <string>
#include <vector>

// Bare names of the entries of `path` ("." and ".." included), sorted by name so
// that the order is the same on every visit; empty when it cannot be read.
std::vector<std::string> read_directory_names(const char* path);
