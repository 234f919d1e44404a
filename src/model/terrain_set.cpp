// Terrain sets and their file; see terrain_set.h. The file is line-oriented
// so that a diff or a merge of two versions reads one line per change:
//
//   set "Desert" kind corner tile 5
//   set "Desert" terrain 1 name "Sand" colour #ff0000 tile 29
//   set "Desert" tile 0 terrains 0,1,0,2,0,1,0,1
//   set "Desert" tile 30 terrains 0,1,0,1,0,1,0,1 probability 0.01
//
// Sets in the order of their names, each with its kind line, its terrains by
// number, then its tiles by number; "probability" only where it is not 1.
#include "model/terrain_set.h"

#include "model/regular_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace {

// Turns terrain sets into text and back, and offers the lookups and changes other code makes on
// them. read_terrain_file reads a file within a size bound and hands its text to
// parse_terrain_sets, which checks it line by line and then each set as a whole; terrain_sets_text
// writes the form the parser reads. Both directions share one rule: the tiles of a set stay sorted
// by number without duplicates, which put_terrain_tile keeps up and TerrainSet::find needs for its
// binary search. flipped_terrains stands apart and works on the eight places of a single tile.
const char* const header_line = "# tarvilo terrain sets: one line per set, terrain and tile, sorted";

// Writes a name so that split_words gets it back as one word: a name of a, quote, b becomes
// "a\"b". A line break inside a name becomes a space, since it would otherwise end the line and
// split the entry in two; such a name does not come back unchanged.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n' || c == '\r') c = ' ';
        out += c;
    }
    return out + "\"";
}

// Without a format or precision, to_chars gives the shortest text that reads back as the same
// double, so 0.01 stays "0.01" and a load and save leaves the line as it was. It also ignores the
// locale, which could otherwise put a comma in the number.
std::string number_text(double v) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, v);
    return error == std::errc() ? std::string(text, end) : "1";
}

// The words of a line: plain words split at spaces, or "quoted" text with \" and \\.
bool split_words(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        // Only a quote at the start of a word opens quoted text; further on in a plain word it is
        // an ordinary character. An empty pair of quotes still gives a word, an empty one.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // The escaped character is taken here, after the test for the closing quote, so \"
                // adds a quote to the word instead of ending it.
                if (c == '\\' && i < line.size()) c = line[i++];
                word += c;
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// Accepts the text only when all of it is a number within low and high, both included: "12x",
// "+5", an empty text and a number too large for long long all fail. The value may have been
// written even when the result is false, so callers use it only after true.
bool whole_number(const std::string& text, long long low, long long high, long long& value) {
    const char* end = text.data() + text.size();
    auto [p, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && p == end && value >= low && value <= high;
}

// from_chars also reads "inf" and "nan" as doubles, so the finite test is needed beside the range.
// Zero is allowed.
bool probability_of(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    auto [p, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && p == end && std::isfinite(value) && value >= 0 && value <= 1e9;
}

bool colour_text(const std::string& text) {
    return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

// Tiles count from 0, so the highest number is one below the limit on their count.
constexpr long long max_tile_number = max_terrain_tiles - 1;

}  // namespace

const char* terrain_kind_name(TerrainKind kind) {
    switch (kind) {
        case TerrainKind::corner: return "corner";
        case TerrainKind::edge: return "edge";
        case TerrainKind::mixed: return "mixed";
    }
    return "corner";
}

std::optional<TerrainKind> terrain_kind_named(const std::string& name) {
    if (name == "corner") return TerrainKind::corner;
    if (name == "edge") return TerrainKind::edge;
    if (name == "mixed") return TerrainKind::mixed;
    return std::nullopt;
}

// Binary search, right only while tiles is sorted by number. The pointer leads into the vector, so
// adding a tile to the set can leave it dangling.
const TerrainTile* TerrainSet::find(std::int32_t tile_number) const {
    auto it = std::lower_bound(tiles.begin(), tiles.end(), tile_number,
                               [](const TerrainTile& t, std::int32_t n) { return t.tile < n; });
    return it != tiles.end() && it->tile == tile_number ? &*it : nullptr;
}

// A linear search, since sets keep the order in which they were added; only the writer sorts by
// name. The pointer is good until a set is added or removed.
TerrainSet* TerrainSets::find(const std::string& name) {
    for (TerrainSet& set : sets)
        if (set.name == name) return &set;
    return nullptr;
}
const TerrainSet* TerrainSets::find(const std::string& name) const {
    for (const TerrainSet& set : sets)
        if (set.name == name) return &set;
    return nullptr;
}

std::string terrain_file_name(const std::string& tileset_image) { return tileset_image + ".terrain"; }

// Inserts at the sorted position, or replaces the tile that has the same number. Tiles added
// through here may come in any order; adding to the vector directly could break the order that
// find relies on.
void put_terrain_tile(TerrainSet& set, const TerrainTile& tile) {
    auto it = std::lower_bound(set.tiles.begin(), set.tiles.end(), tile.tile,
                               [](const TerrainTile& t, std::int32_t n) { return t.tile < n; });
    if (it != set.tiles.end() && it->tile == tile.tile)
        *it = tile;
    else
        set.tiles.insert(it, tile);
}

// Sorts pointers, so the caller's sets keep their own order. The tiles are written as they stand
// in the vector, already by number, and lines the parser did not recognise follow after all the
// sets.
std::string terrain_sets_text(const TerrainSets& sets) {
    std::vector<const TerrainSet*> order;
    for (const TerrainSet& set : sets.sets) order.push_back(&set);
    std::stable_sort(order.begin(), order.end(),
                     [](const TerrainSet* a, const TerrainSet* b) { return a->name < b->name; });
    std::string out = std::string(header_line) + "\n";
    for (const TerrainSet* set : order) {
        const std::string head = "set " + quoted(set->name) + " ";
        out += head + "kind " + terrain_kind_name(set->kind);
        if (set->tile >= 0) out += " tile " + std::to_string(set->tile);
        out += "\n";
        // Terrains are numbered from 1 in the file, because 0 in a tile's list means no terrain:
        // terrains[0] is written as terrain 1.
        for (std::size_t n = 0; n < set->terrains.size(); ++n) {
            const Terrain& t = set->terrains[n];
            out += head + "terrain " + std::to_string(n + 1) + " name " + quoted(t.name) + " colour " + t.colour;
            if (t.tile >= 0) out += " tile " + std::to_string(t.tile);
            if (t.probability != 1.0) out += " probability " + number_text(t.probability);
            out += "\n";
        }
        for (const TerrainTile& tile : set->tiles) {
            out += head + "tile " + std::to_string(tile.tile) + " terrains ";
            for (int p = 0; p < 8; ++p) out.append(p ? "," : "").append(std::to_string(tile.terrains[p]));
            if (tile.probability != 1.0) out += " probability " + number_text(tile.probability);
            out += "\n";
        }
    }
    for (const std::string& line : sets.other_lines) out += line + "\n";
    return out;
}

// Reads each line on its own, then checks what can only be judged once all lines are in. On the
// first fault it returns false with the line and the reason, and sets then holds just what was
// read so far.
bool parse_terrain_sets(const std::string& text, TerrainSets& sets, TerrainFileError& error) {
    sets = {};
    // These two run parallel to sets.sets, one entry per set, and grow together with it. kind_line
    // holds the line where a set was first named, whichever sort of line that was.
    std::vector<bool> has_kind;
    std::vector<int> kind_line;
    std::istringstream in(text);
    std::vector<std::string> w;
    int line_number = 0;
    auto fault = [&](const std::string& what) {
        error = {line_number, what};
        return false;
    };
    for (std::string line; std::getline(in, line);) {
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The writer puts this line out itself; kept among the other lines, it would be doubled by
        // each save.
        if (line == header_line) continue;
        if (!split_words(line, w)) return fault("a quoted name is not closed");
        // Comments and lines of an unknown sort are kept as they are and written back, so saving
        // does not lose them. Empty lines are dropped.
        if (w.size() < 3 || w[0] != "set" || (w[2] != "kind" && w[2] != "terrain" && w[2] != "tile")) {
            if (!line.empty()) sets.other_lines.push_back(line);
            continue;
        }
        // Looked up afresh for every line, since adding a set can move the vector's storage. The
        // lines of a set may therefore be scattered and come in any order.
        TerrainSet* set = sets.find(w[1]);
        if (!set) {
            sets.sets.push_back({});
            set = &sets.sets.back();
            set->name = w[1];
            has_kind.push_back(false);
            kind_line.push_back(line_number);
        }
        const std::size_t index = static_cast<std::size_t>(set - sets.sets.data());
        // The named fields after the line's own number: "name value" pairs.
        auto fields = [&](std::size_t from, std::initializer_list<const char*> names,
                          std::vector<std::optional<std::string>>& values) {
            values.assign(names.size(), std::nullopt);
            if ((w.size() - from) % 2 != 0) return false;
            for (std::size_t i = from; i < w.size(); i += 2) {
                std::size_t k = 0;
                for (const char* name : names) {
                    if (w[i] == name) break;
                    ++k;
                }
                if (k == names.size() || values[k]) return false;
                values[k] = w[i + 1];
            }
            return true;
        };
        std::vector<std::optional<std::string>> v;
        long long number = 0;
        if (w[2] == "kind") {
            if (has_kind[index]) return fault("set " + quoted(set->name) + " has a second kind line");
            if (w.size() < 4 || !terrain_kind_named(w[3]))
                return fault("the kind of set " + quoted(set->name) + " is not corner, edge or mixed");
            set->kind = *terrain_kind_named(w[3]);
            if (!fields(4, {"tile"}, v)) return fault("the kind line of set " + quoted(set->name) + " is malformed");
            if (v[0]) {
                if (!whole_number(*v[0], 0, max_tile_number, number))
                    return fault("the set's tile is not a tile number");
                set->tile = static_cast<int>(number);
            }
            has_kind[index] = true;
        } else if (w[2] == "terrain") {
            if (w.size() < 4 || !whole_number(w[3], 1, max_terrains, number))
                return fault("a terrain number of 1 to " + std::to_string(max_terrains) + " is needed");
            if (!fields(4, {"name", "colour", "tile", "probability"}, v) || !v[0])
                return fault("the terrain line is malformed (name \"...\" colour #rrggbb [tile N] [probability P])");
            // Terrain lines may come out of order: terrain 3 read first makes room for 1 and 2 as
            // unnamed entries, and the check at the end asks for any that were never filled.
            if (set->terrains.size() < static_cast<std::size_t>(number))
                set->terrains.resize(static_cast<std::size_t>(number));
            Terrain& t = set->terrains[static_cast<std::size_t>(number - 1)];
            // A named entry was filled by an earlier line, since an empty name is refused below;
            // an unnamed one is only room made by the resize.
            if (!t.name.empty() || t.tile >= 0)
                return fault("terrain " + std::to_string(number) + " of set " + quoted(set->name) + " is given twice");
            t.name = *v[0];
            if (t.name.empty()) return fault("terrain " + std::to_string(number) + " has no name");
            if (v[1]) {
                if (!colour_text(*v[1])) return fault("the colour " + *v[1] + " is not #rrggbb");
                t.colour = *v[1];
                // Stored in lower case, so #FF0000 and #ff0000 are written alike and cause no
                // difference between files.
                std::transform(t.colour.begin(), t.colour.end(), t.colour.begin(),
                               [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
            }
            if (v[2]) {
                long long tile = 0;
                if (!whole_number(*v[2], 0, max_tile_number, tile))
                    return fault("the terrain's tile is not a tile number");
                t.tile = static_cast<int>(tile);
            }
            if (v[3] && !probability_of(*v[3], t.probability))
                return fault("the probability " + *v[3] + " is not a number of 0 or more");
        } else {
            TerrainTile tile;
            if (w.size() < 4 || !whole_number(w[3], 0, max_tile_number, number))
                return fault("a tile number is needed");
            tile.tile = static_cast<std::int32_t>(number);
            if (!fields(4, {"terrains", "probability"}, v) || !v[0])
                return fault("the tile line is malformed (terrains a,b,c,d,e,f,g,h [probability P])");
            std::vector<std::string> places;
            std::stringstream list(*v[0]);
            for (std::string item; std::getline(list, item, ',');) places.push_back(item);
            if (places.size() != 8) return fault("tile " + std::to_string(number) + " needs eight terrains");
            for (int p = 0; p < 8; ++p) {
                long long t = 0;
                if (!whole_number(places[static_cast<std::size_t>(p)], 0, max_terrains, t))
                    return fault("tile " + std::to_string(number) + ": " + places[static_cast<std::size_t>(p)] +
                                 " is not a terrain number");
                tile.terrains[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(t);
            }
            if (v[1] && !probability_of(*v[1], tile.probability))
                return fault("the probability " + *v[1] + " is not a number of 0 or more");
            // Must come before the insertion, because put_terrain_tile would quietly replace the
            // earlier tile.
            if (set->find(tile.tile))
                return fault("tile " + std::to_string(number) + " of set " + quoted(set->name) + " is given twice");
            put_terrain_tile(*set, tile);
        }
    }
    // Every set complete: a kind, terrains 1..n all named, tiles naming only those.
    for (std::size_t i = 0; i < sets.sets.size(); ++i) {
        const TerrainSet& set = sets.sets[i];
        // A fault found here belongs to no single line, so it is reported at the one that first
        // named the set.
        line_number = kind_line[i];
        if (!has_kind[i]) return fault("set " + quoted(set.name) + " has no kind line");
        for (std::size_t n = 0; n < set.terrains.size(); ++n)
            if (set.terrains[n].name.empty())
                return fault("set " + quoted(set.name) + " lacks terrain " + std::to_string(n + 1));
        // Left to the end because a tile line may come before the terrains it names. Number 0
        // passes as no terrain; with two terrains, 2 passes and 3 is refused.
        for (const TerrainTile& tile : set.tiles)
            for (std::uint8_t t : tile.terrains)
                if (t > set.terrains.size())
                    return fault("set " + quoted(set.name) + ": tile " + std::to_string(tile.tile) + " names terrain " +
                                 std::to_string(t) + ", which the set does not have");
    }
    return true;
}

TerrainFileRead read_terrain_file(const std::string& path, TerrainSets& sets, TerrainFileError& error) {
    sets = {};
    std::string text;
    // Only a file that was read in full goes on to the parser; for the other results sets stays
    // empty and error is not touched.
    switch (read_small_regular_file(path.c_str(), max_terrain_file_bytes, text)) {
        case SmallFileRead::missing: return TerrainFileRead::missing;
        case SmallFileRead::too_large: return TerrainFileRead::too_large;
        case SmallFileRead::read: break;
    }
    return parse_terrain_sets(text, sets, error) ? TerrainFileRead::read : TerrainFileRead::malformed;
}

// The order matters: diagonal first, then horizontal, then vertical. With diagonal and horizontal,
// the top place goes to the left and then to the right, a quarter turn clockwise; mirrored first,
// it would stay at the top and end on the left.
TerrainId flipped_terrains(const TerrainId& t, bool horizontal, bool vertical, bool diagonal) {
    TerrainId out = t;
    // Each flip as the place each place moves to.
    static constexpr int swap_xy[8] = {place_left,  place_bottom_left, place_bottom, place_bottom_right,
                                       place_right, place_top_right,   place_top,    place_top_left};
    static constexpr int mirror_x[8] = {place_top,    place_top_left,     place_left,  place_bottom_left,
                                        place_bottom, place_bottom_right, place_right, place_top_right};
    static constexpr int mirror_y[8] = {place_bottom, place_bottom_right, place_right, place_top_right,
                                        place_top,    place_top_left,     place_left,  place_bottom_left};
    auto apply = [&out](const int(&to)[8]) {
        // Moves into a fresh array, since places trade positions and writing in place would
        // overwrite some before they are read. Each table names every place once, so none is left
        // unset.
        TerrainId moved{};
        for (int p = 0; p < 8; ++p) moved[static_cast<std::size_t>(to[p])] = out[static_cast<std::size_t>(p)];
        out = moved;
    };
    if (diagonal) apply(swap_xy);
    if (horizontal) apply(mirror_x);
    if (vertical) apply(mirror_y);
    return out;
}
