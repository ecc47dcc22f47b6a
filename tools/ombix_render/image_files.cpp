#include "image_files.h"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>

bool write_pgm(std::FILE* file, const FrameView& frame, std::string& error) {
    std::fprintf(file, "P5\n%d %d\n255\n", frame.width, frame.height);
    std::size_t bytes = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    if (std::fwrite(frame.pixels, 1, bytes, file) != bytes || std::ferror(file)) {
        error = "write error";
        return false;
    }
    return true;
}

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
bool encode_png(std::FILE* file, const FrameView& frame, PngFailure& failure) {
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
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i].red = static_cast<png_byte>(frame.rgb[i] >> 16);
        palette[i].green = static_cast<png_byte>(frame.rgb[i] >> 8);
        palette[i].blue = static_cast<png_byte>(frame.rgb[i]);
    }
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int32_t y = 0; y < frame.height; ++y)
        png_write_row(png, frame.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(std::FILE* file, const FrameView& frame, std::string& error) {
    PngFailure failure{};
    if (!encode_png(file, frame, failure)) {
        error = failure.message;
        return false;
    }
    if (std::ferror(file)) {
        error = "write error";
        return false;
    }
    return true;
}

namespace {

int gif_output(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), file));
}

std::string gif_error(const char* what, int code) {
    const char* text = GifErrorString(code);
    return std::string("giflib: ") + what + ": " + (text ? text : "unknown error");
}

struct ColourMap {
    ColorMapObject* map;
    explicit ColourMap(const uint32_t* rgb) : map(GifMakeMapObject(256, nullptr)) {
        if (!map) return;
        for (int i = 0; i < 256; ++i) {
            map->Colors[i].Red = static_cast<GifByteType>(rgb[i] >> 16);
            map->Colors[i].Green = static_cast<GifByteType>(rgb[i] >> 8);
            map->Colors[i].Blue = static_cast<GifByteType>(rgb[i]);
        }
    }
    ~ColourMap() { GifFreeMapObject(map); }
    ColourMap(const ColourMap&) = delete;
    ColourMap& operator=(const ColourMap&) = delete;
};

// EGifPutImageDesc keeps a copy of a frame's own colour map in
// gif->Image.ColorMap. giflib frees that copy only when the next frame brings a
// map of its own, or at EGifCloseFile; a next frame without one overwrites the
// pointer and the copy is lost. The map is needed only while the image
// descriptor is written, so it is freed as soon as the frame is complete.
void release_local_map(GifFileType* gif) {
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
}

}  // namespace

struct GifStream::State {
    std::FILE* file;
    GifFileType* gif = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t global_rgb[256] = {};
    std::vector<GifPixelType> row;
    uint64_t frames = 0;
};

GifStream::GifStream(std::FILE* file) : state_(std::make_unique<State>()) { state_->file = file; }

GifStream::~GifStream() {
    if (state_->gif) {
        int code = 0;
        EGifCloseFile(state_->gif, &code);
    }
}

bool GifStream::add_frame(const FrameView& frame, std::string& error) {
    State& s = *state_;
    if (s.frames == 0) {
        int code = 0;
        s.gif = EGifOpen(s.file, gif_output, &code);
        if (!s.gif) {
            error = gif_error("open", code);
            return false;
        }
        EGifSetGifVersion(s.gif, true);
        ColourMap global(frame.rgb);
        if (!global.map) {
            error = "giflib: out of memory";
            return false;
        }
        if (EGifPutScreenDesc(s.gif, frame.width, frame.height, 8, 0, global.map) == GIF_ERROR) {
            error = gif_error("screen", s.gif->Error);
            return false;
        }
        // NETSCAPE2.0: repeat forever (a loop count of 0).
        static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        static const GifByteType loop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(s.gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(s.gif, sizeof application, application) == GIF_ERROR ||
            EGifPutExtensionBlock(s.gif, sizeof loop, loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(s.gif) == GIF_ERROR) {
            error = gif_error("loop extension", s.gif->Error);
            return false;
        }
        s.width = frame.width;
        s.height = frame.height;
        std::memcpy(s.global_rgb, frame.rgb, sizeof s.global_rgb);
        s.row.resize(static_cast<std::size_t>(frame.width));
    }
    if (frame.width != s.width || frame.height != s.height) {
        error = "frame " + std::to_string(s.frames + 1) + " is " + std::to_string(frame.width) + "x" +
                std::to_string(frame.height) + ", the animation " + std::to_string(s.width) + "x" +
                std::to_string(s.height);
        return false;
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = gif_frame_delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(s.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR) {
        error = gif_error("frame delay", s.gif->Error);
        return false;
    }
    // A frame shown with another colour table (a gamma change) carries it.
    bool own_colours = std::memcmp(frame.rgb, s.global_rgb, sizeof s.global_rgb) != 0;
    ColourMap local(frame.rgb);
    if (own_colours && !local.map) {
        error = "giflib: out of memory";
        return false;
    }
    if (EGifPutImageDesc(s.gif, 0, 0, frame.width, frame.height, false, own_colours ? local.map : nullptr) ==
        GIF_ERROR) {
        error = gif_error("image", s.gif->Error);
        return false;
    }
    // EGifPutLine masks the line in place, so each row goes through a copy.
    for (int32_t y = 0; y < frame.height; ++y) {
        std::memcpy(s.row.data(), frame.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width),
                    s.row.size());
        if (EGifPutLine(s.gif, s.row.data(), frame.width) == GIF_ERROR) {
            error = gif_error("pixels", s.gif->Error);
            return false;
        }
    }
    release_local_map(s.gif);
    ++s.frames;
    return true;
}

bool GifStream::finish(std::string& error) {
    State& s = *state_;
    if (!s.gif) {
        error = "no frame to write";
        return false;
    }
    int code = 0;
    int result = EGifCloseFile(s.gif, &code);
    s.gif = nullptr;
    if (result == GIF_ERROR) {
        error = gif_error("close", code);
        return false;
    }
    if (std::ferror(s.file)) {
        error = "write error";
        return false;
    }
    return true;
}
