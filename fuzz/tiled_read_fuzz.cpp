// Feeds arbitrary bytes to the TMX / TMJ reader as a map file's text: XML when
// it does not start with '{' or '[', JSON otherwise. Whatever they hold, the
// reader must refuse them with a message or give a map whose layers hold
// exactly the map's cells (an infinite map's chunks exactly theirs) and whose
// chains name nodes it has, within a
// bounded depth and without touching memory it does not own. Tileset files
// and images a map names are looked for in a folder that does not exist.
#include "cli/cli_common.h"
#include "cli/tiled_read.h"
#include "model/grid.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const bool json = first != std::string::npos && (text[first] == '{' || text[first] == '[');
    // As import reads a map: a finite map larger than the grids is refused before its layers are decoded.
    TiledReading reading;
    reading.before_layers = [](const TiledMap& m) {
        const bool holdable = m.width >= 1 && m.height >= 1 && m.width <= max_map_cols && m.height <= max_map_rows &&
                              (m.width <= tall_map_cols || m.height <= grid_rows);
        if (!m.infinite && !holdable) fail("larger than the grid");
    };
    TiledMap map;
    try {
        map = read_tiled_map_text(json ? "/nonexistent-tarvilo-fuzz/in.tmj" : "/nonexistent-tarvilo-fuzz/in.tmx", text,
                                  reading);
    } catch (const CommandError&) {
        return 0;  // refused with a message
    }
    const std::size_t cells = static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height);
    for (const TiledLayer& layer : map.layers) {
        if (!map.infinite && layer.gids.size() != cells) std::abort();
        for (const TiledChunk& chunk : layer.chunks)
            if (chunk.gids.size() != static_cast<std::size_t>(chunk.box.cells())) std::abort();
        if (layer.chain.empty() || layer.chain.size() > static_cast<std::size_t>(max_group_depth) + 1) std::abort();
        for (int node : layer.chain)
            if (node < 0 || static_cast<std::size_t>(node) >= map.nodes.size()) std::abort();
    }
    return 0;
}
