// Opening files of the working directory only when they are regular files:
// a FIFO, a device, a directory or a dangling link counts as missing, and is
// never waited on or read without end. No display here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Opens `name` for reading when it is a regular file (or a link to one) and
// gives its descriptor, or -1 as for a missing file. The open itself does not
// block on a FIFO, and the descriptor is made blocking again once the file is
// known to be regular.
int open_regular_file(const char* name);

// Whether `name` is a regular file (or a link to one) that can be opened for reading.
bool regular_file_readable(const char* name);

// How reading a whole small file ended.
enum class SmallFileRead { read, missing, too_large };

// Reads all of `name` into `bytes` when it is a regular file of at most
// `max_bytes` bytes.
SmallFileRead read_small_regular_file(const char* name, std::size_t max_bytes, std::string& bytes);
