/*
 * Turns the command line into a GalleryOptions and holds the help text. The parser makes one pass
 * over the arguments: those that are not options are gathered as paths, plain flags are set
 * directly, and options with a value are looked up in a table of numeric ranges. Only after the
 * pass is the last path taken as the output folder, with the ones before it as sources. The first
 * bad argument ends the parse with a Status that carries the reason and the usage exit code.
 */
#include "gallery.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

// Accepts plain decimal digits only. By itself strtoll would skip leading spaces and take a sign,
// so the first character must be a digit; the end pointer then rules out trailing text, as in
// 64px. out is written only on success.
bool to_number(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover value would
    // refuse a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

// An option with a whole-number value. Both bounds are themselves allowed, and expects is worded
// to fit after "needs" as well as after "expected".
struct Numeric {
    const char* name;
    long long low, high;
    const char* expects;
};

// A new row also needs its own branch in the assignments at the end of the parser's loop, because
// the last else there stores into memory_mb.
constexpr Numeric numeric[] = {
    {"--size", 16, 1024, "a thumbnail size from 16 to 1024"},
    {"--jobs", 1, 1024, "a process count from 1 to 1024"},
    {"--timeout", 1, 86400, "seconds from 1 to 86400"},
    {"--memory", 0, 1 << 20, "megabytes from 0 (no limit) to 1048576"},
};

}  // namespace

Status parse_gallery_options(int argc, char** argv, GalleryOptions& o) {
    auto refused = [](std::string reason) { return Status::failure(std::move(reason), exit_gallery_usage); };
    std::vector<std::string> paths;
    bool paths_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (paths_only || arg.empty() || arg[0] != '-' || arg == "-") {
            paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            paths_only = true;
            continue;
        }
        // Help and version end the parse at once: later arguments are not looked at, and the check
        // for two paths is not reached.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return Status();
        }
        if (arg == "--version") {
            o.version = true;
            return Status();
        }
        if (arg == "--spin") {
            o.spin = true;
            continue;
        }
        if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
            continue;
        }
        std::string name = arg, value;
        bool inline_value = false;
        // The split is at the first equals sign, so the value of --renderer=a=b is a=b.
        if (std::size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        const Numeric* number = nullptr;
        for (const Numeric& n : numeric)
            if (name == n.name) number = &n;
        // A flag given with a value, such as --spin=1, is refused here too, since the flags above
        // match only the whole argument.
        if (!number && name != "--renderer") return refused("unknown option '" + name + "'");
        if (!inline_value) {
            if (i + 1 >= argc) return refused(name + " needs " + (number ? number->expects : "a program"));
            // The next argument is taken as the value even when it starts with a dash, and the
            // index moves past it.
            value = argv[++i];
        }
        if (!number) {
            if (value.empty()) return refused("--renderer needs a program");
            o.renderer = value;
            continue;
        }
        long long n = 0;
        if (!to_number(value, number->low, number->high, n))
            return refused("bad value '" + value + "' for " + name + ": expected " + number->expects);
        if (name == "--size") o.size = static_cast<int32_t>(n);
        else if (name == "--jobs") o.jobs = static_cast<int32_t>(n);
        else if (name == "--timeout") o.seconds = static_cast<int32_t>(n);
        else o.memory_mb = n;
    }
    if (paths.size() < 2)
        return refused(paths.empty() ? "no source and no output folder given" : "no output folder given after the sources");
    o.out = paths.back();
    paths.pop_back();
    o.sources = paths;
    return Status();
}

std::string gallery_usage() {
    return "Usage: ombix-gallery [options] SOURCE... OUTDIR\n"
           "Makes a contact sheet, OUTDIR/index.html, of every LightWave object and mesh\n"
           "under the sources (files or folders, walked recursively). Objects are found by\n"
           "their content (FORM LWOB), other meshes by their extension. A second run draws\n"
           "only new or changed files and drops the ones that are gone.\n"
           "\n"
           "  --size N         thumbnail side in pixels, 16..1024 (default 128)\n"
           "  --spin           also a turning animation of each object (shown on hover)\n"
           "  --jobs N         files drawn at the same time (default: one per core)\n"
           "  --timeout S      seconds a file may take (default 30)\n"
           "  --memory MB      memory a file may take, 0 for no limit (default 1024)\n"
           "  --renderer PATH  the ombix-render to run (default: the one beside ombix-gallery)\n"
           "  -q, --quiet      no progress, no summary\n"
           "  --help           show this text\n"
           "  --version        show the version\n"
           "\n"
           "Each file is drawn by its own ombix-render process, so a file that hangs or\n"
           "crashes it is listed with the reason and the run goes on.\n"
           "Exit codes: 0 the page was written, 1 the output folder cannot be written,\n"
           "2 bad options; 130 or 143 after SIGINT or SIGTERM (what was drawn is kept).\n";
}
