// One side of a comparison read strictly: the lines of each file counted
// against its sizes before its cells are read with the map set's own reader,
// and what the reader left over or stopped at looked at afterwards.
#include "model/map_side.h"

#include <algorithm>
#include <cstring>

namespace {

// With `hand_back`, the pages counted are handed back every few megabytes.
std::size_t count_lines(std::string_view bytes, bool hand_back = false) {
    std::size_t lines = 0;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    const char* handed = p;
    while (p != end) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!lf) break;
        ++lines;
        p = static_cast<const char*>(lf) + 1;
        if (hand_back && p - handed >= (1 << 22)) {
            hand_back_mapped(bytes.data(), p);
            handed = p;
        }
    }
    if (hand_back) hand_back_mapped(bytes.data(), end);
    return lines;
}

// The 1-based line that byte `offset` lies on.
std::size_t line_of(std::string_view bytes, std::size_t offset) { return 1 + count_lines(bytes.substr(0, offset)); }

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Line `from` onwards: the next line without its CR LF, and where the one after starts.
std::string_view next_line(std::string_view bytes, std::size_t& from) {
    std::size_t lf = bytes.find('\n', from);
    std::size_t stop = lf == std::string_view::npos ? bytes.size() : lf;
    std::string_view line = bytes.substr(from, stop - from);
    from = lf == std::string_view::npos ? bytes.size() : lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// A page line is a bare number; a row line ends with the space after its last field.
bool is_page_line(std::string_view line) {
    if (line.empty()) return false;
    for (char c : line)
        if (c < '0' || c > '9') return false;
    return true;
}

int count_fields(std::string_view line) {
    int fields = 0;
    bool in_field = false;
    for (char c : line) {
        if (!is_space(c) && !in_field) ++fields;
        in_field = !is_space(c);
    }
    return fields;
}

std::string sizes_text(const MapSize& size) {
    return std::to_string(size.map_cols) + " x " + std::to_string(size.map_rows) + " cells, " +
           std::to_string(size.pages) + (size.pages == 1 ? " page" : " pages");
}

// The line count and the last line end of one file against the sizes.
std::string shape_fault(const std::string& label, std::string_view bytes, std::size_t heading_lines,
                        const MapSize& size, bool hand_back) {
    if (!bytes.empty() && bytes.back() != '\n') return label + " is cut short: its last line has no line end";
    const std::size_t want = heading_lines + static_cast<std::size_t>(size.pages) * (size.map_rows + 1);
    const std::size_t have = count_lines(bytes, hand_back);
    if (have == want) return "";
    return label + (have < want ? " is cut short" : " is of another size") + ": it has " + std::to_string(have) +
           " lines where " + sizes_text(size) + " make " + std::to_string(want);
}

// What the cell reader left in one file: stopped early, or more after the last cell.
std::string leftover_fault(const std::string& label, std::string_view bytes, const NumberSource& source) {
    std::size_t at = static_cast<std::size_t>(source.pos - bytes.data());
    while (at < bytes.size() && is_space(bytes[at])) ++at;
    if (source.stopped) {
        if (at >= bytes.size()) return label + " is cut short: its cells end before its sizes say";
        return label + ", line " + std::to_string(line_of(bytes, at)) + ": not a number where a cell should be";
    }
    if (at < bytes.size())
        return label + " is of another size: it goes on past its last cell, at line " +
               std::to_string(line_of(bytes, at));
    return "";
}

}  // namespace

std::uint64_t map_file_byte_bound(const MapSize& size, int layer) {
    // 32 bytes a cell where the writer puts at most cell_field_max, 16 for a line's end.
    const std::uint64_t row_line = static_cast<std::uint64_t>(std::max(size.map_cols, 0)) * 32 + 16;
    const std::uint64_t page = (static_cast<std::uint64_t>(std::max(size.map_rows, 0)) + 1) * row_line;
    return (layer == 1 ? map_file_head_bytes : 0) + static_cast<std::uint64_t>(std::max(size.pages, 0)) * page;
}

std::uint64_t largest_map_file_bytes() {
    // Of the holdable shapes, 1000 rows of 200 columns and 200 rows of 1000 hold the most cells.
    return std::max(map_file_byte_bound({1, 1, tall_map_cols, max_map_rows, max_page}, 1),
                    map_file_byte_bound({1, 1, max_map_cols, grid_rows, max_page}, 1));
}

bool map1_head_size(std::string_view head, MapSize& size) {
    MapSetReader reader;
    reader.in_memory = true;
    use_memory_source(reader.files[0], head.data(), head.size());
    reader.open[0] = true;
    bool too_long = false;
    read_line(reader.files[0], max_name_line, &too_long);
    size = MapSize{-1, -1, -1, -1, -1};
    if (!too_long) read_size_line(reader.files[0], size);
    close_number_source(reader.files[0]);
    return !too_long && map_size_holdable(size);
}

std::string map_file_size_fault(const std::string& label, std::string_view head, std::uint64_t file_size, int layer,
                                const MapSize* set_size) {
    MapSize size;
    std::uint64_t bound = largest_map_file_bytes();
    if (set_size) {
        bound = map_file_byte_bound(*set_size, layer);
    } else if (layer == 1) {
        if (!map1_head_size(head, size)) {
            if (file_size <= map_file_head_bytes) return "";  // read_map_side says what is wrong with its lines
            return label + ": line 2 is not a size line the editor can hold: not a map file";
        }
        bound = map_file_byte_bound(size, 1);
    }
    if (file_size <= bound) return "";
    return label + " is of another size: it has " + std::to_string(file_size) + " bytes, more than " +
           (set_size || layer == 1 ? sizes_text(set_size ? *set_size : size) + " can take"
                                   : std::string("any map file holds")) +
           " (" + std::to_string(bound) + "): not read";
}

int map_file_layer(std::string_view name) {
    const std::string_view tails[3] = {"map1.txt", "map2.txt", "map3.txt"};
    for (int layer = 1; layer <= 3; ++layer)
        if (name.ends_with(tails[layer - 1])) return layer;
    return 0;
}

bool lone_layer_file_size(std::string_view bytes, MapSize& size, std::string& fault) {
    if (bytes.empty() || bytes.back() != '\n') {
        fault = bytes.empty() ? "it is empty" : "it is cut short: its last line has no line end";
        return false;
    }
    std::size_t at = 0;
    if (next_line(bytes, at) != "1") {
        fault = "line 1 is not the page line 1: not a map layer file";
        return false;
    }
    int rows = 0, columns = 0;
    while (at < bytes.size()) {
        std::string_view line = next_line(bytes, at);
        if (is_page_line(line)) break;
        if (rows == 0) columns = count_fields(line);
        if (++rows > max_map_rows) break;
    }
    const std::size_t lines = count_lines(bytes);
    size = MapSize{0, 0, columns, rows, 0};
    if (rows < 1 || columns < 1 || lines % (rows + 1) != 0) {
        fault = "its " + std::to_string(lines) + " lines do not make whole pages of " + std::to_string(columns) +
                " x " + std::to_string(rows) + " cells";
        return false;
    }
    size.pages = static_cast<int>(lines / (rows + 1));
    if (!map_size_holdable(MapSize{1, 1, columns, rows, size.pages})) {
        fault = "its lines make " + sizes_text(size) + ", more than a map holds";
        return false;
    }
    return true;
}

std::string read_map_side(const MapSide& side, MapDocument& doc) {
    MapSize size{-1, -1, -1, -1, -1};  // a field missing from line 2 makes the size unholdable
    const int lone = side.lone_layer;
    if (lone == 2 || lone == 3) {
        std::string fault;
        if (!lone_layer_file_size(side.files[lone - 1], size, fault)) return side.labels[lone - 1] + ": " + fault;
        size.tile_width = size.tile_height = 1;  // a lone layer file has none; the reader wants some
    } else if (!side.present[0]) {
        return "no map1.txt";
    }

    // As open_map_set_bytes opens a set, over the viewed bytes: a map set of
    // hundreds of megabytes is read where it lies, not copied first.
    MapSetReader reader;
    reader.in_memory = true;
    for (int layer = 0; layer < 3; ++layer) {
        reader.open[layer] = side.present[layer];
        if (side.present[layer])
            use_memory_source(reader.files[layer], side.files[layer].data(), side.files[layer].size());
    }
    if (!reader.open[0]) use_memory_source(reader.files[0], "", 0);
    reader.open[0] = true;
    reader.size = size;
    reader.tileset_name = read_line(reader.files[0], max_name_line, &reader.name_line_too_long);
    if (!reader.name_line_too_long) read_size_line(reader.files[0], reader.size);
    if (lone == 0 || lone == 1) {
        const std::string& label = side.labels[0];
        if (reader.name_line_too_long) return label + ": line 1 is longer than any tile-set name: not a map file";
        if (!map_size_holdable(reader.size))
            return label + ": line 2 is not a size line the editor can hold (\"" +
                   size_line(reader.size).substr(0, size_line(reader.size).size() - 2) + "\"): not a map file";
    }
    size = reader.size;
    for (int layer = 0; layer < 3; ++layer) {
        if (!side.present[layer]) continue;
        std::string fault =
            shape_fault(side.labels[layer], side.files[layer], layer == 0 ? 2 : 0, size, side.hand_back);
        if (!fault.empty()) {
            close_map_set(reader);
            return fault;
        }
    }

    open_layer_files(reader);
    if (side.hand_back)
        for (int layer = 0; layer < 3; ++layer)
            if (side.present[layer]) hand_back_as_read(reader.files[layer], side.files[layer].data());
    NumberSource* sources[3];
    LayerGrid* grids[3];
    for (int layer = 0; layer < 3; ++layer) {
        sources[layer] = reader.open[layer] ? &reader.files[layer] : nullptr;
        grids[layer] = &doc.layers[layer];
    }
    read_layer_pages(sources, grids, size);
    std::string fault;
    for (int layer = 0; layer < 3 && fault.empty(); ++layer)
        if (side.present[layer]) fault = leftover_fault(side.labels[layer], side.files[layer], reader.files[layer]);
    close_map_set(reader);
    if (!fault.empty()) return fault;

    doc.size = size;
    doc.tileset_name = lone == 2 || lone == 3 ? no_tileset_name : reader.tileset_name;
    if (lone == 2 || lone == 3) doc.size.tile_width = doc.size.tile_height = 0;
    return "";
}
