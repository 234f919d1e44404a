// One side of a comparison of maps, held as bytes: a whole map set, or one
// lone map file whose layer is known from its name. Read strictly into a map
// document: a file cut short, of another size than its set, or not a map
// file at all is a fault with a message, never cells read as empty.
#pragma once

#include "model/map_document.h"
#include "model/map_set.h"

#include <cstdint>
#include <string>
#include <string_view>

// The bytes are viewed, not held: whoever makes the side keeps them (a file
// mapped into memory, a string) until it is read.
struct MapSide {
    std::string_view files[3];  // a lone file's bytes are in files[lone_layer - 1]
    bool present[3] = {true, false, false};
    int lone_layer = 0;                                            // 0: a map set; 1 to 3: one file of that layer alone
    std::string labels[3] = {"map1.txt", "map2.txt", "map3.txt"};  // how messages name the files
    // The files are private mappings of their own (each from a memory page on)
    // that nobody reads again: their pages are handed back as they are read,
    // so that a side never holds its files and its grids in memory at once.
    bool hand_back = false;

    // Views the files of a map set held in memory.
    void view(const MapSetBytes& set) {
        for (int layer = 0; layer < 3; ++layer) {
            files[layer] = set.files[layer];
            present[layer] = set.present[layer];
        }
    }
};

// The layer a map file's name stands for: 1 to 3 when it ends in "map1.txt",
// "map2.txt" or "map3.txt" (git's temporary copies keep the name at the end); 0 otherwise.
int map_file_layer(std::string_view name);

// The sizes of a lone map2.txt or map3.txt from its lines, which is all it has:
// the page line "1", then the row lines up to the page line "2" (or the end)
// give the rows, the fields of the first row line the columns, and the lines
// of the whole file the pages. The tile sizes stay 0. False with the reason when
// the lines do not make whole pages of one size.
bool lone_layer_file_size(std::string_view bytes, MapSize& size, std::string& fault);

// How many bytes of a map file's start its size is judged from: line 1 at its
// longest and a size line.
constexpr std::size_t map_file_head_bytes = max_name_line + 256;

// The most bytes a map file of `layer` (1 to 3) may hold with `size`: the
// lines its cells make, each cell given room for far more spaces than any
// writer puts there. A larger file is refused before it is read.
std::uint64_t map_file_byte_bound(const MapSize& size, int layer);

// The largest bound of all, for a file whose size cannot be known from its start.
std::uint64_t largest_map_file_bytes();

// The sizes a map1.txt claims in its first bytes `head` (line 1, then the
// size line); false when line 2 is not a size line the editor can hold.
bool map1_head_size(std::string_view head, MapSize& size);

// What is wrong with a map file of `layer` of `file_size` bytes that starts
// with `head`, before it is read: a map1.txt whose size line cannot be held,
// or a file larger than its sizes allow (a lone map2.txt or map3.txt against
// the largest map). `set_size` is its set's size when its map1.txt was judged
// already. Empty when it may be read.
std::string map_file_size_fault(const std::string& label, std::string_view head, std::uint64_t file_size, int layer,
                                const MapSize* set_size = nullptr);

// Reads a side into `doc`, whose grids must be empty. Each file must end with
// a line end, hold exactly the lines and the cells its sizes make, and hold
// only numbers; a lone map2.txt or map3.txt takes its sizes from its lines.
// Empty when all is well, otherwise what is wrong, naming the file and the line.
std::string read_map_side(const MapSide& side, MapDocument& doc);
