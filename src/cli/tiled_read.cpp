// The TMX and TMJ readers; see tiled_read.h. XML through pugixml, JSON
// through nlohmann::json, zlib and gzip through zlib, zstd through libzstd.
#include "cli/tiled_read.h"

#include "cli/cli_common.h"
#include "cli/tiled_terrain.h"

#include "model/regular_file.h"

#include <zlib.h>
#include <zstd.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Reads a tile map from TMX or TMJ text into a TiledMap. The file's extension picks the reader,
// which takes the map's sizes, then its tilesets, calls the before_layers hook, and last walks the
// layer tree, giving each tile layer a node and a chain of the groups around it. Gids arrive as
// CSV, base64, packed base64, lists or tile elements, and end up as a whole grid, a grid cut to
// the region, or chunks. The region must be set before the layers are read, since it decides how
// much is decoded. Bad input ends in refuse, which does not return.
[[noreturn]] void refuse(const std::string& file, const std::string& what) { fail(file + ": " + what); }

// Compares the last extension only, dot included, after lower-casing it, so "Town.TMX" matches
// ".tmx". The endings themselves are compared as given and must be passed in lower case.
bool has_extension(const std::string& path, std::initializer_list<const char*> endings) {
    std::string e = fs::path(path).extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* ending : endings)
        if (e == ending) return true;
    return false;
}

// Resolves a path named inside a file against that file's folder: "maps/a.tmx" with
// "../tiles/t.png" gives "tiles/t.png". An absolute path replaces the folder, as the path operator
// / does.
std::string beside(const std::string& file, const std::string& relative) {
    return (fs::path(file).parent_path() / relative).lexically_normal().string();
}

// The width is widened before the multiplication, so the product is not computed in int, where a
// large map would overflow.
std::size_t map_cells(const TiledMap& map) { return static_cast<std::size_t>(map.width) * map.height; }

bool csv_separator(char c) { return c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The gid at p when its digits (one to seven) and the byte after them lie in
// the eight bytes at p, read as one word: the bytes less '0' are digits while
// below 10, and the first that is not ends the number (borrows and carries of
// the word's arithmetic only reach the bytes above it). False for anything
// else, which the byte-by-byte reading takes.
inline bool take_short_gid(const char*& p, std::uint32_t& gid) {
    std::uint64_t word;
    // The copy works at any alignment of p, but the caller must have made sure that eight bytes
    // remain. The steps below take the text's first byte as the lowest of the word, as a
    // little-endian load gives it.
    std::memcpy(&word, p, 8);
    const std::uint64_t levels = word - 0x3030303030303030u;
    // A byte of 0 to 9 plus 0x76 stays at or below 0x7F, while 10 gives 0x80, so the top bit marks
    // a non-digit. Bytes that already had their top bit set, such as ',' less '0', are caught by
    // the first operand.
    const std::uint64_t not_digit = (levels | (levels + 0x7676767676767676u)) & 0x8080808080808080u;
    // Eight digits in a row leave no end of the number in view, so the slower loop takes it.
    if (not_digit == 0) return false;
    // The lowest mark sits at bit 8 * count + 7, so dividing the number of zero bits below it by 8
    // gives the digit count. For "12,..." the mark is at bit 23 and count is 2.
    const int count = std::countr_zero(not_digit) / 8;
    if (count == 0 || !csv_separator(p[count])) return false;
    // The digits moved to the top of the word, then combined pairwise: tens, hundreds, ten-thousands.
    std::uint64_t v = levels << (8 * (8 - count));
    // For "12," the shift left by 48 drops the comma and what follows, leaving 1 in byte 6 and 2
    // in byte 7 with zeros as leading digits below. This step makes 1 * 10 + 2 = 12 in byte 6; the
    // next two carry it down to the lowest bits, where it is added to zeros.
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
    v = (v * 10000 + (v >> 32)) & 0x00000000FFFFFFFFu;
    gid = static_cast<std::uint32_t>(v);
    // p moves past the digits only, and only on success. After a false return the caller reads the
    // same number again from its first byte.
    p += count;
    return true;
}

// A count above the map's is told as "more than", because the readers stop early and do not know
// the true number. Callers that only know there is too much pass cells + 1.
[[noreturn]] void refuse_cell_count(const TiledMap& map, const std::string& layer, std::size_t held) {
    const std::size_t cells = map_cells(map);
    refuse(map.file, "layer " + in_quotes(layer) + ": the data holds " +
                         (held > cells ? "more than " + std::to_string(cells) : std::to_string(held)) +
                         " cells, the map has " + std::to_string(cells));
}

// CSV gids: numbers separated by commas and whitespace. `cells` is how many
// the map expects: the reading stops at the number after them, so that `out`
// never holds more than one past them, whatever the text holds.
void parse_csv_gids(const std::string& file, const std::string& layer, const char* text, std::size_t count,
                    std::size_t cells, std::vector<std::uint32_t>& out) {
    const char* p = text;
    const char* const end = text + count;
    // The space follows from the map's size and not from the length of the text.
    out.reserve(cells);
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (p < end) {
        while (p < end && csv_separator(*p)) ++p;
        // The test is "greater than", so one surplus number is still read. With 4 cells and 6
        // numbers, out ends with 5 entries, which is how the caller learns there were too many.
        if (p == end || out.size() > cells) break;
        std::uint32_t short_gid;
        // The fast path needs eight readable bytes, so the last few bytes of the text always go
        // through the loop below.
        if (end - p >= 8 && take_short_gid(p, short_gid)) {
            out.push_back(short_gid);
            continue;
        }
        // The sum is held in 64 bits and the loop stops once it passes 32 bits, so a very long run
        // of digits cannot wrap round to a small gid. 4294967295 is accepted, 4294967296 is
        // refused.
        std::uint64_t gid = 0;
        const char* const start = p;
        while (p < end && digit(*p) && gid <= 0xFFFFFFFFu) gid = gid * 10 + static_cast<std::uint64_t>(*p++ - '0');
        // Three cases end here: no digit at all, such as a minus sign; a number too large for 32
        // bits; and a number followed directly by something that is no separator, such as "12x".
        if (p == start || gid > 0xFFFFFFFFu || (p < end && !csv_separator(*p)))
            refuse(file, "layer " + in_quotes(layer) + ": the CSV data holds something other than tile numbers");
        out.push_back(static_cast<std::uint32_t>(gid));
    }
}

void gids_from_bytes(const std::string& bytes, std::vector<std::uint32_t>& out) {
    // Up to three bytes left over at the end are dropped by the division. The callers have already
    // settled that the byte count is four times the cells they want.
    out.resize(bytes.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
        // Each gid is built lowest byte first, whatever the machine's own byte order: 01 02 00 00
        // gives 513. The last byte is made unsigned before its shift, since 0x80 or more shifted
        // by 24 does not fit a signed int.
        out[i] = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
}

// Decodes a layer that must fill the whole map and refuses any other count. It serves the maps
// read without a region, and the layers of infinite maps that are stored without chunks.
void decode_layer_data(const TiledMap& map, const std::string& layer, const std::string& encoding,
                       const std::string& compression, std::string_view text, std::vector<std::uint32_t>& out) {
    const std::size_t cells = map_cells(map);
    if (encoding == "csv") {
        if (!compression.empty()) refuse(map.file, "layer " + in_quotes(layer) + ": compressed CSV data");
        parse_csv_gids(map.file, layer, text.data(), text.size(), cells, out);
    } else if (encoding == "base64") {
        std::string bytes, raw;
        // Packed data is at most a little larger than the cells it unpacks to.
        const std::size_t most = compression.empty() ? cells * 4 : cells * 8 + 4096;
        if (!decode_base64(text, bytes, most)) {
            // A result longer than the bound is the sign decode_base64 leaves when it stopped for
            // size and not for a bad character. That way the user is told of too many cells, not
            // of broken data.
            if (bytes.size() > most) refuse_cell_count(map, layer, cells + 1);
            refuse(map.file, "layer " + in_quotes(layer) + ": the base64 data is broken");
        }
        if (compression.empty()) {
            raw = std::move(bytes);
        } else if (compression == "zlib" || compression == "gzip" || compression == "zstd") {
            // Exactly cells * 4 bytes must come out. Data that unpacks to fewer or to more fails
            // here, so the size check below matters for the uncompressed case.
            if (!decompress(compression, bytes, cells * 4, raw))
                refuse(map.file, "layer " + in_quotes(layer) + ": the " + compression +
                                     " data does not unpack to the layer's " + std::to_string(cells) + " cells");
        } else {
            refuse(map.file, "layer " + in_quotes(layer) + ": unknown compression " + in_quotes(compression));
        }
        if (raw.size() != cells * 4) refuse_cell_count(map, layer, raw.size() / 4);
        gids_from_bytes(raw, out);
    } else {
        refuse(map.file, "layer " + in_quotes(layer) + ": unknown encoding " + in_quotes(encoding));
    }
    // This catches CSV with too few numbers, and CSV with too many through the one surplus entry
    // parse_csv_gids leaves.
    if (out.size() != cells) refuse_cell_count(map, layer, out.size());
}

// ---- parts of layers: a region's rows, an infinite map's chunks ----

// The text of the first `wanted` CSV numbers (all of it when it holds fewer).
std::string_view first_csv_numbers(std::string_view text, std::size_t wanted) {
    std::size_t seen = 0;
    bool in_number = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool separator = csv_separator(text[i]);
        // A number counts as finished at the separator after it. For "7, 8,9" and 2 wanted, the
        // cut falls at the second comma and gives "7, 8". A last number with no separator behind
        // it is never counted, but then the whole text is returned anyway.
        if (separator && in_number && ++seen == wanted) return text.substr(0, i);
        // Any run of characters that are not separators passes for a number here; parse_csv_gids
        // later refuses what is not made of digits.
        in_number = !separator;
    }
    return text;
}

// Inflates zlib, gzip or zstd data only until `size` bytes have come out;
// false when the data ends or breaks before that.
bool decompress_prefix(const std::string& method, const std::string& data, std::size_t size, std::string& out) {
    // The buffer has its full size from the start, because both libraries write straight into it.
    out.assign(size, '\0');
    if (size == 0) return true;
    if (method == "zstd") {
        ZSTD_DCtx* z = ZSTD_createDCtx();
        if (!z) return false;
        ZSTD_inBuffer in{data.data(), data.size(), 0};
        ZSTD_outBuffer to{out.data(), size, 0};
        while (to.pos < size) {
            const std::size_t before_in = in.pos, before_out = to.pos;
            const std::size_t result = ZSTD_decompressStream(z, &to, &in);
            // The loop has to give up on an error, on a frame that ends before size bytes are out,
            // and on a call that neither reads nor writes anything. Without the last test, cut-off
            // data would keep it turning for ever.
            if (ZSTD_isError(result) || (result == 0 && to.pos < size) || (in.pos == before_in && to.pos == before_out))
                break;
        }
        // Each way out of the loop passes here, so the context is freed on failure as well as on
        // success.
        ZSTD_freeDCtx(z);
        return to.pos == size;
    }
    z_stream z{};
    // 15 is zlib's largest window, and adding 16 makes it expect a gzip header in place of a zlib
    // one.
    if (inflateInit2(&z, method == "gzip" ? 15 + 16 : 15) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(size);
    int result = Z_OK;
    while (result == Z_OK && z.avail_out > 0) result = inflate(&z, Z_SYNC_FLUSH);
    // Only the bytes that came out count. The stream need not have reached its end, so its closing
    // checksum may never be read, unlike in decompress, which demands the end.
    const bool whole = z.total_out == size;
    inflateEnd(&z);
    return whole;
}

// What to do about data no map editor writes.
const std::string save_again = "; open the map in its editor and save it again";

// The first `wanted` of `cells` gids of encoded layer or chunk data: the
// decoding stops once they are out, so it never makes more than `wanted`
// cells (4 bytes each), whatever the data claims.
void decode_first_cells(const std::string& file, const std::string& where, const std::string& encoding,
                        const std::string& compression, std::string_view text, std::size_t cells, std::size_t wanted,
                        std::vector<std::uint32_t>& out) {
    if (encoding == "csv") {
        if (!compression.empty()) refuse(file, where + ": compressed CSV data" + save_again);
        // Cutting the text first means the numbers after the wanted ones are neither read nor
        // checked. When the whole is wanted, the text stays uncut so that a surplus number is
        // noticed.
        const std::string_view part = wanted < cells ? first_csv_numbers(text, wanted) : text;
        try {
            // parse_csv_gids gets `wanted` as its limit. Its own message would set `where`, which
            // already reads as a full place, in quotes as a layer name, so the refusal is caught
            // and worded anew.
            parse_csv_gids(file, where, part.data(), part.size(), wanted, out);
        } catch (const CommandError&) {
            refuse(file, where + ": the CSV data holds something other than tile numbers" + save_again);
        }
    } else if (encoding == "base64") {
        std::string bytes, raw;
        // Packed data is at most a little larger than the cells it unpacks to.
        const std::size_t most = compression.empty() ? cells * 4 : cells * 8 + 4096;
        if (!decode_base64(text, bytes, most)) {
            if (bytes.size() > most)
                refuse(file, where + ": the data holds more than " + std::to_string(cells) + " cells" + save_again);
            refuse(file, where + ": the base64 data is broken" + save_again);
        }
        if (compression.empty()) {
            // Uncompressed data is measured in full even when only a part is wanted, since its
            // length is known once the base64 is decoded. Only then is it cut.
            if (bytes.size() != cells * 4)
                refuse(file, where + ": the data holds " + std::to_string(bytes.size() / 4) + " cells, not " +
                                 std::to_string(cells) + save_again);
            bytes.resize(wanted * 4);
            raw = std::move(bytes);
        } else if (compression == "zlib" || compression == "gzip" || compression == "zstd") {
            // A part stops the unpacking early and leaves the rest unchecked. The whole goes
            // through decompress, which also checks that the data ends exactly there.
            const bool unpacked = wanted < cells ? decompress_prefix(compression, bytes, wanted * 4, raw)
                                                 : decompress(compression, bytes, cells * 4, raw);
            if (!unpacked)
                refuse(file, where + ": the " + compression + " data does not unpack to its " + std::to_string(cells) +
                                 " cells" + save_again);
        } else {
            refuse(file, where + ": unknown compression " + in_quotes(compression) + save_again);
        }
        gids_from_bytes(raw, out);
    } else {
        refuse(file, where + ": unknown encoding " + in_quotes(encoding) + save_again);
    }
    // This can only be CSV read whole, where parse_csv_gids has left one number past the limit.
    if (out.size() > cells)
        refuse(file, where + ": the data holds more than " + std::to_string(cells) + " cells" + save_again);
    if (out.size() < wanted || (wanted == cells && out.size() != cells))
        refuse(file, where + ": the data holds " + std::to_string(out.size()) + " cells, not " + std::to_string(cells) +
                         save_again);
    // With 0 wanted, parse_csv_gids still takes one number before it stops, and this drops it.
    // Otherwise the size is right already.
    out.resize(wanted);
}

// The rows of a finite layer a region needs: up to its last row, of the map's whole width.
std::size_t region_cells(const TiledMap& map) {
    const CellBox& r = *map.region;
    // Rows above the region are counted too, because the data can only be unpacked from its start.
    // On a map of 100 x 50, a region of 10 rows from row 10 needs rows 0 to 19, so 2000 cells. A
    // region wholly above the map gives 0.
    const int last = std::clamp(r.row + r.height, 0, map.height);
    return static_cast<std::size_t>(last) * static_cast<std::size_t>(map.width);
}

// A finite layer's gids, decoded up to the region's last row, cut to the region.
void keep_region(const TiledMap& map, TiledLayer& layer) {
    // The region may reach beyond the map, so only the shared part is kept. Its last row is never
    // past the one region_cells counted, which keeps the copying below inside the decoded gids.
    const CellBox part = map.region->meet({0, 0, map.width, map.height});
    std::vector<std::uint32_t> kept;
    kept.reserve(static_cast<std::size_t>(std::max(0LL, part.cells())));
    for (int row = part.row; row < part.row + part.height; ++row) {
        // The gids still lie in rows of the map's full width, so the row's start is found with
        // map.width, not with the width of the part. On a map 100 wide, row 10 and column 5 start
        // at index 1005.
        const auto* from = layer.gids.data() + static_cast<std::size_t>(row) * map.width + part.col;
        kept.insert(kept.end(), from, from + part.width);
    }
    // From here on gids and box belong together: the first gid is the cell at the box's corner. A
    // region that misses the map leaves both empty.
    layer.gids = std::move(kept);
    layer.box = part;
}

// A chunk as the file places it, refused when it cannot be one.
CellBox chunk_box(const TiledMap& map, const std::string& where, long long x, long long y, long long w, long long h) {
    constexpr long long reach = 1LL << 28;  // cell coordinates far beyond any map kept
    // These limits also let the four values be narrowed to int below. A missing width or height
    // reads as 0 and is refused here, while a missing x or y counts as 0 and passes.
    if (w < 1 || h < 1 || w * h > page_cells || x < -reach || y < -reach || x > reach || y > reach)
        refuse(map.file, where + ": a chunk of " + std::to_string(w) + " x " + std::to_string(h) + " cells at (" +
                             std::to_string(x) + ", " + std::to_string(y) + "), which no map editor writes" +
                             save_again);
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

// Whether a chunk at `box` is to be decoded: it lies in the region, if there is one.
bool chunk_wanted(const TiledMap& map, const CellBox& box) { return !map.region || !box.meet(*map.region).empty(); }

// A decoded chunk kept when it holds a tile, within the cells a layer may hold.
void keep_chunk(TiledMap& map, TiledLayer& layer, TiledChunk chunk) {
    // Empty chunks are left out before the count, so wide stretches without tiles do not use up
    // the limit.
    if (std::all_of(chunk.gids.begin(), chunk.gids.end(), [](std::uint32_t gid) { return gid == 0; })) return;
    // The count runs over all layers of the map and takes a chunk's whole box, even if it holds a
    // single tile or lies only partly in the region.
    map.chunk_cells += chunk.box.cells();
    if (map.chunk_cells > max_chunk_cells)
        refuse(map.file, "layer " + in_quotes(layer.name) + ": the map's chunks that hold tiles pass " +
                             std::to_string(max_chunk_cells) +
                             " cells here, more than the editor reads; import a part of the map with --region "
                             "COL,ROW,WIDTH,HEIGHT");
    layer.chunks.push_back(std::move(chunk));
}

// An infinite map's layer stored whole, as a finite one is: one chunk at the origin.
void keep_unchunked(TiledMap& map, TiledLayer& layer) {
    TiledChunk chunk;
    chunk.box = {0, 0, map.width, map.height};
    chunk.gids = std::move(layer.gids);
    // A vector that was moved from has no promised content, so it is cleared to make the layer's
    // own grid surely empty.
    layer.gids.clear();
    layer.box = {};
    // The layer has been decoded in full by now. If its one chunk does not meet the region it is
    // dropped here, and the layer stays without chunks.
    if (!chunk.box.empty() && chunk_wanted(map, chunk.box)) keep_chunk(map, layer, std::move(chunk));
}

void read_xml_chunks(TiledMap& map, TiledLayer& layer, pugi::xml_node data) {
    // Encoding and compression stand on the data element and hold for each chunk in it.
    const std::string encoding = data.attribute("encoding").as_string();
    const std::string compression = data.attribute("compression").as_string();
    for (pugi::xml_node node : data.children("chunk")) {
        // The position is quoted as the file writes it, so the message also shows a value that is
        // no number.
        const std::string where = "layer " + in_quotes(layer.name) + ", chunk at (" + node.attribute("x").as_string() +
                                  ", " + node.attribute("y").as_string() + ")";
        TiledChunk chunk;
        chunk.box = chunk_box(map, where, node.attribute("x").as_llong(), node.attribute("y").as_llong(),
                              node.attribute("width").as_llong(), node.attribute("height").as_llong());
        // The box is checked and compared with the region before any gid is decoded, so chunks
        // outside the region cost no unpacking. A chunk that lies partly inside is kept whole, not
        // cut.
        if (!chunk_wanted(map, chunk.box)) continue;
        const auto count = static_cast<std::size_t>(chunk.box.cells());
        if (encoding.empty()) {
            for (pugi::xml_node tile : node.children("tile")) {
                // Tile elements after the last cell are ignored here; only too few are refused.
                if (chunk.gids.size() == count) break;
                chunk.gids.push_back(tile.attribute("gid").as_uint());
            }
            if (chunk.gids.size() != count)
                refuse(map.file, where + ": the data holds " + std::to_string(chunk.gids.size()) + " cells, not " +
                                     std::to_string(count) + save_again);
        } else {
            decode_first_cells(map.file, where, encoding, compression, node.text().get(), count, count, chunk.gids);
        }
        keep_chunk(map, layer, std::move(chunk));
    }
}

// ---- XML ----

// The bytes of a map or tileset file, within the bound of its kind.
std::string read_tiled_file(const std::string& path, bool map_file) {
    std::string text;
    const std::size_t bound = map_file ? max_tiled_map_bytes : max_tileset_file_bytes;
    const FileRead outcome = read_bounded_file(path.c_str(), bound, text);
    // A missing file gets its own words, as the general refusal below speaks of the file's size or
    // kind and not of its absence.
    if (outcome == FileRead::missing) refuse(path, "cannot be opened");
    if (outcome != FileRead::read)
        refuse(path, "it " + file_read_refusal(outcome, bound, map_file ? "a map file" : "a tileset file"));
    return text;
}

pugi::xml_document parse_xml(const std::string& path, const std::string& text) {
    pugi::xml_document doc;
    // load_buffer works on a copy of its own, so the document stays valid after `text` is gone.
    // load_xml relies on that, since it passes a temporary.
    pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
    if (!result)
        refuse(path, std::string("not well-formed XML (") + result.description() + " at byte " +
                         std::to_string(result.offset) + ")");
    return doc;
}

pugi::xml_document load_xml(const std::string& path) { return parse_xml(path, read_tiled_file(path, false)); }

// Brings colours to one form for comparing: "#FF00FF" and "ff00ff" both give "ff00ff". Nothing
// checks that the text is a colour.
std::string lower_hex(std::string colour) {
    if (!colour.empty() && colour[0] == '#') colour.erase(0, 1);
    for (char& c : colour) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return colour;
}

// A tint that changes nothing: white, with or without an alpha of ff.
bool plain_tint(const std::string& tint) {
    std::string t = lower_hex(tint);
    return t.empty() || t == "ffffff" || t == "ffffffff";
}

void add_first_frame(TiledTileset& ts, int id, int first) { ts.first_frames.emplace_back(id, first); }

// Fills a tileset from its element, whether embedded in the map or at the root of a file of its
// own. `file` is the one that holds the element, and image paths are resolved against it. firstgid
// is left alone, as it belongs to the map and the caller sets it beforehand.
void read_xml_tileset(const std::string& file, pugi::xml_node node, TiledTileset& ts) {
    ts.file = file;
    ts.name = node.attribute("name").as_string();
    ts.tile_width = node.attribute("tilewidth").as_int();
    ts.tile_height = node.attribute("tileheight").as_int();
    ts.margin = node.attribute("margin").as_int();
    ts.spacing = node.attribute("spacing").as_int();
    ts.tilecount = node.attribute("tilecount").as_int();
    ts.columns = node.attribute("columns").as_int();
    if (pugi::xml_node offset = node.child("tileoffset")) {
        ts.offset_x = offset.attribute("x").as_int();
        ts.offset_y = offset.attribute("y").as_int();
    }
    for (pugi::xml_node tile : node.children("tile")) {
        const int id = tile.attribute("id").as_int();
        // Looking for a child of a missing node gives another empty node in pugixml, so a tile
        // without an animation simply fails the test. Only the first frame is kept.
        if (pugi::xml_node frame = tile.child("animation").child("frame"))
            add_first_frame(ts, id, frame.attribute("tileid").as_int());
        if (pugi::xml_node image = tile.child("image"))
            ts.images.push_back({id, beside(file, image.attribute("source").as_string()),
                                 image.attribute("width").as_int(), image.attribute("height").as_int()});
    }
    pugi::xml_node image = node.child("image");
    if (image && image.attribute("source")) {
        ts.image = beside(file, image.attribute("source").as_string());
        ts.image_width = image.attribute("width").as_int();
        ts.image_height = image.attribute("height").as_int();
        ts.transparent = lower_hex(image.attribute("trans").as_string());
        // A tileset with one image of its own drops the pictures gathered from its tiles. This
        // must come after the tile loop, or they would be added again.
        ts.images.clear();
    }
    ts.terrain_sets = read_xml_terrain_sets(node, ts.terrain_sets_skipped);
}

// A layer's or group's own node; its index goes into the chain of every tile layer under it.
int add_node(TiledMap& map, TiledNode node) {
    map.nodes.push_back(std::move(node));
    // The index is handed out and not a reference, because later nodes can make the vector move
    // its contents.
    return static_cast<int>(map.nodes.size()) - 1;
}

TiledNode xml_node_of(pugi::xml_node node, bool group) {
    TiledNode n;
    n.name = node.attribute("name").as_string();
    n.group = group;
    // Here and below, a missing attribute takes the value that changes nothing: visible, full
    // opacity, no offset, parallax 1. Only what the file really sets raises a flag.
    n.visible = node.attribute("visible").as_int(1) != 0;
    n.faded = node.attribute("opacity").as_double(1.0) < 1.0;
    n.tinted = !plain_tint(node.attribute("tintcolor").as_string());
    n.shifted = node.attribute("offsetx").as_double() != 0 || node.attribute("offsety").as_double() != 0;
    n.parallax = node.attribute("parallaxx").as_double(1.0) != 1.0 || node.attribute("parallaxy").as_double(1.0) != 1.0;
    return n;
}

// A finite layer read for a region: decoded up to the region's last row.
void read_xml_region(const TiledMap& map, TiledLayer& layer, pugi::xml_node data) {
    const std::string where = "layer " + in_quotes(layer.name);
    // `wanted` is what gets decoded, while `cells` is what the data should hold in full and what
    // the messages name.
    const std::size_t cells = static_cast<std::size_t>(map.width) * map.height, wanted = region_cells(map);
    const std::string encoding = data.attribute("encoding").as_string();
    if (encoding.empty()) {
        for (pugi::xml_node tile : data.children("tile")) {
            if (layer.gids.size() == wanted) break;
            layer.gids.push_back(tile.attribute("gid").as_uint());
        }
        if (layer.gids.size() != wanted)
            refuse(map.file, where + ": the data holds " + std::to_string(layer.gids.size()) + " cells, not " +
                                 std::to_string(cells) + save_again);
    } else {
        decode_first_cells(map.file, where, encoding, data.attribute("compression").as_string(), data.text().get(),
                           cells, wanted, layer.gids);
    }
    // Needs the gids in full map rows, as decoded above, and replaces them with the region's.
    keep_region(map, layer);
}

// A tile layer's entry: its node, then the groups holding it (`groups`, outermost first).
TiledLayer tile_layer_of(TiledMap& map, const std::string& name, TiledNode node, const std::vector<int>& groups) {
    TiledLayer layer;
    layer.name = name;
    layer.chain.reserve(groups.size() + 1);
    layer.chain.push_back(add_node(map, std::move(node)));
    // The groups are put in reverse, so the chain runs from the layer outwards. With groups {0, 3}
    // and a new node 5 it is {5, 3, 0}.
    layer.chain.insert(layer.chain.end(), groups.rbegin(), groups.rend());
    // One hidden group anywhere in the chain hides the layer, however the layer itself is marked.
    for (int n : layer.chain) layer.shown = layer.shown && map.nodes[n].visible;
    return layer;
}

void refuse_deep_group(const TiledMap& map, const std::string& name) {
    refuse(map.file, "group " + in_quotes(name) + " lies more than " + std::to_string(max_group_depth) +
                         " groups deep; the editor reads maps whose groups nest at most that deep: flatten its "
                         "groups in the map's editor");
}

void read_xml_tile_layer(TiledMap& map, pugi::xml_node node, const std::vector<int>& groups) {
    const std::string name = node.attribute("name").as_string();
    pugi::xml_node data = node.child("data");
    if (!data) refuse(map.file, "layer " + in_quotes(name) + " has no data");
    TiledLayer layer = tile_layer_of(map, name, xml_node_of(node, false), groups);
    std::string encoding = data.attribute("encoding").as_string();
    // Three ways of reading: chunks, a finite map cut to a region, and the whole grid. An infinite
    // map whose layer has no chunks takes the last way even with a region, and keep_unchunked
    // sorts it out afterwards.
    if (map.infinite && data.child("chunk")) {
        read_xml_chunks(map, layer, data);
    } else if (map.region && !map.infinite) {
        read_xml_region(map, layer, data);
    } else if (encoding.empty()) {
        for (pugi::xml_node tile : data.children("tile")) {
            // Stops at the first tile too many, so the list never grows beyond the map's size.
            if (layer.gids.size() == map_cells(map)) refuse_cell_count(map, name, map_cells(map) + 1);
            layer.gids.push_back(tile.attribute("gid").as_uint());
        }
        if (layer.gids.size() != map_cells(map)) refuse_cell_count(map, name, layer.gids.size());
    } else {
        decode_layer_data(map, name, encoding, data.attribute("compression").as_string(), data.text().get(),
                          layer.gids);
    }
    if (map.infinite && !data.child("chunk")) {
        keep_unchunked(map, layer);
    } else if (!map.infinite && !map.region) {
        // The box is set only for a whole finite layer. With a region keep_region has set it
        // already, and a chunked layer keeps its places in its chunks.
        layer.box = {0, 0, map.width, map.height};
    }
    map.layers.push_back(std::move(layer));
}

// The layers in drawing order, groups walked without recursion: `groups`
// holds the groups around the node met, outermost first.
void read_xml_layers(TiledMap& map, pugi::xml_node root) {
    std::vector<int> groups;
    pugi::xml_node node = root.first_child();
    while (node) {
        const std::string kind = node.name();
        if (kind == "layer") {
            read_xml_tile_layer(map, node, groups);
        } else if (kind == "group") {
            // Counts the groups already open, so a group may have up to max_group_depth - 1 others
            // around it.
            if (static_cast<int>(groups.size()) >= max_group_depth)
                refuse_deep_group(map, node.attribute("name").as_string());
            groups.push_back(add_node(map, xml_node_of(node, true)));
            // Entering a group means going on with its first child while the group stays in
            // `groups`. A group with no children is taken off at once, since the climb below would
            // never leave it.
            if (pugi::xml_node first = node.first_child()) {
                node = first;
                continue;
            }
            groups.pop_back();
        } else if (kind == "objectgroup") {
            ++map.object_layers;
        } else if (kind == "imagelayer") {
            ++map.image_layers;
        }
        // On to the next sibling, climbing out of every group that ends here.
        while (!node.next_sibling() && node.parent() != root) {
            // Only groups are ever entered, so each step up ends exactly one of them and takes one
            // entry off. After the last layer in a group, the node becomes the group itself and
            // the walk goes on with the group's next sibling.
            node = node.parent();
            groups.pop_back();
        }
        // For the last child of the root this is an empty node, which ends the walk.
        node = node.next_sibling();
    }
}

// ---- JSON ----

nlohmann::json parse_json(const std::string& path, const std::string& text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        refuse(path, std::string("not valid JSON: ") + e.what());
    }
}

nlohmann::json load_json(const std::string& path) { return parse_json(path, read_tiled_file(path, false)); }

// A number as an int; 0 when it is missing, not a number, or beyond an int.
int json_int(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return 0;
    // Read as a double first, so that 16.0 is accepted as 16 and the range can be tested.
    // Converting a double beyond int's range straight to int is undefined. Fractions are cut off:
    // 40.7 gives 40.
    const double v = it->get<double>();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? static_cast<int>(v) : 0;
}
std::string json_string(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

double json_number(const nlohmann::json& j, const char* key, double otherwise) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : otherwise;
}

// The id comes from the caller, because it may be a field of the tile or the key the tile is
// stored under.
void read_json_tile(const std::string& file, const nlohmann::json& tile, int id, TiledTileset& ts) {
    auto animation = tile.find("animation");
    if (animation != tile.end() && animation->is_array() && !animation->empty())
        add_first_frame(ts, id, json_int((*animation)[0], "tileid"));
    if (!json_string(tile, "image").empty())
        ts.images.push_back({id, beside(file, json_string(tile, "image")), json_int(tile, "imagewidth"),
                             json_int(tile, "imageheight")});
}

void read_json_tileset(const std::string& file, const nlohmann::json& j, TiledTileset& ts) {
    ts.file = file;
    ts.name = json_string(j, "name");
    ts.tile_width = json_int(j, "tilewidth");
    ts.tile_height = json_int(j, "tileheight");
    ts.margin = json_int(j, "margin");
    ts.spacing = json_int(j, "spacing");
    ts.tilecount = json_int(j, "tilecount");
    ts.columns = json_int(j, "columns");
    if (auto offset = j.find("tileoffset"); offset != j.end() && offset->is_object()) {
        ts.offset_x = json_int(*offset, "x");
        ts.offset_y = json_int(*offset, "y");
    }
    // The tiles' own entries: a list with ids, or in older files an object keyed by id.
    if (auto tiles = j.find("tiles"); tiles != j.end()) {
        if (tiles->is_array()) {
            for (const nlohmann::json& tile : *tiles)
                if (tile.is_object()) read_json_tile(file, tile, json_int(tile, "id"), ts);
        } else if (tiles->is_object()) {
            // A key that is no number counts as id 0, which is what atoi makes of it.
            for (auto it = tiles->begin(); it != tiles->end(); ++it)
                if (it->is_object()) read_json_tile(file, *it, std::atoi(it.key().c_str()), ts);
        }
    }
    if (!json_string(j, "image").empty()) {
        ts.image = beside(file, json_string(j, "image"));
        ts.image_width = json_int(j, "imagewidth");
        ts.image_height = json_int(j, "imageheight");
        ts.transparent = lower_hex(json_string(j, "transparentcolor"));
        // As in the XML reader, the tileset's own image wins over the tiles' pictures, so this has
        // to follow the tiles.
        ts.images.clear();
    }
    ts.terrain_sets = read_json_terrain_sets(j, ts.terrain_sets_skipped);
}

TiledNode json_node_of(const nlohmann::json& node, bool group) {
    TiledNode n;
    n.name = json_string(node, "name");
    n.group = group;
    auto visible = node.find("visible");
    // Only an actual false hides the node; a missing value or one of another type leaves it
    // visible.
    n.visible = visible == node.end() || !visible->is_boolean() || visible->get<bool>();
    n.faded = json_number(node, "opacity", 1.0) < 1.0;
    n.tinted = !plain_tint(json_string(node, "tintcolor"));
    n.shifted = json_number(node, "offsetx", 0) != 0 || json_number(node, "offsety", 0) != 0;
    n.parallax = json_number(node, "parallaxx", 1) != 1 || json_number(node, "parallaxy", 1) != 1;
    return n;
}

// The first `wanted` of `cells` gids of a layer's or chunk's "data": a list of
// numbers, or base64 text in the layer's encoding and compression.
void json_first_cells(const TiledMap& map, const std::string& where, const nlohmann::json& layer,
                      const nlohmann::json& owner, std::size_t cells, std::size_t wanted,
                      std::vector<std::uint32_t>& out) {
    // `owner` is the object with the data, either the layer itself or one of its chunks. Encoding
    // and compression are taken from `layer` in both cases.
    auto data = owner.find("data");
    if (data == owner.end()) refuse(map.file, where + " has no data" + save_again);
    if (data->is_array()) {
        // A list shows its length at once, so it must match in full even when only its first rows
        // are wanted.
        if (data->size() != cells)
            refuse(map.file, where + ": the data holds " + std::to_string(data->size()) + " cells, not " +
                                 std::to_string(cells) + save_again);
        out.reserve(wanted);
        for (const nlohmann::json& gid : *data) {
            if (out.size() == wanted) break;
            // Fractions, strings and nulls are refused before the conversion, which would
            // otherwise round them or throw an error of the JSON library.
            if (!gid.is_number_unsigned() && !gid.is_number_integer())
                refuse(map.file, where + ": the data holds something other than tile numbers" + save_again);
            out.push_back(gid.get<std::uint32_t>());
        }
    } else if (data->is_string()) {
        const std::string encoding = json_string(layer, "encoding");
        // Text without a named encoding is taken as base64.
        decode_first_cells(map.file, where, encoding.empty() ? "base64" : encoding, json_string(layer, "compression"),
                           data->get_ref<const std::string&>(), cells, wanted, out);
    } else {
        refuse(map.file, where + ": its data is neither a list nor base64 text" + save_again);
    }
}

// A layer of an infinite map (its chunks), or of a finite one read for a region.
void read_json_part(TiledMap& map, TiledLayer& layer, const nlohmann::json& node) {
    const std::string where = "layer " + in_quotes(layer.name);
    if (!map.infinite) {
        json_first_cells(map, where, node, node, static_cast<std::size_t>(map.width) * map.height, region_cells(map),
                         layer.gids);
        keep_region(map, layer);
        return;
    }
    auto chunks = node.find("chunks");
    if (chunks == node.end() || !chunks->is_array())
        refuse(map.file, where + " of an infinite map has no chunks" + save_again);
    for (const nlohmann::json& c : *chunks) {
        if (!c.is_object()) refuse(map.file, where + ": a chunk that is not an object" + save_again);
        const auto number = [&c](const char* key) {
            auto it = c.find(key);
            // A missing or fractional value counts as 0. For a width or height chunk_box then
            // refuses the chunk; for x and y it is a valid place.
            return it != c.end() && it->is_number_integer() ? it->get<long long>() : 0LL;
        };
        const std::string at =
            where + ", chunk at (" + std::to_string(number("x")) + ", " + std::to_string(number("y")) + ")";
        TiledChunk chunk;
        chunk.box = chunk_box(map, at, number("x"), number("y"), number("width"), number("height"));
        if (!chunk_wanted(map, chunk.box)) continue;
        const auto count = static_cast<std::size_t>(chunk.box.cells());
        // The layer node is passed for its encoding and the chunk for its data.
        json_first_cells(map, at, node, c, count, count, chunk.gids);
        keep_chunk(map, layer, std::move(chunk));
    }
}

void read_json_tile_layer(TiledMap& map, const nlohmann::json& node, const std::vector<int>& groups) {
    const std::string name = json_string(node, "name");
    TiledLayer layer = tile_layer_of(map, name, json_node_of(node, false), groups);
    // An infinite map's layer without chunks goes on to the whole reading below, region or not.
    if ((map.infinite && node.contains("chunks")) || (map.region && !map.infinite)) {
        read_json_part(map, layer, node);
        map.layers.push_back(std::move(layer));
        return;
    }
    auto data = node.find("data");
    if (data == node.end()) refuse(map.file, "layer " + in_quotes(name) + " has no data");
    if (data->is_array()) {
        // The length is checked before space is reserved or any entry converted.
        if (data->size() != map_cells(map)) refuse_cell_count(map, name, data->size());
        layer.gids.reserve(data->size());
        for (const nlohmann::json& gid : *data) {
            if (!gid.is_number_unsigned() && !gid.is_number_integer())
                refuse(map.file, "layer " + in_quotes(name) + ": the data holds something other than tile numbers");
            layer.gids.push_back(gid.get<std::uint32_t>());
        }
        if (layer.gids.size() != static_cast<std::size_t>(map.width) * map.height)
            refuse(map.file, "layer " + in_quotes(name) + ": the data holds " + std::to_string(layer.gids.size()) +
                                 " cells, the map has " + std::to_string(map.width * map.height));
    } else if (data->is_string()) {
        std::string encoding = json_string(node, "encoding");
        decode_layer_data(map, name, encoding.empty() ? "base64" : encoding, json_string(node, "compression"),
                          data->get_ref<const std::string&>(), layer.gids);
    } else {
        refuse(map.file, "layer " + in_quotes(name) + ": its data is neither a list nor base64 text");
    }
    layer.box = {0, 0, map.width, map.height};
    // Must follow the line above: keep_unchunked moves the gids into a chunk and empties the box
    // again, so an infinite map's layer ends with chunks only.
    if (map.infinite) keep_unchunked(map, layer);
    map.layers.push_back(std::move(layer));
}

// As read_xml_layers: the lists of layers open around the node met are held
// in `open`, each with the place reached in it; `groups` holds their groups.
void read_json_layers(TiledMap& map, const nlohmann::json& layers) {
    struct OpenList {
        // Points into the parsed document, which must stay unchanged and alive for the whole walk.
        const nlohmann::json* list;
        std::size_t next;
    };
    std::vector<OpenList> open;
    std::vector<int> groups;
    if (layers.is_array()) open.push_back({&layers, 0});
    while (!open.empty()) {
        OpenList& at = open.back();
        if (at.next == at.list->size()) {
            open.pop_back();
            // The outermost list belongs to no group, so `open` holds one entry more than
            // `groups`. Closing a list takes a group off only while another list remains open; the
            // last one closed is the map's own.
            if (!groups.empty() && !open.empty()) groups.pop_back();
            continue;
        }
        // The place is moved on before the node is handled, so the walk resumes after a group once
        // its list is closed. `at` must not be used after the push below, which may move the
        // entries of `open`.
        const nlohmann::json& node = (*at.list)[at.next++];
        if (!node.is_object()) continue;
        const std::string kind = json_string(node, "type");
        if (kind == "tilelayer") {
            read_json_tile_layer(map, node, groups);
        } else if (kind == "group") {
            if (static_cast<int>(groups.size()) >= max_group_depth) refuse_deep_group(map, json_string(node, "name"));
            const int group = add_node(map, json_node_of(node, true));
            auto inner = node.find("layers");
            // A group without a list of layers still has its node in the map, but is never opened,
            // so the two stacks stay in step.
            if (inner != node.end() && inner->is_array()) {
                groups.push_back(group);
                open.push_back({&*inner, 0});
            }
        } else if (kind == "objectgroup") {
            ++map.object_layers;
        } else if (kind == "imagelayer") {
            ++map.image_layers;
        }
    }
}

// The orientation check both formats share, with what to do about it.
void check_orientation(const TiledMap& map) {
    if (map.orientation == "orthogonal") return;
    if (map.orientation.empty())
        refuse(map.file,
               "the map names no orientation; only orthogonal maps can be imported: save it again in its editor");
    refuse(map.file, "the map is " + map.orientation +
                         ", which cannot be brought in: the editor draws orthogonal grids only; only orthogonal "
                         "maps can be imported: redraw it on an orthogonal map in its editor to bring it in");
}

// A tileset file a map names: read, or refused naming the map when it is not there.
std::string tileset_file(const std::string& map_file, const std::string& source) {
    // The path is resolved against the map's folder; the message gives both the name in the map
    // and the place looked at, as the two can differ.
    std::string external = beside(map_file, source);
    if (!file_exists(external))
        refuse(map_file, "the tileset file " + in_quotes(source) + " it names is missing (looked for " +
                             in_quotes(external) + "); put it there, or point the map at it in the map's editor");
    return external;
}

TiledMap read_tmx(const std::string& path, const std::string& text, const TiledReading& reading) {
    pugi::xml_document doc = parse_xml(path, text);
    pugi::xml_node root = doc.child("map");
    if (!root) refuse(path, "not a map: its root element is not <map>; give a .tmx map a map editor saved");
    TiledMap map;
    map.file = path;
    map.orientation = root.attribute("orientation").as_string();
    map.infinite = root.attribute("infinite").as_int() != 0;
    map.width = root.attribute("width").as_int();
    map.height = root.attribute("height").as_int();
    map.tile_width = root.attribute("tilewidth").as_int();
    map.tile_height = root.attribute("tileheight").as_int();
    // Done before any tileset is opened, so a map that cannot be used is refused for its
    // orientation and not for a missing tileset file.
    check_orientation(map);
    // Each layer reader looks at map.region, so it must be in place before read_xml_layers.
    map.region = reading.region;
    for (pugi::xml_node node : root.children("tileset")) {
        TiledTileset ts;
        ts.firstgid = node.attribute("firstgid").as_int(1);
        if (pugi::xml_attribute source = node.attribute("source")) {
            std::string external = tileset_file(path, source.as_string());
            // A TMX map may name a JSON tileset, so the tileset's own extension decides. Any other
            // ending is read as XML, while read_tmj falls back to JSON.
            if (has_extension(external, {".tsj", ".json"})) {
                read_json_tileset(external, load_json(external), ts);
            } else {
                // The nodes are only handles into this document, so it has to live until
                // read_xml_tileset has copied what it needs.
                pugi::xml_document tsx = load_xml(external);
                pugi::xml_node inner = tsx.child("tileset");
                if (!inner)
                    refuse(external,
                           "not a tileset: its root element is not <tileset>; point the map at its .tsx in the map's "
                           "editor");
                read_xml_tileset(external, inner, ts);
            }
        } else {
            read_xml_tileset(path, node, ts);
        }
        map.tilesets.push_back(ts);
    }
    // The hook sees the map with its sizes, region and tilesets but with no layers yet, before the
    // costly decoding begins.
    if (reading.before_layers) reading.before_layers(map);
    read_xml_layers(map, root);
    return map;
}

TiledMap read_tmj(const std::string& path, const std::string& text, const TiledReading& reading) {
    nlohmann::json root = parse_json(path, text);
    TiledMap map;
    map.file = path;
    // Older files have no "type"; they are maps when they hold a map's fields.
    const bool map_fields = root.is_object() && !root.contains("type") && root.contains("width") &&
                            root.contains("height") && root.contains("tilewidth") && root.contains("tileheight") &&
                            root.contains("layers");
    // A "type" that is present must be "map", whatever other fields there are. The looser test on
    // fields applies only when there is none.
    if (!map_fields && (!root.is_object() || json_string(root, "type") != "map"))
        refuse(path,
               "not a map: its \"type\" is not \"map\", nor does it hold a map's sizes and layers; give a .tmj "
               "map a map editor saved");
    map.orientation = json_string(root, "orientation");
    map.infinite = root.value("infinite", false);
    map.width = json_int(root, "width");
    map.height = json_int(root, "height");
    map.tile_width = json_int(root, "tilewidth");
    map.tile_height = json_int(root, "tileheight");
    check_orientation(map);
    map.region = reading.region;
    // The check comes first because [] on a JSON object that can be changed would add the missing
    // key.
    if (root.contains("tilesets"))
        for (const nlohmann::json& node : root["tilesets"]) {
            TiledTileset ts;
            ts.firstgid = json_int(node, "firstgid");
            std::string source = json_string(node, "source");
            if (!source.empty()) {
                std::string external = tileset_file(path, source);
                if (has_extension(external, {".tsx", ".xml"})) {
                    pugi::xml_document tsx = load_xml(external);
                    pugi::xml_node inner = tsx.child("tileset");
                    if (!inner)
                        refuse(external,
                               "not a tileset: its root element is not <tileset>; point the map at its .tsx in the "
                               "map's editor");
                    read_xml_tileset(external, inner, ts);
                } else {
                    read_json_tileset(external, load_json(external), ts);
                }
            } else {
                read_json_tileset(path, node, ts);
            }
            map.tilesets.push_back(ts);
        }
    // Called at the same point as in read_tmx, after the tilesets and before any layer.
    if (reading.before_layers) reading.before_layers(map);
    if (auto layers = root.find("layers"); layers != root.end()) read_json_layers(map, *layers);
    return map;
}

}  // namespace

// Decodes base64 into `bytes`, skipping blanks and line ends, and stops at the size bound. False
// means bad text or too much data, and the caller tells the two apart by whether `bytes` is longer
// than max_bytes.
bool decode_base64(std::string_view text, std::string& bytes, std::size_t max_bytes) {
    static const auto table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
        return t;
    }();
    bytes.clear();
    // The bound also limits the space reserved, so a huge text does not claim memory for bytes
    // that will be refused.
    bytes.reserve(std::min(text.size() / 4 * 3, max_bytes) + 3);
    std::uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int v = table[static_cast<unsigned char>(c)];
        // After the first '=' only more of them and blanks may follow. How many there are is not
        // checked, and they may be missing altogether.
        if (v < 0 || padding) return false;
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            // Tested before each full group of four characters, so the output can pass the bound
            // by three bytes at the most.
            if (bytes.size() >= max_bytes) {
                bytes.push_back(0);  // one byte past the bound tells the caller why
                return false;
            }
            bytes.push_back(static_cast<char>(bits >> 16));
            bytes.push_back(static_cast<char>(bits >> 8));
            bytes.push_back(static_cast<char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // One character left over holds 6 bits, too few for a byte. Two hold 12 bits, giving one byte
    // and 4 spare bits; three hold 18, giving two bytes and 2 spare bits.
    if (count == 1) return false;
    if (count == 2) bytes.push_back(static_cast<char>(bits >> 4));
    if (count == 3) {
        bytes.push_back(static_cast<char>(bits >> 10));
        bytes.push_back(static_cast<char>(bits >> 2));
    }
    // The last groups can pass a bound that is no multiple of three: with a bound of 4, eight
    // characters give 6 bytes. The extra bytes stay in place as the sign of too much data.
    return bytes.size() <= max_bytes;
}

// Unpacks data that must give exactly `size` bytes. On false, `out` still has that size but its
// content is of no use.
bool decompress(const std::string& method, const std::string& data, std::size_t size, std::string& out) {
    out.assign(size, '\0');
    if (method == "zstd") {
        std::size_t n = ZSTD_decompress(out.data(), size, data.data(), data.size());
        // The one-shot call reports an error when the data needs more room than `size`; the
        // comparison catches data that gives less.
        return !ZSTD_isError(n) && n == size;
    }
    z_stream z{};
    if (inflateInit2(&z, method == "gzip" ? 15 + 16 : 15) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(size);
    int result = inflate(&z, Z_FINISH);
    // Both tests are needed: data with more to give fills the buffer without reaching its end, and
    // data with less reaches its end before the buffer is full.
    bool whole = result == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    return whole;
}

// The extension is looked at before the file is read, so a file of another kind is refused without
// being opened.
TiledMap read_tiled_map(const std::string& path, const TiledReading& reading) {
    if (has_extension(path, {".tmx", ".xml", ".tmj", ".json"}))
        return read_tiled_map_text(path, read_tiled_file(path, true), reading);
    return read_tiled_map_text(path, "", reading);  // refused for its name
}

// `text` is the map's content, while `path` picks the reader, appears in the messages and is the
// base for the tileset and image paths, so it matters even when the text was not read from it
// here.
TiledMap read_tiled_map_text(const std::string& path, const std::string& text, const TiledReading& reading) {
    if (has_extension(path, {".tmx", ".xml"})) return read_tmx(path, text, reading);
    if (has_extension(path, {".tmj", ".json"})) return read_tmj(path, text, reading);
    refuse(path,
           "neither a .tmx nor a .tmj map; give the maps as .tmx or .tmj files (or export them so from their "
           "editor)");
}

// The cells two boxes share. The far edges lie one past the last cell: {0, 0, 10, 10} and {5, 8,
// 10, 10} meet in {5, 8, 5, 2}. They are added up as long long, since a box far out could pass
// int.
CellBox CellBox::meet(const CellBox& other) const {
    const int left = std::max(col, other.col), top = std::max(row, other.row);
    const long long right =
        std::min(static_cast<long long>(col) + width, static_cast<long long>(other.col) + other.width);
    const long long bottom =
        std::min(static_cast<long long>(row) + height, static_cast<long long>(other.row) + other.height);
    // Boxes that only touch share no cell, so equal edges give the empty box and never a negative
    // size.
    if (right <= left || bottom <= top) return {};
    return {left, top, static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

// The smallest box around both: {0, 0, 16, 16} and {32, 16, 16, 16} join to {0, 0, 48, 32}, gap
// included.
CellBox CellBox::join(const CellBox& other) const {
    // An empty box adds nothing. Without these two tests, a box still empty at the origin would
    // pull the result towards (0, 0).
    if (other.empty()) return *this;
    if (empty()) return other;
    const int left = std::min(col, other.col), top = std::min(row, other.row);
    const long long right =
        std::max(static_cast<long long>(col) + width, static_cast<long long>(other.col) + other.width);
    const long long bottom =
        std::max(static_cast<long long>(row) + height, static_cast<long long>(other.row) + other.height);
    return {left, top, static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

// The box around a layer's tiles, widened to whole blocks of 16 x 16 cells, whatever the size of
// the chunks. A layer without tiles gives an empty box.
CellBox tiled_chunk_bounds(const TiledLayer& layer) {
    constexpr int block = 16;
    // Rounds down for negative cells too, where plain division would round towards zero: -1 and
    // -16 give -16, -17 gives -32, and 20 gives 16.
    const auto floor_block = [](int v) { return v >= 0 ? v / block * block : -((-v + block - 1) / block) * block; };
    CellBox bounds;
    for (const TiledChunk& chunk : layer.chunks)
        for (int y = 0; y < chunk.box.height; ++y) {
            const std::uint32_t* gids = chunk.gids.data() + static_cast<std::size_t>(y) * chunk.box.width;
            for (int x = 0; x < chunk.box.width; ++x) {
                if (gids[x] == 0) continue;
                const CellBox cell{floor_block(chunk.box.col + x), floor_block(chunk.box.row + y), block, block};
                bounds = bounds.join(cell);
                // The rest of this block adds nothing.
                x += block - 1 - (chunk.box.col + x - cell.col);
            }
        }
    return bounds;
}
