// Allegro on memory bitmaps; see image_io.h.
#include "cli/image_io.h"

#include "cli/cli_common.h"

#include "model/file_calls.h"
#include "model/image_probe.h"
#include "model/out_file.h"
#include "model/regular_file.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Turns image files into rows of 32-bit ARGB words and writes such rows out as PNG. Loading opens
// and checks a file by descriptor, decodes that same descriptor with Allegro into a memory bitmap,
// copies the pixels into a Picture and drops the bitmap. Writing takes one of two paths: a whole
// Picture is encoded in memory, or PngRows streams rows through libpng into a temporary that is
// renamed at the end. Composed map rows arrive with colour premultiplied by alpha, and both paths
// divide it out before the PNG is made, since PNG stores straight alpha.
constexpr int memory_format = ALLEGRO_PIXEL_FORMAT_ARGB_8888;

// Allegro's system without a display: every bitmap made from here on lives in memory.
void start_allegro() {
    // Set only after every step below has succeeded, so a later call after a failure tries the
    // start again.
    static bool started = false;
    if (started) return;
    if (!al_init() || !al_init_image_addon()) fail("cannot start Allegro's image support");
    al_set_new_bitmap_flags(static_cast<int>(ALLEGRO_MEMORY_BITMAP) | static_cast<int>(ALLEGRO_NO_PREMULTIPLIED_ALPHA));
    al_set_new_bitmap_format(memory_format);
    started = true;
}

void read_bitmap(ALLEGRO_BITMAP* bitmap, Picture& out) {
    out.width = al_get_bitmap_width(bitmap);
    out.height = al_get_bitmap_height(bitmap);
    // The result is packed without padding: pixel (x, y) is at index y * width + x.
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    // Locking in memory_format makes Allegro hand over ARGB words whatever format the bitmap has,
    // and read-only means nothing is copied back on unlock.
    ALLEGRO_LOCKED_REGION* lock = al_lock_bitmap(bitmap, memory_format, ALLEGRO_LOCK_READONLY);
    if (!lock) fail("cannot read a bitmap in memory");
    // Copied row by row because the lock's pitch may exceed width * 4 or be negative. The signed
    // product keeps a negative pitch working: with pitch -64, row 2 starts 128 bytes before data.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width,
                    static_cast<const char*>(lock->data) + static_cast<long>(y) * lock->pitch,
                    static_cast<std::size_t>(out.width) * 4);
    al_unlock_bitmap(bitmap);
}

// The image's descriptor once it is known to be a regular file within the
// bound whose header promises a size the editor reads; -1 with the fault otherwise.
int open_checked_image(const std::string& name, ImageCheck& check, std::string* fault) {
    std::string ignored;
    // A caller may pass no fault string; the text then goes into a local one, so the branches
    // below need no null test.
    std::string& why = fault ? *fault : ignored;
    FileRead outcome;
    const int fd = open_checked_file(name.c_str(), &outcome);
    if (fd < 0) {
        why = file_read_refusal(outcome, max_image_file_bytes, "an image");
        return -1;
    }
    // The checks run on the open descriptor and not on the name, so the file that was checked is
    // the one decoded even if the name is replaced meanwhile. Each refusal closes the descriptor;
    // on success it passes to the caller, who must close it.
    struct stat st;
    if (file_calls.fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > max_image_file_bytes) {
        why = file_read_refusal(FileRead::too_large, max_image_file_bytes, "an image");
        file_calls.close(fd);
        return -1;
    }
    check = check_image_descriptor(fd);
    if (check.verdict != ImageVerdict::fits) {
        why = image_check_fault(check);
        file_calls.close(fd);
        return -1;
    }
    return fd;
}

// The image decoded into a memory bitmap after those checks; null with the fault otherwise.
ALLEGRO_BITMAP* load_checked_bitmap(const std::string& name, std::string* fault) {
    start_allegro();
    ImageCheck check;
    const int fd = open_checked_image(name, check, fault);
    if (fd < 0) return nullptr;
    ALLEGRO_FILE* file = al_fopen_fd(fd, "rb");
    // A failed al_fopen_fd has not taken over the descriptor, so it is closed here by hand.
    if (!file) {
        file_calls.close(fd);
        if (fault) *fault = "cannot be read";
        return nullptr;
    }
    // The loader is picked by the format found in the header check, not by the file's extension.
    // The flag keeps the colours as stored; otherwise Allegro would multiply them by alpha and the
    // exact values would be lost.
    ALLEGRO_BITMAP* bitmap =
        al_load_bitmap_flags_f(file, image_format_ident(check.format), ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    al_fclose(file);  // closes fd as well
    if (!bitmap && fault) *fault = "cannot be decoded";
    return bitmap;
}

}  // namespace

// Needs neither Allegro nor any decoding, as the size comes from the header check alone. On false,
// width and height are left as they were.
bool image_header_size(const std::string& name, int& width, int& height, std::string* fault) {
    ImageCheck check;
    const int fd = open_checked_image(name, check, fault);
    if (fd < 0) return false;
    file_calls.close(fd);
    width = static_cast<int>(check.width);
    height = static_cast<int>(check.height);
    return true;
}

bool load_tileset_picture(const std::string& name, Picture& out, std::string* fault) {
    ALLEGRO_BITMAP* bitmap = load_checked_bitmap(name, fault);
    if (!bitmap) return false;
    // Pure magenta becomes fully transparent. This has to come before read_bitmap, which copies
    // the pixels as they stand; load_picture differs only in leaving this step out.
    al_convert_mask_to_alpha(bitmap, al_map_rgb(255, 0, 255));
    read_bitmap(bitmap, out);
    al_destroy_bitmap(bitmap);
    return true;
}

bool load_picture(const std::string& name, Picture& out, std::string* fault) {
    ALLEGRO_BITMAP* bitmap = load_checked_bitmap(name, fault);
    if (!bitmap) return false;
    read_bitmap(bitmap, out);
    al_destroy_bitmap(bitmap);
    return true;
}

namespace {

// Most significant byte first, whatever the machine's own order: 258 (0x0102) gives the bytes 00
// 00 01 02.
void put_be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data alone, while the checksum below also covers the four type
    // letters. An empty IEND thus has length 0 but still a checksum over its type.
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    put_be32(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string png_bytes(const Picture& picture) {
    // Eight-bit RGBA rows, each after a filter byte of 0, in one zlib stream.
    std::string raw;
    // One filter byte plus four bytes a pixel for each row: a picture 2 wide and 3 high takes 3 *
    // (2 * 4 + 1) = 27 bytes.
    raw.reserve(static_cast<std::size_t>(picture.height) * (static_cast<std::size_t>(picture.width) * 4 + 1));
    for (int y = 0; y < picture.height; ++y) {
        raw += '\0';
        const std::uint32_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x) {
            // An ARGB word is taken apart into R, G, B, A order: 0x80FF4020 is written as FF 40 20
            // 80.
            const std::uint32_t p = row[x];
            raw += static_cast<char>((p >> 16) & 0xff);
            raw += static_cast<char>((p >> 8) & 0xff);
            raw += static_cast<char>(p & 0xff);
            raw += static_cast<char>(p >> 24);
        }
    }
    // Holds the worst-case room on the way into compress2 and the true length on the way out,
    // which is why packed is cut to it afterwards.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        fail("cannot compress a " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
             " picture in memory");
    packed.resize(packed_size);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    put_be32(header, static_cast<std::uint32_t>(picture.width));
    put_be32(header, static_cast<std::uint32_t>(picture.height));
    // The explicit length 5 keeps the zero bytes; built from the literal alone, the string would
    // end after the first two. With the two sizes the header comes to 13 bytes.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter choice, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", "");
    return png;
}

void save_png(const std::string& path, const Picture& picture) { write_file_atomically(path, png_bytes(picture)); }

bool question_mark_glyph(const std::string& font_file, int tw, int th, GlyphMask& out) {
    if (small_marker_cell(tw, th)) {  // the map view's pixel "?" needs no font
        out = small_question_mark(tw, th);
        return true;
    }
    start_allegro();
    static bool fonts_started = false;
    // A failed start leaves the flag false, so the next call tries again. Here and below a failure
    // is returned as false instead of ending in fail.
    if (!fonts_started && !(al_init_font_addon() && al_init_ttf_addon())) return false;
    fonts_started = true;
    ALLEGRO_FONT* font = al_load_ttf_font(font_file.c_str(), 20, 0);
    if (!font) return false;
    // Drawn white on a transparent picture with room all round, exactly where
    // the map view puts it relative to the cell's corner; the alpha left is the coverage.
    const int margin = 64;
    // For a 32 x 24 cell the picture is 160 x 152 and the text is centred on x = 64 + 16 = 80 with
    // its top at y = 64 + 8 - 2 = 70. The margin goes to glyph_mask_of too, so that it can find
    // the cell's corner again.
    int w = tw + 2 * margin, h = th + 2 * margin;
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(w, h);
    if (!bitmap) {
        al_destroy_font(font);
        return false;
    }
    // The drawing target is global state to the caller, so it is put back before the bitmap is
    // read and destroyed.
    ALLEGRO_BITMAP* before = al_get_target_bitmap();
    al_set_target_bitmap(bitmap);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    al_draw_text(font, al_map_rgb(255, 255, 255), margin + tw / 2, margin + th / 3 - 2, ALLEGRO_ALIGN_CENTRE, "?");
    al_set_target_bitmap(before);
    Picture drawn;
    read_bitmap(bitmap, drawn);
    al_destroy_bitmap(bitmap);
    al_destroy_font(font);
    out = glyph_mask_of(drawn.pixels, w, h, margin);
    return true;
}

bool tileset_pixels(bool named, const std::string& path, const MapSize& size, PixelSource& out, std::string* fault) {
    // Without a named image the source is a single tile of one opaque colour: a 16 x 16 tile gives
    // 256 equal pixels.
    if (!named) {
        out.width = size.tile_width;
        out.height = size.tile_height;
        out.pixels.assign(static_cast<std::size_t>(size.tile_width) * size.tile_height, pack_rgba(58, 88, 88, 255));
        return true;
    }
    Picture image;
    if (!load_tileset_picture(path, image, fault)) return false;
    out.width = image.width;
    out.height = image.height;
    out.pixels = std::move(image.pixels);
    // Applied after the mask colour has turned transparent, so the mapping sees the final alpha of
    // each pixel.
    for (std::uint32_t& p : out.pixels) p = tileset_drawing_pixel(p);
    return true;
}

Picture compose_picture(const MapPictureSpec& layout, int out_width, int out_height) {
    const long long width = picture_width(layout), height = picture_height(layout);
    Picture picture;
    picture.width = out_width;
    picture.height = out_height;
    if (out_width == width && out_height == height) {
        // At full size the rows are appended in the order they come, so compose_map_picture must
        // deliver them from top to bottom.
        picture.pixels.reserve(static_cast<std::size_t>(width) * height);
        compose_map_picture(
            layout, [&](const std::uint32_t* row) { picture.pixels.insert(picture.pixels.end(), row, row + width); });
    } else {
        BoxShrinker shrinker(static_cast<int>(width), static_cast<int>(height), out_width, out_height);
        compose_map_picture(layout, [&](const std::uint32_t* row) { shrinker.add_row(row); });
        picture.pixels = shrinker.pixels();
    }
    // Done once on the final pixels: shrinking works on premultiplied rows, so that transparent
    // pixels do not bleed their colour into the result.
    unpremultiply(picture.pixels);
    return picture;
}

// ---- PNG row by row ----

struct PngRows::Writer {
    // Non-null means the temporary is still open and unfinished, which is what the destructor goes
    // by when it deletes it.
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Once set it stays set, and PNG_GUARDED then skips its body. A failure in add therefore goes
    // unreported until finish looks at the flag.
    bool failed = false;
};

// libpng reports a failure by a jump back to the call that set it up.
#define PNG_GUARDED(writer, body)                         \
    do {                                                  \
        if (!(writer)->failed) {                          \
            if (setjmp(png_jmpbuf((writer)->png)) == 0) { \
                body;                                     \
            } else {                                      \
                (writer)->failed = true;                  \
            }                                             \
        }                                                 \
    } while (0)

PngRows::PngRows(const std::string& path, long long width, long long height)
    : path_(path), temporary_(process_temporary(path, partial_tag)) {
    // Checked before anything is allocated or opened, so a refused size leaves nothing to tidy up.
    if (width < 1 || height < 1 || width > max_png_side || height > max_png_side)
        fail("a PNG picture cannot be " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    writer_ = new Writer;
    // Made anew through the file calls, as every temporary is: a name left
    // behind (a link among them) is removed, never written through.
    file_calls.unlink(temporary_.c_str());
    // O_EXCL makes the open fail if the name has come back since the unlink, instead of opening
    // what is there.
    const int fd = file_calls.open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail("cannot write " + in_quotes(path_) + " (" + std::strerror(errno) + ")");
    // From here fclose closes the descriptor too; only when fdopen fails is it still closed
    // separately.
    writer_->file = ::fdopen(fd, "wb");
    if (!writer_->file) {
        file_calls.close(fd);
        file_calls.unlink(temporary_.c_str());
    }
    // Each step runs only if the one before gave a result, so a null info stands for a failure in
    // any of the three.
    if (writer_->file) writer_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writer_->png) writer_->info = png_create_info_struct(writer_->png);
    if (!writer_->info) {
        // The destructor does not run for a writer its constructor gave up on.
        if (writer_->png) png_destroy_write_struct(&writer_->png, nullptr);
        if (writer_->file) {
            std::fclose(writer_->file);
            file_calls.unlink(temporary_.c_str());
        }
        delete writer_;
        writer_ = nullptr;
        fail("cannot write " + in_quotes(path_));
    }
    // The size of this buffer is also the row width that add copies by.
    row_.resize(static_cast<std::size_t>(width));
    Writer* w = writer_;
    // The jump buffer is set anew in each guarded block, because a jump may only return to a
    // function that is still running.
    PNG_GUARDED(w, {
        png_init_io(w->png, w->file);
        png_set_IHDR(w->png, w->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // Quick to make: one filter for every row, and zlib's fast settings.
        png_set_filter(w->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level(w->png, 2);
        png_write_info(w->png, w->info);
        png_set_bgr(w->png);  // the pixels are B, G, R, A bytes in memory (ARGB words)
    });
    if (w->failed) fail("cannot write " + in_quotes(path_));
}

PngRows::~PngRows() {
    if (!writer_) return;
    if (writer_->png) png_destroy_write_struct(&writer_->png, &writer_->info);
    // Reached with an open file when finish was not called or an exception cut the writing short;
    // the partial temporary is removed and the target path stays untouched.
    if (writer_->file) {
        std::fclose(writer_->file);
        file_calls.unlink(temporary_.c_str());
    }
    delete writer_;
}

void PngRows::add(const std::uint32_t* premultiplied_row) {
    // The row is copied because unpremultiply works in place and the caller's row is const. It
    // must hold at least row_.size() pixels.
    std::copy(premultiplied_row, premultiplied_row + row_.size(), row_.begin());
    unpremultiply(row_);
    Writer* w = writer_;
    png_bytep bytes = reinterpret_cast<png_bytep>(row_.data());
    PNG_GUARDED(w, png_write_row(w->png, bytes));
}

void PngRows::finish() {
    Writer* w = writer_;
    PNG_GUARDED(w, png_write_end(w->png, w->info));
    // Buffered bytes may reach the disk only now, so a full disk can first show up in fclose; its
    // result counts as much as libpng's.
    const bool closed = std::fclose(w->file) == 0;
    // Cleared before any fail below, so the destructor does not close the file a second time.
    w->file = nullptr;
    if (w->failed || !closed) {
        file_calls.unlink(temporary_.c_str());
        fail("cannot write " + in_quotes(path_));
    }
    // The target name changes only here, after the whole picture was written and closed, so an
    // earlier failure leaves an existing picture as it was.
    if (file_calls.rename(temporary_.c_str(), path_.c_str()) != 0) {
        // Kept as text first, because the unlink may overwrite errno.
        const std::string cause = std::strerror(errno);
        file_calls.unlink(temporary_.c_str());
        fail("cannot write " + in_quotes(path_) + " (" + cause + ")");
    }
}

void compose_picture_to_png(const MapPictureSpec& layout, long long out_width, long long out_height,
                            const std::string& path) {
    const long long width = picture_width(layout), height = picture_height(layout);
    // Built before composing starts, so an impossible size or an unwritable path fails before any
    // row is drawn. If composing throws, its destructor removes the temporary.
    PngRows png(path, out_width, out_height);
    if (out_width == width && out_height == height) {
        compose_map_picture(layout, [&](const std::uint32_t* row) { png.add(row); });
    } else {
        // Shrunk rows go straight to the file as they are made, so unlike compose_picture the
        // result is not gathered in a Picture.
        compose_shrunk_picture(layout, static_cast<int>(out_width), static_cast<int>(out_height),
                               [&](const std::uint32_t* row) { png.add(row); });
    }
    png.finish();
}
