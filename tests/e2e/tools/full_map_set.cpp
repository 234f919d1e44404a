// Map sets of the full grid for the end-to-end tests, through the model alone:
//   full_map_set write DIR     writes map1.txt to map3.txt of 99 pages of
//                              200 rows x 1000 columns of 20 px tiles in all three
//                              layers, with no tile-set image ("???")
//   full_map_set settle DIR    finishes or clears away a save of the set in DIR
//                              that was cut short, as the editor does before it
//                              reads a set, and prints the size and a hash of
//                              each of the three files ("-" for a missing one)
#include "full_grid.h"
#include "model/map_set.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

// FNV-1a over the file's bytes, with its size.
static std::string fingerprint(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "-";
    std::uint64_t hash = 1469598103934665603ull, length = 0;
    static char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
        length += static_cast<std::uint64_t>(in.gcount());
    }
    return std::to_string(length) + ":" + std::to_string(hash);
}

static int settle_set(const std::string& dir) {
    if (recover_interrupted_save(dir.c_str()) == SaveRecovery::failed) {
        std::fprintf(stderr, "full_map_set: the save in %s cannot be finished\n", dir.c_str());
        return 1;
    }
    for (const char* name : map_file_names) std::printf("%s ", fingerprint(dir + "/" + name).c_str());
    std::printf("\n");
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) return write_full_grid_set(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "settle") == 0) return settle_set(argv[2]);
    std::fprintf(stderr, "usage: full_map_set write|settle DIR\n");
    return 2;
}
