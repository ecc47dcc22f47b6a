#include "image_files.h"

#include <gif_lib.h>

#include <cstring>

#include "base/file_writer.h"
#include "gif_patch.h"
#include "host/png/png_file.h"

Status write_pgm(std::FILE* file, const FrameView& frame) {
    std::fprintf(file, "P5\n%d %d\n255\n", frame.width, frame.height);
    std::size_t bytes = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    if (std::fwrite(frame.pixels, 1, bytes, file) != bytes || std::ferror(file))
        return Status::failure(write_error_reason());
    return Status{};
}

Status write_png(std::FILE* file, const FrameView& frame) {
    return host::write_png(file, frame.width, frame.height, frame.pixels, frame.rgb);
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

Status put_screen(GifFileType* gif, const FrameView& frame) {
    ColourMap global(frame.rgb);
    if (!global.map) return Status::failure("giflib: out of memory");
    if (EGifPutScreenDesc(gif, frame.width, frame.height, 8, 0, global.map) == GIF_ERROR)
        return Status::failure(gif_error("screen", gif->Error));
    // NETSCAPE2.0: repeat forever (a loop count of 0).
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof application, application) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
        return Status::failure(gif_error("loop extension", gif->Error));
    return Status{};
}

// One image: its delay, disposal and transparent index, its descriptor with
// the frame's colour table when it needs one, and its pixels.
Status put_image(GifFileType* gif, const GifPatch& patch, const uint32_t* rgb, std::vector<GifPixelType>& row) {
    GraphicsControlBlock control{};
    // Each frame is drawn over the previous one, which stays in place.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = gif_frame_delay;
    control.TransparentColor = patch.transparent < 0 ? NO_TRANSPARENT_COLOR : patch.transparent;
    GifByteType extension[4];
    std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
        return Status::failure(gif_error("frame delay", gif->Error));
    std::unique_ptr<ColourMap> local;
    if (patch.own_colours) {
        local = std::make_unique<ColourMap>(rgb);
        if (!local->map) return Status::failure("giflib: out of memory");
    }
    if (EGifPutImageDesc(gif, patch.left, patch.top, patch.width, patch.height, false,
                         local ? local->map : nullptr) == GIF_ERROR)
        return Status::failure(gif_error("image", gif->Error));
    // EGifPutLine masks the line in place, so each row goes through a copy.
    row.resize(static_cast<std::size_t>(patch.width));
    for (int32_t y = 0; y < patch.height; ++y) {
        std::memcpy(row.data(), patch.pixels.data() + static_cast<std::size_t>(y) * row.size(), row.size());
        if (EGifPutLine(gif, row.data(), patch.width) == GIF_ERROR)
            return Status::failure(gif_error("pixels", gif->Error));
    }
    release_local_map(gif);
    return Status{};
}

}  // namespace

struct GifStream::State {
    std::FILE* file;
    GifFileType* gif = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t global_rgb[256] = {};
    // The frame shown now, which the next one is drawn over.
    std::vector<uint8_t> shown_pixels;
    uint32_t shown_rgb[256] = {};
    GifPatch patch;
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

Status GifStream::add_frame(const FrameView& frame) {
    State& s = *state_;
    const std::size_t bytes = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    if (s.frames == 0) {
        int code = 0;
        s.gif = EGifOpen(s.file, gif_output, &code);
        if (!s.gif) return Status::failure(gif_error("open", code));
        EGifSetGifVersion(s.gif, true);
        Status screen = put_screen(s.gif, frame);
        if (screen.failed()) return screen;
        s.width = frame.width;
        s.height = frame.height;
        std::memcpy(s.global_rgb, frame.rgb, sizeof s.global_rgb);
    }
    if (frame.width != s.width || frame.height != s.height)
        return Status::failure("frame " + std::to_string(s.frames + 1) + " is " + std::to_string(frame.width) + "x" +
                               std::to_string(frame.height) + ", the animation " + std::to_string(s.width) + "x" +
                               std::to_string(s.height));
    if (s.frames == 0) {
        // The first frame is whole, in the global table.
        s.patch.left = s.patch.top = 0;
        s.patch.width = frame.width;
        s.patch.height = frame.height;
        s.patch.transparent = -1;
        s.patch.own_colours = false;
        s.patch.pixels.assign(frame.pixels, frame.pixels + bytes);
    } else {
        find_gif_patch(FrameView{s.width, s.height, s.shown_pixels.data(), s.shown_rgb}, frame, s.global_rgb,
                       s.patch);
    }
    Status image = put_image(s.gif, s.patch, frame.rgb, s.row);
    if (image.failed()) return image;
    s.shown_pixels.assign(frame.pixels, frame.pixels + bytes);
    std::memcpy(s.shown_rgb, frame.rgb, sizeof s.shown_rgb);
    ++s.frames;
    return Status{};
}

Status GifStream::finish() {
    State& s = *state_;
    if (!s.gif) return Status::failure("no frame to write");
    int code = 0;
    int result = EGifCloseFile(s.gif, &code);
    s.gif = nullptr;
    if (result == GIF_ERROR) return Status::failure(gif_error("close", code));
    if (std::ferror(s.file)) return Status::failure(write_error_reason());
    return Status{};
}
