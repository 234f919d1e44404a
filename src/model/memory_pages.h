// Whether memory of the process was ever written: private anonymous memory
// (the grids) that was never written, or was given back, reads as zeros, and
// on some systems merely reading it makes the system commit memory for it
// (and for pages around it). Code that scans large ranges asks here first and
// skips what it need not read.
#pragma once

#include <cstddef>

// True when no memory page overlapping [begin, begin + bytes) of a private
// anonymous mapping is present or swapped out, so that all of it reads as
// zeros; false when any may hold data, or when the system cannot tell.
bool memory_never_written(const void* begin, std::size_t bytes);

// The bytes from `begin` (at most `bytes`, at least 1 when bytes > 0) that lie
// in memory pages all never written, or all possibly written, like the page
// holding `begin`; `never_written` tells which. When the system cannot tell,
// all of `bytes` counts as possibly written.
std::size_t memory_run_bytes(const void* begin, std::size_t bytes, bool& never_written);
