// The run codec: packing runs of cells into pieces, compressing them, and
// unpacking them again.
#include "model/run_codec.h"

#include <utility>

// Runs are cut into parts, given a header and packed into a staging buffer, which is sealed into a
// piece of the pass whenever it fills; reading walks the pieces in the same order. Nothing marks
// where a run ends except its header's count and forms, so a reader must take or skip the values
// of both forms before the next header. The form chosen here comes from the least and greatest
// value, and count must be at least 1 because values[0] is read first.
Form choose_form(const std::int32_t* values, int count) {
    std::int32_t low = values[0], high = values[0];
    for (int i = 1; i < count; ++i) {
        low = values[i] < low ? values[i] : low;
        high = values[i] > high ? values[i] : high;
    }
    if (low == high) return form_constant;
    // Sixteen-bit values are stored plus one, so -1..65534 fills 0..65535 exactly.
    if (low >= -1 && high <= 65534) return form_u16;
    return form_i32;
}

void PassWriter::put_run(int layer, int first, int count, const std::int32_t* old_values,
                         const std::int32_t* new_values, std::int32_t new_value) {
    // A run of 150000 cells becomes parts of 65536, 65536 and 18928, each with its own header and
    // forms.
    while (count > 0) {
        int part = std::min(count, max_run_cells);
        Form old_form = choose_form(old_values, part);
        Form new_form = new_values ? choose_form(new_values, part) : form_constant;
        put_header(layer, old_form, new_form, first, part);
        put_values(old_form, old_values, part, old_values[0]);
        // The last argument matters only for the constant form, where the first value stands for
        // the whole part.
        put_values(new_form, new_values, part, new_values ? new_values[0] : new_value);
        pass_.cells += static_cast<std::uint64_t>(part);
        first += part;
        count -= part;
        old_values += part;
        if (new_values) new_values += part;
    }
}

// The form_none in the header tells the reader that no new values follow, and these cells are not
// added to the pass's count.
void PassWriter::put_before(int layer, int first, int count, const std::int32_t* values) {
    while (count > 0) {
        int part = std::min(count, max_run_cells);
        Form form = choose_form(values, part);
        put_header(layer, form, form_none, first, part);
        put_values(form, values, part, values[0]);
        first += part;
        count -= part;
        values += part;
    }
}

void PassWriter::seal() {
    // Nothing staged makes no piece, so the destructor may seal again after an explicit seal.
    if (used_ == 0) return;
    CellPass::Piece piece;
    piece.raw_size = static_cast<std::uint32_t>(used_);
    std::size_t size = ZSTD_compressCCtx(compressor_, packed_.data(), packed_.size(), staging_.data(), used_, 1);
    const std::uint8_t* source = staging_.data();
    std::size_t stored = used_;
    // A full piece of 262144 bytes must shrink to 229376 or less; otherwise, or when zstd reports
    // an error, the raw bytes are kept.
    if (!ZSTD_isError(size) && compression_pays(size, used_)) {
        piece.compressed = true;
        source = packed_.data();
        stored = size;
    }
    piece.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(stored);
    std::memcpy(piece.bytes.get(), source, stored);
    piece.stored_size = static_cast<std::uint32_t>(stored);
    pass_.pieces.push_back(std::move(piece));
    used_ = 0;
}

void PassWriter::put_values(Form form, const std::int32_t* values, int count, std::int32_t constant) {
    if (form == form_none) return;
    if (form == form_constant) {
        std::uint32_t bits = static_cast<std::uint32_t>(constant);
        // Low byte first. Each byte may seal a piece, so the reader also fetches these one at a
        // time.
        for (int shift = 0; shift < 32; shift += 8) put_byte(static_cast<std::uint8_t>(bits >> shift));
        return;
    }
    const std::size_t width = form_width(form);
    while (count > 0) {
        std::size_t room = (piece_size - used_) / width;
        // Fewer bytes left than one value needs: the piece is sealed short, and its raw_size tells
        // the reader where to stop.
        if (room == 0) {
            seal();
            continue;
        }
        int n = static_cast<int>(std::min<std::size_t>(room, static_cast<std::size_t>(count)));
        std::uint8_t* out = staging_.data() + used_;
        if (form == form_u16) {
            for (int i = 0; i < n; ++i) {
                std::uint16_t packed = static_cast<std::uint16_t>(values[i] + 1);
                std::memcpy(out + 2 * i, &packed, 2);
            }
        } else {
            std::memcpy(out, values, 4 * static_cast<std::size_t>(n));
        }
        used_ += width * static_cast<std::size_t>(n);
        values += n;
        count -= n;
    }
}

// A null out still moves the position past the values, which keeps the stream in step.
void PassReader::get_values(Form form, std::int32_t* out, int count) {
    if (form == form_none) return;
    if (form == form_constant) {
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8) bits |= std::uint32_t{get_byte()} << shift;
        if (out) std::fill(out, out + count, static_cast<std::int32_t>(bits));
        return;
    }
    const std::size_t width = form_width(form);
    while (count > 0) {
        if (left_ == 0) load_next_piece();
        // Pieces end on whole values here, so n is at least 1 and the loop advances.
        int n = static_cast<int>(std::min<std::size_t>(left_ / width, static_cast<std::size_t>(count)));
        if (out) {
            if (form == form_u16) {
                for (int i = 0; i < n; ++i) {
                    std::uint16_t packed;
                    std::memcpy(&packed, at_ + 2 * i, 2);
                    // Widened before the subtraction, so a stored 0 comes back as -1.
                    out[i] = static_cast<std::int32_t>(packed) - 1;
                }
            } else {
                std::memcpy(out, at_, 4 * static_cast<std::size_t>(n));
            }
            out += n;
        }
        at_ += width * static_cast<std::size_t>(n);
        left_ -= width * static_cast<std::size_t>(n);
        count -= n;
    }
}

void PassReader::load_next_piece() {
    const CellPass::Piece& piece = pass_.pieces[next_piece_++];
    if (piece.compressed) {
        ZSTD_decompressDCtx(decompressor_, unpacked_.data(), unpacked_.size(), piece.bytes.get(), piece.stored_size);
        at_ = unpacked_.data();
    } else {
        // Uncompressed pieces are read in place, so the pass must stay unchanged while it is read;
        // compressed ones overwrite the shared buffer at each load.
        at_ = piece.bytes.get();
    }
    left_ = piece.raw_size;
}
