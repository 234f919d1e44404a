// Wang sets in and out; see tiled_terrain.h. A Wang set's colours are the
// terrains, numbered from 1 as the wangids name them; a set with more colours
// than a terrain set holds, or a wangid that is not eight numbers, is passed
// over, as is a tile id below 0.
#include "cli/tiled_terrain.h"

#include <cmath>
#include <map>
#include <sstream>

namespace {

// Brings a colour to the form "#rrggbb" in lower case, so "FF00FF" becomes "#ff00ff" and
// "#80FF0000" becomes "#ff0000". Text that does not fit, an empty one included, gives the grey
// "#808080" rather than an error, so a bad colour never costs the set.
std::string colour_of(std::string text) {
    if (!text.empty() && text[0] != '#') text = "#" + text;
    // The peer may write #aarrggbb: the alpha goes.
    if (text.size() == 9) text = "#" + text.substr(3);
    // The cast to unsigned char matters: tolower is undefined for a negative char, which a byte
    // above 127 can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text.size() != 7) return "#808080";
    for (std::size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return "#808080";
    return text;
}

// Any other type, a missing one included, is read as corner, so an unknown word does not cause the
// set to be skipped.
TerrainKind kind_of(const std::string& type) {
    if (type == "edge") return TerrainKind::edge;
    if (type == "mixed") return TerrainKind::mixed;
    return TerrainKind::corner;
}

// Checks a wangid and copies it into `t`. Each number may be 0 up to `colours`: with two colours
// 0,1,0,2,0,2,0,1 passes, while with one colour the first 2 refuses it. On false `t` may be partly
// written, so the caller must drop the tile.
bool terrains_of(const std::vector<long long>& numbers, std::size_t colours, TerrainId& t) {
    if (numbers.size() != 8) return false;
    for (std::size_t p = 0; p < 8; ++p) {
        if (numbers[p] < 0 || static_cast<std::size_t>(numbers[p]) > colours) return false;
        // The narrowing relies on the range check just above and on the callers having refused
        // sets of more than max_terrains colours.
        t[p] = static_cast<std::uint8_t>(numbers[p]);
    }
    return true;
}

// A weight as a terrain file holds it: 0 up to 1e9; anything else counts as 1.
double sane_probability(double p) { return std::isfinite(p) && p >= 0 && p <= 1e9 ? p : 1.0; }

// Each tile's probability (1 unless the tile-set says otherwise) into the sets' tiles.
void set_probabilities(std::vector<TerrainSet>& sets, const std::map<int, double>& probability) {
    // A tile the map does not name keeps the probability it has, and a map entry for a tile in no
    // set has no effect.
    for (TerrainSet& set : sets)
        for (TerrainTile& tile : set.tiles)
            if (auto it = probability.find(tile.tile); it != probability.end())
                tile.probability = sane_probability(it->second);
}

// Seventeen significant digits are enough for any double to read back as the same value, at the
// price of long text: 0.1 is written as 0.10000000000000001.
std::string number_text(double v) {
    std::ostringstream out;
    out.precision(17);
    out << v;
    return out.str();
}

}  // namespace

// Builds each set whole, colours before tiles since the wangids are checked against the number of
// colours, then lays the probabilities over all of them. A tile-set without wangsets gives an
// empty list, as pugixml's null nodes have no children.
std::vector<TerrainSet> read_xml_terrain_sets(pugi::xml_node tileset, int& skipped) {
    std::vector<TerrainSet> sets;
    skipped = 0;
    for (pugi::xml_node w : tileset.child("wangsets").children("wangset")) {
        TerrainSet set;
        set.name = w.attribute("name").as_string();
        set.kind = kind_of(w.attribute("type").as_string());
        set.tile = w.attribute("tile").as_int(-1);
        for (pugi::xml_node c : w.children("wangcolor"))
            set.terrains.push_back({c.attribute("name").as_string(), colour_of(c.attribute("color").as_string()),
                                    c.attribute("tile").as_int(-1),
                                    sane_probability(c.attribute("probability").as_double(1.0))});
        // Tested before any tile is read; a set with no colours is skipped and counted just like
        // one with too many.
        if (set.terrains.empty() || set.terrains.size() > max_terrains) {
            ++skipped;
            continue;
        }
        for (Terrain& t : set.terrains)
            if (t.name.empty()) t.name = "terrain";
        for (pugi::xml_node t : w.children("wangtile")) {
            TerrainTile tile;
            tile.tile = t.attribute("tileid").as_int(-1);
            // Only the upper limit is tested here; a negative id, or the -1 of a missing one, is
            // stopped by the condition before put_terrain_tile.
            if (tile.tile >= max_terrain_tiles) continue;
            std::vector<long long> numbers;
            std::stringstream list(t.attribute("wangid").as_string());
            for (std::string item; std::getline(list, item, ',');) numbers.push_back(std::atoll(item.c_str()));
            if (tile.tile >= 0 && terrains_of(numbers, set.terrains.size(), tile.terrains)) put_terrain_tile(set, tile);
        }
        sets.push_back(std::move(set));
    }
    // Probabilities stand on the tile-set's own tile elements, not on the wangtiles, so they are
    // gathered once and applied to every set after all are built.
    std::map<int, double> probability;
    for (pugi::xml_node tile : tileset.children("tile"))
        if (pugi::xml_attribute p = tile.attribute("probability"))
            probability[tile.attribute("id").as_int()] = p.as_double(1.0);
    set_probabilities(sets, probability);
    return sets;
}

// Follows the same steps as the XML reader, but checks each value's type before taking it, because
// nlohmann's get throws on a mismatch. A value of the wrong type thus counts as missing.
std::vector<TerrainSet> read_json_terrain_sets(const nlohmann::json& tileset, int& skipped) {
    std::vector<TerrainSet> sets;
    skipped = 0;
    auto number = [](const nlohmann::json& j, const char* key, double otherwise) {
        auto it = j.find(key);
        return it != j.end() && it->is_number() ? it->get<double>() : otherwise;
    };
    // A tile id, -1 for none or for a number no tile can have.
    auto tile_id = [&number](const nlohmann::json& j, const char* key) {
        const double v = number(j, key, -1);
        // The range is tested while the value is still a double, as converting one that does not
        // fit an int is undefined. A fraction is cut: 5.7 gives 5.
        return v >= 0 && v < max_terrain_tiles ? static_cast<int>(v) : -1;
    };
    auto text = [](const nlohmann::json& j, const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto wangsets = tileset.find("wangsets");
    if (wangsets != tileset.end() && wangsets->is_array())
        for (const nlohmann::json& w : *wangsets) {
            if (!w.is_object()) {
                ++skipped;
                continue;
            }
            TerrainSet set;
            set.name = text(w, "name");
            set.kind = kind_of(text(w, "type"));
            set.tile = tile_id(w, "tile");
            if (auto colours = w.find("colors"); colours != w.end() && colours->is_array())
                for (const nlohmann::json& c : *colours)
                    if (c.is_object())
                        set.terrains.push_back({text(c, "name").empty() ? "terrain" : text(c, "name"),
                                                colour_of(text(c, "color")), tile_id(c, "tile"),
                                                sane_probability(number(c, "probability", 1.0))});
            if (set.terrains.empty() || set.terrains.size() > max_terrains) {
                ++skipped;
                continue;
            }
            if (auto tiles = w.find("wangtiles"); tiles != w.end() && tiles->is_array())
                for (const nlohmann::json& t : *tiles) {
                    if (!t.is_object()) continue;
                    TerrainTile tile;
                    tile.tile = tile_id(t, "tileid");
                    std::vector<long long> numbers;
                    if (auto id = t.find("wangid"); id != t.end() && id->is_array())
                        for (const nlohmann::json& n : *id)
                            numbers.push_back(n.is_number_integer() ? n.get<long long>() : -1);
                    if (tile.tile >= 0 && terrains_of(numbers, set.terrains.size(), tile.terrains))
                        put_terrain_tile(set, tile);
                }
            sets.push_back(std::move(set));
        }
    // An entry without a usable id lands under -1, which matches nothing, since only tiles with
    // ids from 0 were put in the sets.
    std::map<int, double> probability;
    if (auto tiles = tileset.find("tiles"); tiles != tileset.end() && tiles->is_array())
        for (const nlohmann::json& tile : *tiles)
            if (tile.is_object() && tile.contains("probability"))
                probability[tile_id(tile, "id")] = number(tile, "probability", 1.0);
    set_probabilities(sets, probability);
    return sets;
}

namespace {

// Escapes text for an attribute in double quotes; an apostrophe needs no escape there. Going
// character by character keeps the ampersands it adds from being escaped again.
std::string xml_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A tile's probability as the tile-set gives it: the first set that holds the tile says.
std::map<int, double> tile_probabilities(const std::vector<TerrainSet>& sets, int tile_count) {
    std::map<int, double> probability;
    for (const TerrainSet& set : sets)
        for (const TerrainTile& tile : set.tiles)
            if (tile.tile < tile_count && tile.probability != 1.0) probability.emplace(tile.tile, tile.probability);
    return probability;
}

// Turns a tile id outside the tile-set into -1, which the readers take as no tile, so a set or
// colour never points past the last tile.
int kept_tile(int tile, int tile_count) { return tile >= 0 && tile < tile_count ? tile : -1; }

}  // namespace

// Writes the tile elements with their probabilities first, then the wangsets, as indented text for
// the caller to place inside its tileset element.
std::string xml_terrain_sets(const std::vector<TerrainSet>& sets, int tile_count) {
    std::string out;
    for (const auto& [tile, p] : tile_probabilities(sets, tile_count))
        out += "  <tile id=\"" + std::to_string(tile) + "\" probability=\"" + number_text(p) + "\"/>\n";
    // The text is still empty here, since the probabilities come from the sets themselves.
    if (sets.empty()) return out;
    out += "  <wangsets>\n";
    for (const TerrainSet& set : sets) {
        out += "   <wangset name=\"" + xml_text(set.name) + "\" type=\"" + terrain_kind_name(set.kind) + "\" tile=\"" +
               std::to_string(kept_tile(set.tile, tile_count)) + "\">\n";
        for (const Terrain& t : set.terrains)
            out += "    <wangcolor name=\"" + xml_text(t.name) + "\" color=\"" + t.colour + "\" tile=\"" +
                   std::to_string(kept_tile(t.tile, tile_count)) + "\" probability=\"" + number_text(t.probability) +
                   "\"/>\n";
        for (const TerrainTile& tile : set.tiles) {
            // Tiles past the end of the tile-set are dropped whole: with a tile_count of 16, ids
            // up to 15 are written.
            if (tile.tile >= tile_count) continue;
            out += "    <wangtile tileid=\"" + std::to_string(tile.tile) + "\" wangid=\"";
            for (int p = 0; p < 8; ++p)
                out.append(p ? "," : "").append(std::to_string(tile.terrains[static_cast<std::size_t>(p)]));
            out += "\"/>\n";
        }
        out += "   </wangset>\n";
    }
    return out + "  </wangsets>\n";
}

// The JSON counterpart of xml_terrain_sets, with the same cuts at `tile_count`. It adds keys to
// the caller's object and leaves out those that would be empty.
void json_terrain_sets(const std::vector<TerrainSet>& sets, int tile_count, nlohmann::ordered_json& tileset) {
    const std::map<int, double> probability = tile_probabilities(sets, tile_count);
    if (!probability.empty()) {
        nlohmann::ordered_json tiles = nlohmann::ordered_json::array();
        for (const auto& [tile, p] : probability) tiles.push_back({{"id", tile}, {"probability", p}});
        // Assigning replaces any "tiles" value the object already had.
        tileset["tiles"] = std::move(tiles);
    }
    if (sets.empty()) return;
    nlohmann::ordered_json wangsets = nlohmann::ordered_json::array();
    for (const TerrainSet& set : sets) {
        nlohmann::ordered_json colours = nlohmann::ordered_json::array(), tiles = nlohmann::ordered_json::array();
        for (const Terrain& t : set.terrains)
            colours.push_back({{"color", t.colour},
                               {"name", t.name},
                               {"probability", t.probability},
                               {"tile", kept_tile(t.tile, tile_count)}});
        for (const TerrainTile& tile : set.tiles) {
            if (tile.tile >= tile_count) continue;
            nlohmann::ordered_json id = nlohmann::ordered_json::array();
            for (std::uint8_t t : tile.terrains) id.push_back(t);
            tiles.push_back({{"tileid", tile.tile}, {"wangid", std::move(id)}});
        }
        wangsets.push_back({{"colors", std::move(colours)},
                            {"name", set.name},
                            {"tile", kept_tile(set.tile, tile_count)},
                            {"type", terrain_kind_name(set.kind)},
                            {"wangtiles", std::move(tiles)}});
    }
    tileset["wangsets"] = std::move(wangsets);
}
