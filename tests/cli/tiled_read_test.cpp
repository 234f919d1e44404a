// The TMX / TMJ reader on map texts in memory: groups walked in drawing order
// without recursion, their nesting bounded, and cell counts checked while the
// data is decoded (import checks the map's size before: the hostile inputs' table).
#include "cli/tiled_read.h"
#include "cli/cli_common.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the message of the CommandError thrown while reading, or an empty string when the text is
// read without one. An exception of another type is not caught here and fails the calling test.
std::string refusal(const std::string& path, const std::string& text) {
    try {
        read_tiled_map_text(path, text);
    } catch (const CommandError& e) {
        return e.what();
    }
    return "";
}

// The default size of 2 x 1 gives two cells, matching the two that xml_layer writes; a caller that
// changes the size needs layers with data to fit.
std::string xml_map(const std::string& layers, int width = 2, int height = 1) {
    return "<map orientation=\"orthogonal\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" tilewidth=\"16\" tileheight=\"16\">" + layers + "</map>";
}

// The name goes in unescaped, so it must hold no quote, ampersand or angle bracket.
std::string xml_layer(const std::string& name) {
    return "<layer name=\"" + name + "\"><data encoding=\"csv\">1,2</data></layer>";
}

std::string json_layer(const std::string& name) {
    return "{\"type\":\"tilelayer\",\"name\":\"" + name + "\",\"data\":[1,2]}";
}

// The size is fixed at 2 x 1 to suit json_layer. The caller puts the commas between layers, as the
// text lands in the array as it is.
std::string json_map(const std::string& layers) {
    return "{\"type\":\"map\",\"orientation\":\"orthogonal\",\"width\":2,\"height\":1,\"tilewidth\":16,"
           "\"tileheight\":16,\"layers\":[" +
           layers + "]}";
}

// The names of a layer's chain: the layer, then the groups holding it, innermost first.
std::vector<std::string> chain_names(const TiledMap& map, const TiledLayer& layer) {
    std::vector<std::string> names;
    // A chain holds indices into the map's nodes, where layers and groups both have their names.
    for (int n : layer.chain) names.push_back(map.nodes[static_cast<std::size_t>(n)].name);
    return names;
}

}  // namespace

TEST(TiledRead, GroupsAreWalkedInDrawingOrderInBothFormats) {
    const std::string xml =
        xml_map(xml_layer("a") + "<group name=\"g\" visible=\"0\"><group name=\"h\">" + xml_layer("b") +
                "</group><group name=\"empty\"/>" + xml_layer("c") + "</group>" + xml_layer("d"));
    const std::string json = json_map(json_layer("a") +
                                      ",{\"type\":\"group\",\"name\":\"g\",\"visible\":false,\"layers\":["
                                      "{\"type\":\"group\",\"name\":\"h\",\"layers\":[" +
                                      json_layer("b") + "]},{\"type\":\"group\",\"name\":\"empty\",\"layers\":[]}," +
                                      json_layer("c") + "]}," + json_layer("d"));
    for (const auto& [path, text] : {std::pair{"m.tmx", xml}, std::pair{"m.tmj", json}}) {
        const TiledMap map = read_tiled_map_text(path, text);
        // Groups give no entry of their own, so the empty one leaves no trace and only a, b, c and
        // d count.
        ASSERT_EQ(map.layers.size(), 4u) << path;
        EXPECT_EQ(chain_names(map, map.layers[0]), (std::vector<std::string>{"a"})) << path;
        EXPECT_EQ(chain_names(map, map.layers[1]), (std::vector<std::string>{"b", "h", "g"})) << path;
        EXPECT_EQ(chain_names(map, map.layers[2]), (std::vector<std::string>{"c", "g"})) << path;
        EXPECT_EQ(chain_names(map, map.layers[3]), (std::vector<std::string>{"d"})) << path;
        // Neither b nor c says anything of visibility: they are hidden because g is, and for b
        // that reaches through h, which is not hidden itself.
        const bool shown[] = {true, false, false, true};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(map.layers[static_cast<std::size_t>(i)].shown, shown[i]) << path << i;
    }
}

TEST(TiledRead, GroupsNestAtMostTheLimit) {
    for (int depth : {max_group_depth, max_group_depth + 1}) {
        std::string xml, json;
        for (int i = 0; i < depth; ++i) xml += "<group name=\"g" + std::to_string(i) + "\">";
        xml += xml_layer("deep");
        for (int i = 0; i < depth; ++i) xml += "</group>";
        json = json_layer("deep");
        // Built from the inside out, so the last group wrapped is g0 and the nesting matches the
        // XML: g0 outermost, the highest number around the layer.
        for (int i = depth - 1; i >= 0; --i)
            json = "{\"type\":\"group\",\"name\":\"g" + std::to_string(i) + "\",\"layers\":[" + json + "]}";
        // Numbering starts at 0, so the group named by the limit is the first one too deep. With a
        // limit of 3, g0 to g2 fit and g3 is refused.
        const std::string wanted =
            depth > max_group_depth ? "m.tmx: group \"g" + std::to_string(max_group_depth) + "\" lies more than" : "";
        EXPECT_EQ(refusal("m.tmx", xml_map(xml)).substr(0, wanted.size()), wanted) << depth;
        // Drops the five characters of "m.tmx", since the two formats' messages differ only in the
        // path.
        const std::string json_wanted = wanted.empty() ? "" : "m.tmj" + wanted.substr(5);
        EXPECT_EQ(refusal("m.tmj", json_map(json)).substr(0, json_wanted.size()), json_wanted) << depth;
        if (depth == max_group_depth) {
            // The chain counts the layer itself besides its groups, hence the one more. A refusal
            // at this depth would throw here and fail the test.
            EXPECT_EQ(read_tiled_map_text("m.tmx", xml_map(xml)).layers.at(0).chain.size(),
                      static_cast<std::size_t>(depth) + 1);
        }
    }
}

TEST(TiledRead, DecodingStopsPastTheMapsCells) {
    struct Case {
        std::string text, message;
    };
    // Each map has 2 x 1 cells. A tile element without a gid still counts as a cell, so the second
    // case has three. The last errs the other way: its four bytes make one cell, and too few are
    // refused as well.
    const Case cases[] = {
        {xml_map("<layer name=\"x\"><data encoding=\"csv\">1,2,3</data></layer>"),
         "layer \"x\": the data holds more than 2 cells, the map has 2"},
        {xml_map("<layer name=\"x\"><data><tile gid=\"1\"/><tile/><tile/></data></layer>"),
         "layer \"x\": the data holds more than 2 cells"},
        // Twelve bytes of base64 where the map has eight: refused at the bound, not decoded whole.
        {xml_map("<layer name=\"x\"><data encoding=\"base64\">AQAAAAIAAAADAAAA</data></layer>"),
         "layer \"x\": the data holds more than 2 cells"},
        {xml_map("<layer name=\"x\"><data encoding=\"base64\">AQAAAA==</data></layer>"),
         "layer \"x\": the data holds 1 cells, the map has 2"},
    };
    // The message is looked for anywhere in the text because the path may come before it. A map
    // read without complaint gives an empty string, which fails the search.
    for (const Case& c : cases) EXPECT_NE(refusal("m.tmx", c.text).find(c.message), std::string::npos) << c.message;
    // Exactly as many cells as the map has must pass, with the gids in the order written.
    EXPECT_EQ(read_tiled_map_text("m.tmx", xml_map(xml_layer("ok"))).layers.at(0).gids,
              (std::vector<std::uint32_t>{1, 2}));
}
