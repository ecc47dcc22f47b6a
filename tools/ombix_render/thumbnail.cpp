#include "thumbnail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "app/libraries.h"
#include "app/palette.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "base/file_writer.h"
#include "base/read_file.h"
#include "host/headless/headless_host.h"
#include "host/png/png_file.h"
#include "options.h"
#include "render/compose.h"
#include "thumbnail_image.h"
#include "thumbnail_info.h"

namespace {

// A small picture that the thumbnail services store again themselves: fast
// compression is worth more than the last few per cent of size.
constexpr int thumbnail_compression = 2;

// The view: the object turned 0.75 radian about its vertical axis and tipped
// 0.5 radian towards the viewer (80 mouse counts are one radian), so that its
// front, one side and its top show.
constexpr int32_t view_mouse_x = -60;
constexpr int32_t view_mouse_y = 40;
// Smooth light (fake (gouraud) phong), both sides of every polygon drawn so
// that open meshes show whole.
constexpr int32_t lit_style = 4;
// The object is drawn about this many times larger than the thumbnail on
// each side, then reduced.
constexpr int32_t supersampling = 4;
// Output pixels left free around the object.
constexpr int32_t padding = 1;
// The projection scales x by width / 320 and y by height / 256: a frame of
// 5m x 4m pixels has the same scale, m / 64, on both axes.
constexpr int32_t ratio_x = 5;
constexpr int32_t ratio_y = 4;
// The largest frame (4095 x 3276); the smallest keeps the object clear of
// the six rows at the top and five at the bottom that are never drawn
// (k = m / 64 above 1.1: the object reaches 122.2 k rows from the centre).
constexpr int32_t max_m = 4096 / ratio_x;
constexpr int32_t min_m = 72;

bool to_count(std::string_view text, long low, long high, int32_t& out) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(copy.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// The frame's m for a thumbnail of size pixels: the object's projected box
// in the 320 x 256 frame, side pixels, grows to size * supersampling less
// the padding and a pixel of slack on each side.
int32_t frame_m(float side, int32_t size) {
    const double target = static_cast<double>(size - 2 * padding) * supersampling - 2.0;
    double m = side > 0.0f ? 64.0 * target / static_cast<double>(side) : max_m;
    if (!(m < max_m)) m = max_m;
    if (m < min_m) m = min_m;
    return static_cast<int32_t>(m);
}

// The largest side of the box around the projected points that polygons use
// (all of them without polygons), in the frame the scene was last projected
// for.
float projected_side(const SceneData& scene) {
    const int32_t vertices = scene.vertex_count();
    std::vector<bool> used(static_cast<std::size_t>(vertices), false);
    bool any = false;
    const int64_t words = scene.polygon_word_count();
    for (int64_t k = 0; k < words; k += static_cast<int64_t>(scene.lwopolys[k]) + 2) {
        const int64_t n = scene.lwopolys[k];
        if (n < 3) continue;
        for (int64_t i = 1; i <= n && k + i < words; ++i) {
            const uint16_t v = scene.lwopolys[k + i];
            if (v < vertices) used[v] = any = true;
        }
    }
    float low_x = 0, high_x = 0, low_y = 0, high_y = 0;
    bool first = true;
    for (int32_t v = 0; v < vertices; ++v) {
        if (any && !used[static_cast<std::size_t>(v)]) continue;
        const Float3& p = scene.lwopoints3[v];
        if (first || p.x < low_x) low_x = p.x;
        if (first || p.x > high_x) high_x = p.x;
        if (first || p.y < low_y) low_y = p.y;
        if (first || p.y > high_y) high_y = p.y;
        first = false;
    }
    const float w = high_x - low_x, h = high_y - low_y;
    return w > h ? w : h;
}

// The frame buffers of one thumbnail frame, zero-filled by calloc: the large
// ones come as fresh pages from the system, so the previous frame, which the
// clear background never reads, costs nothing.
struct ThumbnailFrame {
    struct Free {
        void operator()(void* memory) const { std::free(memory); }
    };
    std::unique_ptr<uint8_t, Free> composed, previous;
    std::unique_ptr<uint16_t, Free> depth;

    bool allocate(Viewer& viewer, int32_t width, int32_t height) {
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        composed.reset(static_cast<uint8_t*>(std::calloc(pixels, 1)));
        previous.reset(static_cast<uint8_t*>(std::calloc(pixels, 1)));
        depth.reset(static_cast<uint16_t*>(std::calloc(pixels, sizeof(uint16_t))));
        viewer.renderer.target = RenderTarget{width, height, composed.get(), previous.get(), depth.get()};
        return composed && previous && depth;
    }
};

// The format the object arrived in, as the contact sheet names it: the IFF
// form type (LWOB, LWO2), else the file name's extension in capitals.
std::string format_name(const std::string& bytes, const std::string& input) {
    if (bytes.size() >= 12 && bytes.compare(0, 4, "FORM") == 0) return bytes.substr(8, 4);
    const std::size_t dot = input.rfind('.');
    const std::size_t slash = input.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "?";
    std::string extension = input.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return extension;
}

// The thumbnail services create the output file themselves and read the
// picture through the descriptor they keep open (tumbler does), so a file
// renamed over that name would never be seen: an output that already exists
// as a regular file of its own (not a link) is written in place. Any other
// name is written as the file writer writes, complete or not at all.
Status write_thumbnail_file(const std::string& path, int32_t size, const uint8_t* rgba) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            const std::string reason = std::strerror(errno);
            ::close(fd);
            return Status::failure("cannot write " + path + ": " + reason);
        }
        Status written = ::ftruncate(fd, 0) == 0 ? host::write_rgba_png(file, size, size, rgba, thumbnail_compression)
                                                  : Status::failure(std::strerror(errno));
        if (written.failed()) {
            std::fflush(file);
            (void)::ftruncate(fd, 0);
        }
        if (std::fclose(file) != 0 && !written.failed()) written = Status::failure(std::strerror(errno));
        if (written.failed()) return Status::failure("cannot write " + path + ": " + written.message());
        return written;
    }
    if (fd >= 0) ::close(fd);
    FileWriter writer(path);
    Status written = writer.open();
    if (!written.failed()) {
        Status encoded = host::write_rgba_png(writer.stream(), size, size, rgba, thumbnail_compression);
        if (encoded.failed()) written = Status::failure("cannot write " + path + ": " + encoded.message());
    }
    if (!written.failed()) written = writer.commit();
    if (written.failed()) writer.discard();
    return written;
}

int failure_line(const ThumbnailRequest& request, const Status& status) {
    std::string line = status.detail();
    if (line.empty()) {
        std::string message = status.message();
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        line = request.input + ": " + message;
    }
    std::fprintf(stderr, "ombix-render: %s\n", line.c_str());
    // Without a thumbnail the exit is never 0, whatever ended the loading.
    return status.exit_code() != 0 ? status.exit_code() : exit_failure;
}

}  // namespace

bool wants_thumbnail(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") return false;
        if (arg == "--thumbnail" || arg.starts_with("--thumbnail=")) return true;
    }
    return false;
}

Status parse_thumbnail(int argc, char** argv, ThumbnailRequest& request) {
    auto refused = [](std::string reason) { return Status::failure(std::move(reason), exit_usage); };
    std::vector<std::string> files;
    bool have_size = false, files_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (files_only || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            files_only = true;
            continue;
        }
        if (arg == "--info") {
            request.info = true;
            continue;
        }
        std::string name = arg, value;
        if (std::size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else if (name == "--thumbnail" || name == "--threads") {
            if (i + 1 >= argc) return refused(name + " needs a value");
            value = argv[++i];
        }
        if (name == "--thumbnail") {
            if (!to_count(value, min_thumbnail_size, max_thumbnail_size, request.size))
                return refused("bad value '" + value + "' for --thumbnail: expected a size from " +
                               std::to_string(min_thumbnail_size) + " to " + std::to_string(max_thumbnail_size));
            have_size = true;
        } else if (name == "--threads") {
            if (!to_count(value, 1, max_band_threads, request.threads))
                return refused("bad value '" + value + "' for --threads: expected a thread count from 1 to " +
                               std::to_string(max_band_threads));
        } else {
            return refused("'" + name + "' does not go with --thumbnail (only --threads and --info do)");
        }
    }
    if (!have_size) return refused("--thumbnail needs a size");
    if (files.size() != 2) return refused("--thumbnail needs an input file and an output file");
    request.input = files[0];
    request.output = files[1];
    return Status();
}

int run_thumbnail(const ThumbnailRequest& request) {
    host::HeadlessHost host;
    host.fail_requesters();
    Viewer viewer(host, Console(stderr), "ombix-render");
    std::strcpy(viewer.settings.vars.envmapname, default_envmap_name);
    Status status = open_libraries(host, viewer.libraries);
    if (status.failed()) return failure_line(request, status);

    // The viewer's own object loading and preparation, with its first
    // projection in the 320 x 256 frame that sets the scale.
    viewer.settings.vars.width = 320;
    viewer.settings.vars.height = 256;
    viewer.settings.vars.obj_style = lit_style;
    viewer.settings.vars.clear_style = 0;
    viewer.settings.vars.dots = 0;
    status = load_scene(viewer, request.input.c_str());
    if (status.failed()) return failure_line(request, status);
    viewer.renderer.view.mouse_x = view_mouse_x;
    viewer.renderer.view.mouse_y = view_mouse_y;
    viewer.renderer.pass_flags.doubleside = 1;
    rotate_project_points(viewer.renderer.view, viewer.renderer.scene, 320, 256);
    const int32_t m = frame_m(projected_side(viewer.renderer.scene), request.size);

    ThumbnailFrame frame;
    if (!frame.allocate(viewer, ratio_x * m, ratio_y * m)) {
        std::fprintf(stderr, "ombix-render: out of memory for a frame of %d x %d\n", ratio_x * m, ratio_y * m);
        return exit_failure;
    }
    viewer.renderer.bands.start(request.threads);
    RenderContext context = viewer.renderer.context();
    render_frame(context);
    const RenderTarget& target = viewer.renderer.target;
    CoveredFrame covered{target.width, target.height, frame.composed.get(), frame.depth.get()};
    PixelBox box;
    if (!covered_box(covered, box)) {
        // Polygons of fewer than three corners or of no area fill nothing.
        std::fprintf(stderr, "ombix-render: %s: the object has no polygon that fills a pixel\n",
                     request.input.c_str());
        return exit_failure;
    }
    Palette palette;
    make_palette(viewer.settings.vars, palette);
    const ThumbnailSquare square = fit_square(box, request.size, padding);
    const std::vector<uint8_t> rgba = reduce_square(covered, square, request.size, palette.rgb);

    Status written = write_thumbnail_file(request.output, request.size, rgba.data());
    if (written.failed()) {
        std::fprintf(stderr, "ombix-render: %s\n", written.message().c_str());
        return 1;
    }
    if (request.info) {
        std::vector<std::string> surfaces;
        std::string bytes;
        OpenFile file;
        if (!open_for_reading(request.input, file).failed()) {
            (void)read_rest(file.get(), std::string().max_size() - 1, bytes);
            file.reset();
            surfaces = surface_names(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        }
        const SceneData& scene = viewer.renderer.scene;
        const std::string lines =
            info_lines(scene.vertex_count(), polygon_count(scene), format_name(bytes, request.input), surfaces);
        std::fputs(lines.c_str(), stdout);
    }
    return 0;
}
