// Opening files the program did not write only when they are regular files:
// a FIFO, a device, a directory or a dangling link is never waited on or read
// without end, and every whole-file read has a bound fitting its kind. The
// calls go through file_calls. No display here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bounds of the files read whole, by kind. Over its bound a file is
// refused from its size, before any of it is read.
inline constexpr std::size_t max_conflict_list_bytes = std::size_t{64} << 20;
inline constexpr std::size_t max_tileset_file_bytes = std::size_t{16} << 20;  // a .tsx or .tsj
inline constexpr std::size_t max_tiled_map_bytes = std::size_t{32} << 20;     // a .tmx or .tmj
inline constexpr std::size_t max_image_file_bytes = std::size_t{320} << 20;   // a tile-set image
inline constexpr std::size_t max_small_text_bytes = std::size_t{16} << 20;    // settings and shared files

// How opening or reading a file ended.
enum class FileRead { read, missing, not_regular, too_large, unreadable };

// Opens `name` for reading when it is a regular file (or a link to one, unless
// `follow_links` is false) and gives its descriptor, or -1 with the reason in
// `outcome`. The open itself does not block on a FIFO, and the descriptor is
// made blocking again once the file is known to be regular.
int open_checked_file(const char* name, FileRead* outcome = nullptr, bool follow_links = true);

// open_checked_file for callers that treat every refusal as a missing file.
int open_regular_file(const char* name);

// Whether `name` is a regular file (or a link to one) that can be opened for reading.
bool regular_file_readable(const char* name);

// Reads all of `name` into `bytes` when it is a regular file of at most
// `max_bytes` bytes; `bytes` is empty otherwise. A file grown past the bound
// since it was opened is caught too: at most max_bytes + 1 bytes are read.
FileRead read_bounded_file(const char* name, std::size_t max_bytes, std::string& bytes, bool follow_links = true);

// What a refused read says after the file's name: "is not a regular file (a
// FIFO, a device or a folder)", "is larger than 16 MB, the most a tile-set
// file may be", and so on; `kind` names what the file was read as.
std::string file_read_refusal(FileRead outcome, std::size_t max_bytes, const std::string& kind);

// A bound in words: "16 MB", "1 KB", "100 bytes".
std::string bytes_text(std::uint64_t bytes);

// How reading a whole small file ended (the older, narrower form of FileRead).
enum class SmallFileRead { read, missing, too_large };

// Reads all of `name` into `bytes` when it is a regular file of at most
// `max_bytes` bytes.
SmallFileRead read_small_regular_file(const char* name, std::size_t max_bytes, std::string& bytes);
