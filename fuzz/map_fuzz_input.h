// How one fuzz input becomes the three map files of the working directory;
// shared by the fuzz target and the unit test that replays kept inputs.
#pragma once

#include "mapfile/map_set.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

// Byte 0: 1 leaves out map2.txt, 2 leaves out map3.txt (rare on purpose: an
// absent file empties up to 20 million cells, which slows the search); bytes 1
// and 2 say where the rest is cut into the three files. False for inputs too
// short to say.
inline bool write_fuzz_map_files(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return false;
    const std::uint8_t flags = data[0];
    const std::size_t n = size - 3;
    const std::size_t cut1 = data[1] * n / 255;
    const std::size_t cut2 = cut1 + data[2] * (n - cut1) / 255;
    const std::uint8_t* body = data + 3;
    const std::size_t starts[4] = {0, cut1, cut2, n};
    for (int i = 0; i < 3; ++i) {
        std::FILE* file = std::fopen(map_file_names[i], "wb");
        if (!file) return false;
        const std::size_t count = starts[i + 1] - starts[i];
        const bool written = count == 0 || std::fwrite(body + starts[i], 1, count, file) == count;
        if (std::fclose(file) != 0 || !written) return false;
    }
    if (flags == 1) ::unlink(map_file_names[1]);
    if (flags == 2) ::unlink(map_file_names[2]);
    return true;
}
