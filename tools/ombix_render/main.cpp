// ombix-render: the viewer's own start-up, frame loop and renderer on the
// headless backend, writing the frames to image files.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/temporary_files.h"
#include "host/headless/input_script.h"
#include "options.h"
#include "out_path.h"
#include "render_run.h"
#include "thumbnail.h"

namespace {

// A refused command line: its one-line reason and the hint.
int usage_error(const std::string& reason) {
    std::fprintf(stderr, "ombix-render: %s\n%s", reason.c_str(), usage_hint);
    return exit_usage;
}

int run(int argc, char** argv) {
    if (wants_thumbnail(argc, argv)) {
        ThumbnailRequest request;
        Status parsed = parse_thumbnail(argc, argv, request);
        if (parsed.failed()) return usage_error(parsed.message());
        return run_thumbnail(request);
    }
    RenderOptions options;
    Status parsed = parse_options(argc, argv, options);
    if (parsed.failed()) return usage_error(parsed.message());
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("ombix-render (Ombix) %s\n", OMBIX_VERSION);
        return 0;
    }
    std::optional<OutPath> out;
    if (options.out) {
        OutPath path;
        Status read = parse_out_path(*options.out, path);
        if (read.failed()) return usage_error(read.message());
        out = path;
    }
    std::vector<host::ScriptedEvent> script;
    if (options.input) {
        Status read = host::read_input_script(*options.input, script);
        if (read.failed()) {
            std::fprintf(stderr, "ombix-render: %s\n", read.message().c_str());
            return exit_usage;
        }
    }
    return run_render(options, out, script);
}

}  // namespace

int main(int argc, char** argv) {
    // No signal leaves a temporary file; a closed pipe or a full file-size
    // limit is a write error.
    guard_temporaries_against_signals();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("ombix-render: out of memory\n", stderr);
        return exit_failure;
    }
}
