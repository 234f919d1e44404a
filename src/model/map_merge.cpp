// The three-way merge of one map file: the heading fields first, then the
// cells row by row, where a row that one side left as it was takes the other
// side's row whole and only rows changed on both sides are merged cell by cell.
#include "model/map_merge.h"

#include "model/file_calls.h"
#include "model/map_format.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include <sys/stat.h>

namespace {

// What a side says in map1.txt's heading lines, and the pages its file holds.
struct Heading {
    std::string name = no_tileset_name;
    int tile_width = 0, tile_height = 0, cols = 0, rows = 0, pages = 0;
    auto tile_size() const { return std::pair(tile_width, tile_height); }
    auto map_size() const { return std::pair(cols, rows); }
};

std::string name_text(const std::string& name) {
    return name == no_tileset_name ? std::string("none (") + no_tileset_name + ")" : "\"" + name + "\"";
}
std::string pair_text(std::pair<int, int> size) {
    return std::to_string(size.first) + " x " + std::to_string(size.second);
}

// Both sides' values, and the base's where there is one: "ours A, theirs B, base C" and the unit.
template <typename T, typename F>
std::string sides_text(bool no_base, const T& base, const T& ours, const T& theirs, F text, const char* unit) {
    std::string out = "ours " + text(ours) + ", theirs " + text(theirs);
    if (!no_base) out += ", base " + text(base);
    return out + unit;
}

Heading heading_of(const MapDocument& doc) {
    return {doc.tileset_name,  doc.size.tile_width, doc.size.tile_height,
            doc.size.map_cols, doc.size.map_rows,   doc.size.pages};
}

// One field three ways: the value both sides agree on, else the one changed
// against the base; false when both changed it differently (or, without a
// base, when the two sides differ).
template <typename T>
bool merge_field(bool base_empty, const T& base, const T& ours, const T& theirs, T& out) {
    if (ours == theirs || (!base_empty && theirs == base)) {
        out = ours;
        return true;
    }
    if (!base_empty && ours == base) {
        out = theirs;
        return true;
    }
    return false;
}

// The stored cells of one side, row by row over the compared width: a row
// the side holds whole is read where it lies, a shorter or missing one is
// copied into a buffer and filled up with empty cells.
class RowReader {
public:
    RowReader(const MergeSide& side, int width) : width_(width), buffer_(static_cast<std::size_t>(width), 0) {
        if (!side.empty && side.doc) size_ = side.doc->size;
    }
    void use_layer(int layer, const MergeSide& side) {
        grid_ = side.empty || !side.doc ? nullptr : &side.doc->layer(layer);
    }
    const std::uint32_t* row(int page, int row) {
        const int held = grid_ && page <= size_.pages && row < size_.map_rows ? map_row_cells(row, size_.map_cols) : 0;
        const std::uint32_t* cells = held ? grid_->stored() + cell_index(page, row, 0) : nullptr;
        if (held == width_) return cells;
        if (held) std::memcpy(buffer_.data(), cells, static_cast<std::size_t>(held) * sizeof(std::uint32_t));
        std::fill(buffer_.begin() + held, buffer_.end(), 0u);
        return buffer_.data();
    }

private:
    int width_;
    const LayerGrid* grid_ = nullptr;
    MapSize size_{0, 0, 0, 0, 0};
    std::vector<std::uint32_t> buffer_;
};

bool any_cell(const std::uint32_t* cells, int count) {
    for (int i = 0; i < count; ++i)
        if (cells[i]) return true;
    return false;
}

bool same_cells(const std::uint32_t* a, const std::uint32_t* b, int count) {
    return a == b || std::memcmp(a, b, static_cast<std::size_t>(count) * sizeof(std::uint32_t)) == 0;
}

enum class PageTake { cells, ours, theirs };

// What one page's merge saw.
struct PageSeen {
    bool base_any = false, ours_any = false, theirs_any = false;
    bool ours_changed = false, theirs_changed = false;
    bool result_any = false;
};

struct Merger {
    int layer;
    int width, height;  // the compared area: the widest and tallest of the sides
    MapSize out;        // the result's sizes (pages decided at the end)
    RowReader base, ours, theirs;
    LayerGrid& grid;
    std::vector<MergeConflict>& conflicts;
    std::vector<std::uint32_t> merged;

    PageSeen merge_page(int page, PageTake take) {
        PageSeen seen;
        for (int row = 0; row < height; ++row) {
            const std::uint32_t* b = base.row(page, row);
            const std::uint32_t* o = ours.row(page, row);
            const std::uint32_t* t = theirs.row(page, row);
            const bool ours_same = same_cells(o, b, width), theirs_same = same_cells(t, b, width);
            seen.ours_changed |= !ours_same;
            seen.theirs_changed |= !theirs_same;
            if (!seen.base_any) seen.base_any = any_cell(b, width);
            if (!seen.ours_any) seen.ours_any = any_cell(o, width);
            if (!seen.theirs_any) seen.theirs_any = any_cell(t, width);
            const std::uint32_t* row_out;
            if (take == PageTake::ours || (take == PageTake::cells && theirs_same)) {
                row_out = o;
            } else if (take == PageTake::theirs || ours_same || same_cells(o, t, width)) {
                row_out = t;
            } else {
                for (int col = 0; col < width; ++col) {
                    const std::uint32_t bc = b[col], oc = o[col], tc = t[col];
                    if (oc == bc) {
                        merged[col] = tc;
                    } else if (tc == bc || tc == oc) {
                        merged[col] = oc;
                    } else {
                        merged[col] = oc;
                        conflicts.push_back({page, row, col, cell_value(bc), cell_value(oc), cell_value(tc)});
                    }
                }
                row_out = merged.data();
            }
            put_row(page, row, row_out, take != PageTake::cells ? nullptr : b, o, t, seen);
        }
        return seen;
    }

    // The merged row into the result's area; a tile that falls outside it
    // (the other side made the map smaller) is lost, and told as a conflict.
    void put_row(int page, int row, const std::uint32_t* cells, const std::uint32_t* b, const std::uint32_t* o,
                 const std::uint32_t* t, PageSeen& seen) {
        const int kept = row < out.map_rows ? map_row_cells(row, out.map_cols) : 0;
        if (kept) {
            std::memcpy(grid.stored() + cell_index(page, row, 0), cells,
                        static_cast<std::size_t>(kept) * sizeof(std::uint32_t));
            if (!seen.result_any) seen.result_any = any_cell(cells, kept);
        }
        if (!b) return;
        for (int col = kept; col < width; ++col)
            if (cells[col] && (o[col] != b[col] || t[col] != b[col]))
                conflicts.push_back({page, row, col, cell_value(b[col]), cell_value(o[col]), cell_value(t[col])});
    }
};

}  // namespace

MapMerge merge_map_file(int layer, const MergeSide& base, const MergeSide& ours, const MergeSide& theirs,
                        MapDocument& result) {
    MapMerge merge;
    Heading b = base.empty ? Heading{} : heading_of(*base.doc);
    Heading o = ours.empty ? Heading{} : heading_of(*ours.doc);
    Heading t = theirs.empty ? Heading{} : heading_of(*theirs.doc);
    // A side that is gone says nothing of the heading: it stands as the base, or the other side.
    if (ours.empty) o = base.empty ? t : b, o.pages = 0;
    if (theirs.empty) t = base.empty ? o : b, t.pages = 0;
    const bool no_base = base.empty;

    Heading m;
    if (layer == 1) {
        if (!merge_field(no_base, b.name, o.name, t.name, m.name)) {
            merge.whole_file = "the tile-set name changed differently on both sides: " +
                               sides_text(no_base, b.name, o.name, t.name, name_text, "");
            return merge;
        }
        auto tile = o.tile_size();
        if (!merge_field(no_base, b.tile_size(), o.tile_size(), t.tile_size(), tile)) {
            merge.whole_file = "the tile size changed differently on both sides: " +
                               sides_text(no_base, b.tile_size(), o.tile_size(), t.tile_size(), pair_text, " pixels");
            return merge;
        }
        std::tie(m.tile_width, m.tile_height) = tile;
    }
    auto map = o.map_size();
    if (layer != 1) {
        for (const Heading* side : {&b, &o, &t})
            if ((side != &b || !no_base) && side->map_size() != map) {
                merge.whole_file =
                    "the layer files are of different sizes: " +
                    sides_text(no_base, b.map_size(), o.map_size(), t.map_size(), pair_text, " cells (columns x rows)");
                return merge;
            }
    } else if (!merge_field(no_base, b.map_size(), o.map_size(), t.map_size(), map)) {
        merge.whole_file =
            "the map size changed differently on both sides: " +
            sides_text(no_base, b.map_size(), o.map_size(), t.map_size(), pair_text, " cells (columns x rows)");
        return merge;
    }
    std::tie(m.cols, m.rows) = map;
    if (!merge_field(no_base, b.pages, o.pages, t.pages, m.pages)) m.pages = std::max(o.pages, t.pages);

    const int width = std::max({b.cols, o.cols, t.cols}), height = std::max({b.rows, o.rows, t.rows});
    const int pages = std::max({b.pages, o.pages, t.pages});
    Merger merger{layer,
                  width,
                  height,
                  MapSize{m.tile_width, m.tile_height, m.cols, m.rows, 0},
                  RowReader(base, width),
                  RowReader(ours, width),
                  RowReader(theirs, width),
                  result.layer(layer),
                  merge.conflicts,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(width))};
    merger.base.use_layer(layer, base);
    merger.ours.use_layer(layer, ours);
    merger.theirs.use_layer(layer, theirs);

    bool ours_changed = false, theirs_changed = false;
    int last_page_used = 0;
    for (int page = 1; page <= pages; ++page) {
        const std::size_t conflicts_before = merge.conflicts.size();
        PageSeen seen = merger.merge_page(page, PageTake::cells);
        // A page one side emptied and the other changed: the change is kept, whole.
        const bool ours_emptied = seen.base_any && !seen.ours_any && seen.theirs_changed;
        const bool theirs_emptied = seen.base_any && !seen.theirs_any && seen.ours_changed;
        if (ours_emptied != theirs_emptied) {
            merge.conflicts.resize(conflicts_before);
            seen = merger.merge_page(page, ours_emptied ? PageTake::theirs : PageTake::ours);
        }
        ours_changed |= seen.ours_changed;
        theirs_changed |= seen.theirs_changed;
        if (seen.result_any) last_page_used = page;
    }

    // The tile-set or its tile size changed on one side while cells changed on the other.
    if (layer == 1 && !no_base) {
        const bool ours_restyled = o.name != b.name || o.tile_size() != b.tile_size();
        const bool theirs_restyled = t.name != b.name || t.tile_size() != b.tile_size();
        if ((ours_restyled && theirs_changed) || (theirs_restyled && ours_changed)) {
            merge.conflicts.clear();
            const auto style = [](const Heading& h) {
                return name_text(h.name) + " in " + pair_text(h.tile_size()) + " pixels";
            };
            merge.whole_file = std::string("the ") + (ours_restyled ? "ours" : "theirs") +
                               " side changed the tile-set or its tile size while the other changed cells: " +
                               sides_text(no_base, b, o, t, style, "");
            return merge;
        }
    }

    result.tileset_name = m.name;
    result.size = merger.out;
    result.size.pages = std::max(m.pages, last_page_used);
    return merge;
}

bool write_merged_map_file(const std::string& path, const MapDocument& doc, int layer) {
    const std::string temporary = process_temporary(path, merging_tag);
    OutFile out;
    if (!create_out_file(out, temporary.c_str())) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && file_calls.fchmod(out.fd, st.st_mode & 07777) != 0) out.failed = true;
    if (layer == 1) {
        put_bytes(out, doc.tileset_name.data(), doc.tileset_name.size());
        put_bytes(out, "\r\n", 2);
        const std::string sizes = size_line(doc.size);
        put_bytes(out, sizes.data(), sizes.size());
    }
    write_page_blocks(out, doc.layer(layer), doc.size);
    if (!finish_out_file(out, false) || file_calls.rename(temporary.c_str(), path.c_str()) != 0) {
        file_calls.unlink(temporary.c_str());
        return false;
    }
    return true;
}
