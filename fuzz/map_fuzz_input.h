// How one fuzz input becomes the three map files, in memory or in the working
// directory; shared by the fuzz target and the unit test that replays kept inputs.
#pragma once

#include "model/map_set.h"

#include <array>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

// Byte 0: 1 leaves out map2.txt, 2 leaves out map3.txt (rare on purpose: an
// absent file empties up to 20 million cells, which slows the search); bytes 1
// and 2 say where the rest is cut into the three files. False for inputs too
// short to say.
inline bool fuzz_map_set_bytes(const std::uint8_t* data, std::size_t size, MapSetBytes& set) {
    if (size < 3) return false;
    const std::uint8_t flags = data[0];
    const std::size_t n = size - 3;
    const std::size_t cut1 = data[1] * n / 255;
    const std::size_t cut2 = cut1 + data[2] * (n - cut1) / 255;
    const char* body = reinterpret_cast<const char*>(data + 3);
    const std::size_t starts[4] = {0, cut1, cut2, n};
    for (int i = 0; i < 3; ++i) {
        set.files[i].assign(body + starts[i], starts[i + 1] - starts[i]);
        set.present[i] = true;
    }
    if (flags == 1) set.present[1] = false;
    if (flags == 2) set.present[2] = false;
    return true;
}

// The same three files written into the working directory.
inline bool write_fuzz_map_files(const std::uint8_t* data, std::size_t size) {
    MapSetBytes set;
    if (!fuzz_map_set_bytes(data, size, set)) return false;
    for (int i = 0; i < 3; ++i) {
        ::unlink(map_file_names[i]);
        if (!set.present[i]) continue;
        std::FILE* file = std::fopen(map_file_names[i], "wb");
        if (!file) return false;
        const std::string& bytes = set.files[i];
        const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (std::fclose(file) != 0 || !written) return false;
    }
    return true;
}
