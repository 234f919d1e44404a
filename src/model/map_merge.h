// The three-way merge of one map file, cell by cell: a cell changed on one
// side takes that side, changed alike on both takes that value, changed
// differently on both is a conflict that keeps ours. map1.txt's two heading
// lines merge field by field. Pure: documents in, a document and the conflicts out.
#pragma once

#include "model/map_document.h"

#include <cstdint>
#include <string>
#include <vector>

// One side of a merge: a map file read into a document (model/map_side.h). An
// empty side (no file, or an empty one) has every cell empty and no pages.
struct MergeSide {
    const MapDocument* doc = nullptr;
    bool empty = false;
};

struct MergeConflict {
    int page = 0, row = 0, column = 0;
    std::int32_t base = -1, ours = -1, theirs = -1;
    bool operator==(const MergeConflict&) const = default;
};

struct MapMerge {
    // Why the whole file conflicts (ours is then kept as it is); empty when it merged.
    std::string whole_file;
    // The cells changed differently on both sides, by page, row and column; the result keeps ours.
    std::vector<MergeConflict> conflicts;
    bool clean() const { return whole_file.empty() && conflicts.empty(); }
};

// Merges the file of layer `layer` (1: map1.txt with its heading lines; 2 or 3:
// a lone layer file, whose sizes are its lines') into `result`, whose grids must
// be empty. A page that one side emptied (nothing left on it) and the other
// changed is the changed side's page, whole. The result's page count is the
// merged count (the highest of the two when both changed it), raised to the
// highest page that holds anything. The whole file conflicts when the tile-set
// name, the tile size or the map size changed differently on both sides, when
// the tile-set name or tile size changed on one side and cells on the other, and
// when lone layer files are of different sizes; `result` is then not filled.
MapMerge merge_map_file(int layer, const MergeSide& base, const MergeSide& ours, const MergeSide& theirs,
                        MapDocument& result);

// Writes the merged file of layer `layer` over `path` through a temporary beside
// it and a rename, keeping the old file's permission bits (the calls go through
// file_calls). False when anything fails; `path` is then as it was.
bool write_merged_map_file(const std::string& path, const MapDocument& doc, int layer);
