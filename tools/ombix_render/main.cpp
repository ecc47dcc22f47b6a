// ombix-render: the viewer's own start-up, frame loop and renderer on the
// headless backend, writing the frames to image files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/input_script.h"
#include "options.h"
#include "out_path.h"
#include "render_run.h"

namespace {

bool read_script(const std::string& path, std::vector<ScriptedMessage>& script, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read input script " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "cannot read input script " + path;
        return false;
    }
    std::string problem;
    if (!parse_input_script(text.str(), script, problem)) {
        error = path + ": " + problem;
        return false;
    }
    return true;
}

int usage_error(const std::string& error) {
    std::fprintf(stderr, "ombix-render: %s\n%s", error.c_str(), usage_hint);
    return exit_usage;
}

}  // namespace

int main(int argc, char** argv) {
    RenderOptions options;
    std::string error;
    if (!parse_options(argc, argv, options, error)) return usage_error(error);
    if (options.help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    std::optional<OutPath> out;
    if (options.out) {
        OutPath path;
        if (!parse_out_path(*options.out, path, error)) return usage_error(error);
        out = path;
    }
    std::vector<ScriptedMessage> script;
    if (options.input && !read_script(*options.input, script, error)) {
        std::fprintf(stderr, "ombix-render: %s\n", error.c_str());
        return exit_usage;
    }
    run_render(options, out, script);
}
