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

void png_failed(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "libpng: %s", message);
    png_longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp) {}

// Everything between setjmp and a possible longjmp is plain data, so the jump
// skips no destructor.
bool encode_png(std::FILE* file, int32_t width, int32_t height, const uint8_t* pixels, const uint32_t* rgb,
                PngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, png_failed, png_warned);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "libpng: out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "libpng: out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i].red = static_cast<png_byte>(rgb[i] >> 16);
        palette[i].green = static_cast<png_byte>(rgb[i] >> 8);
        palette[i].blue = static_cast<png_byte>(rgb[i]);
    }
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Status write_png(std::FILE* file, int32_t width, int32_t height, const uint8_t* pixels, const uint32_t* rgb) {
    PngFailure failure{};
    if (!encode_png(file, width, height, pixels, rgb, failure)) return Status::failure(failure.message);
    if (std::ferror(file)) return Status::failure(write_error_reason());
    return Status{};
}

Status write_png_file(const std::string& path, const Bitmap& frame, const Palette& palette) {
    FileWriter writer(path);
    Status opened = writer.open();
    if (opened.failed()) return opened;
    Status written = write_png(writer.stream(), frame.width, frame.height, frame.pixels, palette.rgb);
    if (written.failed()) return Status::failure("cannot write " + path + ": " + written.message());
    return writer.commit();
}

}  // namespace host
