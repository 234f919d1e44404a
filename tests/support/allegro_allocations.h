// Counts the allocations Allegro makes through al_malloc and friends that are
// still alive, by the source file that made them, so that a test can see
// whether a screen leaves bitmaps behind on every visit.
#pragma once

#include <cstddef>
#include <string>

namespace harness {

// Routes Allegro's allocations through the counter; call before Allegro starts.
void count_allegro_allocations();
// Live allocations made in Allegro source files whose path contains `file_part`.
std::size_t live_allegro_allocations(const std::string& file_part);

}  // namespace harness
