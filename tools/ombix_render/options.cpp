/*
 * Turns the command line into a RenderOptions, words the help text and the refusals, and copies
 * the options into the StartUp that the renderer begins with. parse_options walks the arguments
 * once from left to right. An option that takes a value is looked up in value_options, then
 * apply_value checks and stores the value, and expects supplies the wording when it is missing or
 * bad. The table holds only names and wording, so a new option needs both a row there and a branch
 * in apply_value.
 */
#include "options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "base/vars.h"
#include "render/background.h"
#include "render/band_pool.h"
#include "render/thread_ceiling.h"
#include "render/compose.h"
#include "render/thread_count.h"

namespace {

// Whole text must be a decimal integer inside [low, high].
bool to_integer(const std::string& text, long long low, long long high, long long& out) {
    // strtoll skips leading blanks and reads an empty text as 0, so both are refused beforehand.
    // The cast keeps isspace defined for characters with a negative value.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // On overflow strtoll returns a clamped value and tells of it only through errno, which is why
    // errno is cleared first. With a range of 0 to 5, "5x" stops at the x and "6" is too high;
    // both leave out untouched.
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

// Whole text must be a finite decimal number.
bool to_real(const std::string& text, double& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    // strtod also accepts words such as "inf" and "nan", which the finiteness test refuses.
    if (errno == ERANGE || *end != '\0' || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Empty parts are kept, so the result has one part more than there are separators: "1,,2" gives
// "1", "" and "2", and an empty text gives one empty part. Callers can therefore check the form by
// counting the parts.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Options that take a value, and the one-line form of what each accepts.
struct ValueOption {
    std::string_view name;
    std::string_view expects;
};

// An empty second field means that expects builds the wording from a limit defined elsewhere. The
// ranges written out here are text only; apply_value does the checking, so the two have to be
// changed together.
constexpr ValueOption value_options[] = {
    {"--style", ""},
    {"--background", ""},
    {"--size", "WxH with each side from 16 to 4096"},
    {"--frames", "a frame count from 1 to 1000000000"},
    {"--rotate", "a finite number"},
    {"--mouse", "DX,DY, two integers"},
    {"--texture", "a file name of at most 275 characters"},
    {"--vars", "a file name"},
    {"--gamma", "R,G,B, three positive finite numbers"},
    {"--input", "a file name"},
    {"--out", "a file name"},
    {"--threads", ""},
    {"--scale", "a positive finite number"},
    {"--up", "an axis: y, -y, z or -z"},
};

// What an option accepts, in the words of the error messages; the ranges of
// the style and background numbers come from their tables.
std::string expects(const ValueOption& option) {
    if (option.name == "--style") return "a style from 0 to " + std::to_string(style_count - 1);
    if (option.name == "--background") return "a background from 0 to " + std::to_string(background_count - 1);
    if (option.name == "--threads") return "a thread count from 1 to " + std::to_string(max_band_threads);
    return std::string(option.expects);
}

// Names must match in full, with no abbreviations. The pointer leads into the constant table and
// stays valid; it is null for an unknown name.
const ValueOption* find_value_option(std::string_view name) {
    for (const ValueOption& option : value_options)
        if (option.name == name) return &option;
    return nullptr;
}

// The name must come from value_options. False means that the value was refused, and the caller
// words the message. Values made of several parts are checked completely before the first part is
// stored, so a bad height does not leave a new width behind.
bool apply_value(std::string_view name, const std::string& value, RenderOptions& o) {
    long long n = 0;
    if (name == "--style") {
        if (!to_integer(value, 0, style_count - 1, n)) return false;
        o.style = static_cast<int32_t>(n);
    } else if (name == "--background") {
        if (!to_integer(value, 0, background_count - 1, n)) return false;
        o.background = static_cast<int32_t>(n);
    } else if (name == "--size") {
        // "640x480" gives two parts; "640" gives one and "640x480x2" three, and both are refused
        // by the count.
        std::vector<std::string> sides = split(value, 'x');
        long long w = 0, h = 0;
        if (sides.size() != 2 || !to_integer(sides[0], 16, 4096, w) || !to_integer(sides[1], 16, 4096, h))
            return false;
        o.width = static_cast<int32_t>(w);
        o.height = static_cast<int32_t>(h);
    } else if (name == "--threads") {
        int32_t count = 0;
        if (!parse_thread_count(value.c_str(), count)) return false;
        o.threads = count;
    } else if (name == "--scale") {
        if (!mesh_import::parse_scale(value, o.import.scale)) return false;
    } else if (name == "--up") {
        if (!mesh_import::parse_up(value, o.import.up)) return false;
    } else if (name == "--frames") {
        if (!to_integer(value, 1, max_frames, n)) return false;
        o.frames = static_cast<uint32_t>(n);
    } else if (name == "--rotate") {
        double speed = 0.0;
        if (!to_real(value, speed)) return false;
        o.rotate = speed;
    } else if (name == "--mouse") {
        std::vector<std::string> d = split(value, ',');
        long long dx = 0, dy = 0;
        // The numbers are read as long long and held to the 32-bit range here, so the casts below
        // cannot change them.
        if (d.size() != 2 || !to_integer(d[0], INT32_MIN, INT32_MAX, dx) ||
            !to_integer(d[1], INT32_MIN, INT32_MAX, dy))
            return false;
        o.mouse_dx = static_cast<int32_t>(dx);
        o.mouse_dy = static_cast<int32_t>(dy);
    } else if (name == "--texture") {
        // The length has to stay below envmapname_size; the message in value_options states that
        // limit as a plain number and does not follow a change of it.
        if (value.empty() || value.size() >= envmapname_size) return false;
        o.texture = value;
    } else if (name == "--gamma") {
        std::vector<std::string> g = split(value, ',');
        if (g.size() != 3) return false;
        // The channels are gathered here first, so "1,2,x" leaves the stored gamma as it was.
        double channel[3];
        for (int i = 0; i < 3; ++i)
            if (!to_real(g[i], channel[i]) || !(channel[i] > 0.0)) return false;
        for (int i = 0; i < 3; ++i) o.gamma[i] = channel[i];
    } else {
        // The names left over take any text that is not empty. The last branch does not test the
        // name, so a table row without a branch of its own would end up as the output path.
        if (value.empty()) return false;
        if (name == "--vars") o.vars = value;
        else if (name == "--input") o.input = value;
        else o.out = value;
    }
    return true;
}

}  // namespace

// After a failure o holds whatever was stored before the refused argument. --help and --version
// return at once, without asking for an object or reading what follows: "--help --bogus" succeeds,
// while "--bogus --help" is refused.
Status parse_options(int argc, char** argv, RenderOptions& o) {
    auto refused = [](std::string reason) { return Status::failure(std::move(reason), exit_usage); };
    bool objects_only = false;
    // Kept apart from o.object, because an empty argument also counts as an object and leaves that
    // string empty.
    bool have_object = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // From here on a leading dash means nothing, so an object can be called "--dots"; a second
        // "--" is itself taken as an object.
        if (!objects_only && arg == "--") {
            objects_only = true;
            continue;
        }
        // A lone "-" counts as an object name, not as an option.
        if (objects_only || arg.empty() || arg[0] != '-' || arg == "-") {
            if (have_object)
                return refused("only one object file can be given ('" + o.object + "' and '" + arg + "')");
            o.object = arg;
            have_object = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return Status();
        }
        if (arg == "--version") {
            o.version = true;
            return Status();
        }
        // The flags are compared whole, so "--dots=1" does not match here and is refused further
        // down as an unknown option.
        if (arg == "--dots") {
            o.dots = true;
            continue;
        }
        if (arg == "--overlay") {
            o.overlay = true;
            continue;
        }
        // "--name value" or "--name=value".
        std::string name = arg;
        std::string value;
        bool inline_value = false;
        // Only the first equals sign separates, so "--out=a=b.png" keeps "a=b.png" as its value.
        // "--out=" gives an empty value and, being marked as inline, does not take the next
        // argument instead.
        if (std::size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        const ValueOption* option = find_value_option(name);
        if (!option) return refused("unknown option '" + name + "'");
        if (!inline_value) {
            if (i + 1 >= argc) return refused(name + " needs " + expects(*option));
            // The next argument is taken even when it begins with a dash, which is what lets
            // "--rotate -2" and "--mouse -5,3" work.
            value = argv[++i];
        }
        if (!apply_value(name, value, o))
            return refused("bad value '" + value + "' for " + name + ": expected " + expects(*option));
    }
    if (!have_object) return refused("no object file given");
    return Status();
}

namespace {

// "0 dot effect, 1 envmap (default), ..." wrapped to the help text's column.
std::string numbered_list(const std::vector<std::string>& items, std::size_t first_column) {
    // The column where the descriptions in the help text start; continuation lines are padded to
    // it.
    constexpr std::size_t indent = 19;
    constexpr std::size_t width = 80;
    std::string out;
    std::size_t column = first_column;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma belongs to its item, so it counts towards the width and never starts a line.
        std::string item = items[i] + (i + 1 < items.size() ? "," : "");
        // The 1 is the blank before the item. At column 70 an item of 9 characters ends exactly at
        // 80 and stays, while one of 10 moves to the next line. The first item is never moved,
        // since it follows text already on the line.
        if (i > 0 && column + 1 + item.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (i > 0) {
            out += ' ';
            ++column;
        }
        out += item;
        column += item.size();
    }
    return out + "\n";
}

}  // namespace

// Style and background names, their default marks and the thread limits are taken from the tables
// and constants in use. The other ranges and defaults are typed into the text and must be kept in
// step by hand. The second argument of numbered_list is the column already reached: 19 for the
// description column, or 33 after the 14 characters of "render style: ".
std::string usage_text() {
    std::vector<std::string> styles;
    for (const RenderStyle& style : render_styles) {
        styles.push_back(std::to_string(style.number) + " " + style.name +
                         (style.number == builtin_vars.obj_style ? " (default)" : ""));
    }
    std::vector<std::string> grounds;
    for (const Background& background : backgrounds) {
        grounds.push_back(std::to_string(background.number) + " " + background.name +
                          (background.number == builtin_vars.clear_style ? " (default)" : ""));
    }
    return "Usage: ombix-render [options] OBJECT\n"
           "Renders a LightWave object (FORM LWOB), or a mesh of another format the import\n"
           "reads (LWO2, OBJ, PLY, 3DS, STL, glTF, ...), with the Ombix renderer, without a\n"
           "display; a mesh gives the frames of its conversion by mesh2lwob.\n"
           "\n"
           "  --style N        render style: " + numbered_list(styles, 33) +
           "  --background N   " + numbered_list(grounds, 19) +
           "  --dots           glowing dots on the vertices\n"
           "  --size WxH       frame size, each side 16..4096 (default 320x256)\n"
           "  --frames N       frames to render (default 1)\n"
           "  --rotate SPEED   automatic rotation added every frame (default 0)\n"
           "  --mouse DX,DY    mouse movement before the first frame\n"
           "  --texture FILE   256x256 raw texture (default Ombix_envmap.chunky)\n"
           "  --vars FILE      start from this vars file; the options above override it\n"
           "  --gamma R,G,B    gamma of each palette channel (default 1,1,1)\n"
           "  --input FILE     scripted input, one event a line\n"
           "  --overlay        draw the status line and frame-rate text as the viewer does\n"
           "  --out PATH       PATH.png: last frame, 8-bit palette PNG\n"
           "                   PATH.pgm: last frame, raw pixel values\n"
           "                   PATH.gif: animation of all frames\n"
           "                   a PATH with one %d (e.g. f%04d.png): every frame, numbered from 1\n"
           "                   without --out nothing is written\n"
           "  --threads N      threads that draw each frame, 1.." + std::to_string(max_band_threads) +
           " (default: as many as pay,\n"
           "                   up to " + std::to_string(thread_ceiling(max_band_threads)) + " here);\n"
           "                   every count gives the same frames\n"
           "  --scale FACTOR   scale a mesh as mesh2lwob --scale does (default 1)\n"
           "  --up AXIS        the mesh's up axis, y, -y, z or -z, as mesh2lwob --up\n"
           "  --help           show this text\n"
           "  --version        show the version\n"
           "\n"
           "Progress, messages and statistics go to standard error. The statistics count\n"
           "iterations begun, as the viewer's do; a frame is shown in the iteration after\n"
           "the one that composed it, so --frames N reports N + 1.\n"
           "Exit codes: 0 done, 1 an output file could not be written, 2 bad options or\n"
           "input files, 20 the viewer failed (bad object, missing texture, ...);\n"
           "after SIGINT, SIGTERM or SIGHUP 130, 143 or 129 (no half-written file is left).\n";
}

// The result points into o, so o must outlive it and keep its object string unchanged. The vars,
// frames, input and out options are not carried over here and have to be read from o itself.
StartUp render_start(const RenderOptions& o) {
    StartUp start;
    start.program = "ombix-render";
    start.object = o.object.c_str();
    SettingOverrides& s = start.overrides;
    s.style = o.style;
    s.background = o.background;
    s.dots = o.dots;
    s.width = o.width;
    s.height = o.height;
    s.rotate = o.rotate;
    s.texture = o.texture;
    for (int i = 0; i < 3; ++i) s.gamma[i] = o.gamma[i];
    start.mouse_dx = o.mouse_dx;
    start.mouse_dy = o.mouse_dy;
    start.fixed_frames = true;
    start.overlay = o.overlay;
    // Zero stands for no count given; the counts offered to the user start at 1.
    start.threads = o.threads.value_or(0);
    start.import = o.import;
    return start;
}
