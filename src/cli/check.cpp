// tarvilo check: reads the map set as Load reads it and reports each problem
// on its own line as "file:line: what". It makes its own pass over the bytes
// to know the line of every number, with the reading rules of the loader:
// numbers separated by any whitespace, line 1 of map1.txt a whole line, a
// non-number ending the reading of its file, page lines read but not used.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/image_io.h"

#include "model/grid.h"
#include "model/map_set.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The numbers of one file with their line numbers.
struct Tokens {
    std::string file;
    const char* pos;
    const char* end;
    int line = 1;
};

enum class Token { number, end, junk, out_of_range };

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The next number as read_number takes it; `text` holds what was found when it is not one.
Token next(Tokens& t, std::int64_t& value, std::string& text) {
    while (t.pos < t.end && is_space(*t.pos)) {
        if (*t.pos == '\n') ++t.line;
        ++t.pos;
    }
    if (t.pos == t.end) return Token::end;
    const char* start = t.pos;
    bool negative = false;
    if (*t.pos == '+' || *t.pos == '-') negative = *t.pos++ == '-';
    if (t.pos == t.end || !is_digit(*t.pos)) {
        const char* stop = start;
        while (stop < t.end && !is_space(*stop) && stop - start < 24) ++stop;
        text.assign(start, stop);
        return Token::junk;
    }
    std::int64_t v = 0;
    bool too_big = false;
    while (t.pos < t.end && is_digit(*t.pos)) {
        if (!too_big) {
            v = v * 10 + (*t.pos - '0');
            too_big = v > std::int64_t{INT_MAX} + 1;
        }
        ++t.pos;
    }
    value = negative ? -v : v;
    if (too_big || value > INT_MAX || value < INT_MIN) {
        text.assign(start, std::min<std::size_t>(t.pos - start, 24));
        return Token::out_of_range;
    }
    return Token::number;
}

struct Report {
    int problems = 0;
    void at(const std::string& file, int line, const std::string& what) {
        ++problems;
        std::cout << file << ":" << line << ": " << what << "\n";
    }
    void in(const std::string& file, const std::string& what) {
        ++problems;
        std::cout << file << ": " << what << "\n";
    }
};

// Reports a token that is not a number; the loader stops reading the file there.
void report_bad_token(Report& report, const Tokens& t, Token kind, const std::string& text) {
    if (kind == Token::junk)
        report.at(t.file, t.line, in_quotes(text) + " is not a number; Load stops reading " + t.file + " here");
    else
        report.at(t.file, t.line, in_quotes(text) + " is out of range; Load stops reading " + t.file + " here");
}

const char* const size_names[5] = {"tile width", "tile height", "map columns", "map rows", "pages"};

// Line 2 of map1.txt; false when the cells cannot be checked.
bool check_size_line(Report& report, Tokens& t, MapSize& size) {
    int* fields[5] = {&size.tile_width, &size.tile_height, &size.map_cols, &size.map_rows, &size.pages};
    for (int i = 0; i < 5; ++i) {
        std::int64_t value = 0;
        std::string text;
        Token kind = next(t, value, text);
        if (kind == Token::end) {
            report.at(t.file, t.line, "the file ends in the size line, before its " + std::string(size_names[i]));
            return false;
        }
        if (kind != Token::number) {
            report_bad_token(report, t, kind, text);
            return false;
        }
        *fields[i] = static_cast<int>(value);
    }
    bool holdable = true;
    auto bad = [&](const std::string& what) {
        report.at(t.file, 2, "size line: " + what);
        holdable = false;
    };
    if (size.tile_width < 1 || size.tile_width > max_tile_size)
        bad("tile width " + std::to_string(size.tile_width) + " is not in 1.." + std::to_string(max_tile_size));
    if (size.tile_height < 1 || size.tile_height > max_tile_size)
        bad("tile height " + std::to_string(size.tile_height) + " is not in 1.." + std::to_string(max_tile_size));
    if (size.map_cols < 1 || size.map_cols > max_map_cols)
        bad(std::to_string(size.map_cols) + " map columns is not in 1.." + std::to_string(max_map_cols));
    if (size.map_rows < 1 || size.map_rows > max_map_rows)
        bad(std::to_string(size.map_rows) + " map rows is not in 1.." + std::to_string(max_map_rows));
    if (size.pages < 0 || size.pages > max_page)
        bad(std::to_string(size.pages) + " pages is not in 0.." + std::to_string(max_page));
    if (holdable && !map_size_holdable(size))
        bad("a map of more than " + std::to_string(grid_rows) + " rows can have at most " +
            std::to_string(tall_map_cols) + " columns, not " + std::to_string(size.map_cols));
    return holdable;
}

// How many tiles the tile-set has, or -1 when it cannot be known (problem reported).
long long check_tileset(Report& report, const std::string& name, const MapSize& size) {
    if (!names_tileset(name)) return 1;  // the one-tile placeholder
    if (!file_exists(name)) {
        report.at("map1.txt", 1, "the tile-set image " + in_quotes(name) + " is missing");
        return -1;
    }
    Picture image;
    if (!load_tileset_picture(name, image)) {
        report.in(name, "the tile-set image cannot be decoded");
        return -1;
    }
    long long cols = image.width / size.tile_width, rows = image.height / size.tile_height;
    if (cols * rows == 0)
        report.in(name, "the image (" + std::to_string(image.width) + " x " + std::to_string(image.height) +
                            ") is smaller than one tile of " + std::to_string(size.tile_width) + " x " +
                            std::to_string(size.tile_height));
    return cols * rows;
}

// Cells worth a line each, per file and kind; the rest are counted.
constexpr int listed_cells = 10;

struct CellTally {
    int beyond = 0, not_tile = 0;
};

void check_cell(Report& report, const Tokens& t, std::int64_t v, long long tiles, CellTally& tally, int page, int row,
                int col) {
    std::string where =
        " (page " + std::to_string(page) + ", row " + std::to_string(row) + ", column " + std::to_string(col) + ")";
    if (v < -1) {
        if (++tally.not_tile <= listed_cells)
            report.at(t.file, t.line, std::to_string(v) + " is not a tile number" + where);
    } else if (tiles >= 0 && v >= tiles) {
        if (++tally.beyond <= listed_cells)
            report.at(t.file, t.line,
                      "tile " + std::to_string(v) + " lies beyond the tile-set's " + std::to_string(tiles) + " tiles" +
                          where);
    }
}

void report_tally(Report& report, const std::string& file, const CellTally& tally, long long tiles) {
    if (tally.not_tile > listed_cells)
        report.in(file, std::to_string(tally.not_tile - listed_cells) + " more cells hold no tile number");
    if (tally.beyond > listed_cells)
        report.in(file, std::to_string(tally.beyond - listed_cells) + " more cells lie beyond the tile-set's " +
                            std::to_string(tiles) + " tiles");
    report.problems += std::max(0, tally.not_tile - listed_cells) + std::max(0, tally.beyond - listed_cells);
}

// The page blocks of one file, as far as they go.
void check_pages(Report& report, Tokens& t, const MapSize& size, long long tiles) {
    CellTally tally;
    std::int64_t v = 0;
    std::string text;
    auto ends_early = [&](int page, int row, int col) {
        std::string where = row < 0 ? "before the page line of page " + std::to_string(page)
                                    : "in page " + std::to_string(page) + " at row " + std::to_string(row) +
                                          ", column " + std::to_string(col);
        report.at(t.file, t.line,
                  "the file ends " + where + ", but the size line gives " + std::to_string(size.pages) + " pages of " +
                      std::to_string(size.map_rows) + " x " + std::to_string(size.map_cols) + " cells");
    };
    for (int page = 1; page <= size.pages; ++page) {
        Token kind = next(t, v, text);
        if (kind == Token::end) return ends_early(page, -1, 0), report_tally(report, t.file, tally, tiles);
        if (kind != Token::number)
            return report_bad_token(report, t, kind, text), report_tally(report, t.file, tally, tiles);
        if (v != page)
            report.at(t.file, t.line,
                      "the page line reads " + std::to_string(v) + " where page " + std::to_string(page) + " begins");
        for (int row = 0; row < size.map_rows; ++row)
            for (int col = 0; col < size.map_cols; ++col) {
                kind = next(t, v, text);
                if (kind == Token::end) return ends_early(page, row, col), report_tally(report, t.file, tally, tiles);
                if (kind != Token::number)
                    return report_bad_token(report, t, kind, text), report_tally(report, t.file, tally, tiles);
                check_cell(report, t, v, tiles, tally, page, row, col);
            }
    }
    report_tally(report, t.file, tally, tiles);
    // What follows the last page: more pages than map1.txt gives, or junk.
    int line = 0;
    long long extra = 0;
    for (;;) {
        Token kind = next(t, v, text);
        if (kind == Token::end) break;
        if (extra == 0) line = t.line;
        ++extra;
    }
    if (extra > 0) {
        long long block = 1 + static_cast<long long>(size.map_rows) * size.map_cols;
        report.at(t.file, line,
                  "more follows the " + std::to_string(size.pages) + " pages that map1.txt gives (" +
                      std::to_string(extra) + " more numbers, about " + std::to_string((extra + block - 1) / block) +
                      " pages)");
    }
}

}  // namespace

int run_check(const CheckOptions&) {
    refuse_interrupted_save();
    Report report;
    std::string bytes[3];
    if (!read_whole_file(map_file_names[0], bytes[0])) {
        report.in(map_file_names[0], "missing: there is no map set here");
        return 1;
    }
    Tokens map1{map_file_names[0], bytes[0].data(), bytes[0].data() + bytes[0].size()};
    const char* lf = static_cast<const char*>(std::memchr(map1.pos, '\n', map1.end - map1.pos));
    std::string name(map1.pos, lf ? lf : map1.end);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    map1.pos = lf ? lf + 1 : map1.end;
    map1.line = 2;
    if (name.empty()) report.at(map_file_names[0], 1, "line 1 names no tile-set image (\"???\" stands for none)");
    MapSize size;
    if (!check_size_line(report, map1, size)) return 1;
    long long tiles = name.empty() ? -1 : check_tileset(report, name, size);
    check_pages(report, map1, size, tiles);
    for (int layer = 1; layer < 3; ++layer) {
        if (!read_whole_file(map_file_names[layer], bytes[layer])) continue;  // a layer without tiles
        Tokens t{map_file_names[layer], bytes[layer].data(), bytes[layer].data() + bytes[layer].size()};
        check_pages(report, t, size, tiles);
    }
    if (report.problems == 0) {
        std::cerr << "map set ok: " << size.pages << " pages of " << size.map_cols << " x " << size.map_rows
                  << " cells, tiles of " << size.tile_width << " x " << size.tile_height << "\n";
        return 0;
    }
    std::cerr << report.problems << (report.problems == 1 ? " problem\n" : " problems\n");
    return 1;
}
