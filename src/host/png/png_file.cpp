/*
 * Encodes 8-bit pixels as PNG through libpng onto a stdio stream. The public writers describe
 * their image in a PngPicture and go through write_picture, which runs encode_png and turns its
 * outcome into a Status. libpng reports an error by calling png_failed, which stores the text in
 * the caller's PngFailure and jumps back into encode_png. The stream stays the caller's: nothing
 * here closes it, and write_png_file leaves opening and committing to a FileWriter.
 */
#include "host/png/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "base/file_writer.h"

namespace host {

namespace {

struct PngFailure {
    char message[200];
};

// libpng requires that its error handler not return, hence the jump to the setjmp in encode_png.
// The text is stored first, cut to fit the 200 bytes.
void png_failed(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "libpng: %s", message);
    png_longjmp(png, 1);
}

// An empty handler keeps warnings off standard error, where libpng's default one prints them.
void png_warned(png_structp, png_const_charp) {}

// What one picture is: its size, the libpng colour type with the bytes a
// pixel takes, the palette of a palette picture, and the zlib level (-1: the
// library's default).
struct PngPicture {
    int32_t width;
    int32_t height;
    int color_type;
    // Must agree with color_type, since the row stride is computed from it: 1 for palette, 4 for
    // RGBA.
    int32_t bytes_per_pixel;
    const uint8_t* pixels;
    const uint32_t* rgb;  // PNG_COLOR_TYPE_PALETTE only
    int compression_level;
};

// Everything between setjmp and a possible longjmp is plain data, so the jump
// skips no destructor.
bool encode_png(std::FILE* file, const PngPicture& picture, PngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, png_failed, png_warned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers both allocations; destroying accepts a png that is itself null.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "libpng: out of memory");
        return false;
    }
    // A libpng error in any call below lands here with the message already filled in. Neither png
    // nor info is assigned between setjmp and the jump, so both still hold valid values to
    // destroy.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // libpng rejects a zero size, and a negative one becomes too large in the cast, so both end as
    // a reported failure.
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 picture.color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.color_type == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        for (int i = 0; i < 256; ++i) {
            // The casts keep the low 8 bits: 0x00A8B0C8 gives red A8, green B0, blue C8.
            palette[i].red = static_cast<png_byte>(picture.rgb[i] >> 16);
            palette[i].green = static_cast<png_byte>(picture.rgb[i] >> 8);
            palette[i].blue = static_cast<png_byte>(picture.rgb[i]);
        }
        png_set_PLTE(png, info, palette, 256);
    }
    if (picture.compression_level >= 0) png_set_compression_level(png, picture.compression_level);
    // Writes the header and palette, so everything set above has to come before it.
    png_write_info(png, info);
    // Rows follow each other without padding: 320 RGBA pixels take 1280 bytes, so row 2 starts at
    // byte 2560.
    const std::size_t row_bytes =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.bytes_per_pixel);
    for (int32_t y = 0; y < picture.height; ++y) png_write_row(png, picture.pixels + static_cast<std::size_t>(y) * row_bytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

Status write_picture(std::FILE* file, const PngPicture& picture) {
    PngFailure failure{};
    if (!encode_png(file, picture, failure)) return Status::failure(failure.message);
    // Catches an error the stream has recorded so far; bytes still in stdio's buffer show theirs
    // only at a later flush.
    if (std::ferror(file)) return Status::failure(write_error_reason());
    return Status{};
}

}  // namespace

Status write_png(std::FILE* file, int32_t width, int32_t height, const uint8_t* pixels, const uint32_t* rgb) {
    return write_picture(file, PngPicture{width, height, PNG_COLOR_TYPE_PALETTE, 1, pixels, rgb, -1});
}

Status write_rgba_png(std::FILE* file, int32_t width, int32_t height, const uint8_t* rgba, int compression_level) {
    Status written = write_picture(file, PngPicture{width, height, PNG_COLOR_TYPE_RGB_ALPHA, 4, rgba, nullptr,
                                                    compression_level});
    if (written.failed()) return written;
    // Flushed here: the thumbnail's stream may be one it writes in place.
    if (std::fflush(file) != 0) return Status::failure(write_error_reason());
    return Status{};
}

Status write_png_file(const std::string& path, const Bitmap& frame, const Palette& palette) {
    FileWriter writer(path);
    Status opened = writer.open();
    if (opened.failed()) return opened;
    Status written = write_png(writer.stream(), frame.width, frame.height, frame.pixels, palette.rgb);
    // The path is added here because the stream writers below know only the stream.
    if (written.failed()) return Status::failure("cannot write " + path + ": " + written.message());
    return writer.commit();
}

}  // namespace host
