// The Wang sets of the peer editors' tile-sets (TSX / TMX <wangsets>, TSJ /
// TMJ "wangsets") read into terrain sets, and written back for an export.
// Tile numbers are the tile-set's own ids.
#pragma once

#include "model/terrain_set.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <string>
#include <vector>

// The <wangsets> of a <tileset>, with the probabilities of its <tile>s;
// `skipped` counts the Wang sets that cannot be read (the older form with
// corner and edge colours, no colours, more colours than a terrain set holds).
std::vector<TerrainSet> read_xml_terrain_sets(pugi::xml_node tileset, int& skipped);
// The "wangsets" of a JSON tileset, with the probabilities of its "tiles".
std::vector<TerrainSet> read_json_terrain_sets(const nlohmann::json& tileset, int& skipped);

// Tiles below `tile_count` only: the <tile> elements that carry a probability
// other than 1, then <wangsets>, indented for the inside of a <tileset>.
std::string xml_terrain_sets(const std::vector<TerrainSet>& sets, int tile_count);
// The same as the "tiles" and "wangsets" of a JSON tileset.
void json_terrain_sets(const std::vector<TerrainSet>& sets, int tile_count, nlohmann::ordered_json& tileset);
