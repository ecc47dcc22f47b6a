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

int usage_error(const std::string& error) {
    std::fprintf(stderr, "ombix-render: %s\n%s", error.c_str(), usage_hint);
    return exit_usage;
}

int run(int argc, char** argv) {
    std::string error;
    if (wants_thumbnail(argc, argv)) {
        ThumbnailRequest request;
        if (!parse_thumbnail(argc, argv, request, error)) return usage_error(error);
        return run_thumbnail(request);
    }
    RenderOptions options;
    if (!parse_options(argc, argv, options, error)) return usage_error(error);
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
        Status parsed = parse_out_path(*options.out, path);
        if (parsed.failed()) return usage_error(parsed.message());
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
