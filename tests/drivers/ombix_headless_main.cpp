// The viewer on the headless backend, for tests that run it as a child
// process. The backend is set up from environment variables:
//   OMBIX_HEADLESS_FAIL_LIBRARY   library names that fail to open, comma-separated
//   OMBIX_HEADLESS_FAIL           any of: screen, window, requesters, screenbuffer0..2
//   OMBIX_HEADLESS_SCREENMODE     answers "mode,width,height;..." (mode in decimal or 0x..)
//   OMBIX_HEADLESS_FILE           answers "drawer|file;..."
//   OMBIX_HEADLESS_INPUT          a file of scripted input; without it the run
//                                 quits (Esc) in its first iteration
//   OMBIX_HEADLESS_CLOCK_STEP     microseconds per clock reading (default 1000)
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/viewer.h"
#include "host/headless/headless_host.h"
#include "host/headless/input_script.h"

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct LibraryName {
    const char* name;
    host::Library library;
};
constexpr LibraryName library_names[] = {{"graphics.library", host::Library::graphics},
                                         {"intuition.library", host::Library::intuition},
                                         {"lowlevel.library", host::Library::lowlevel},
                                         {"asl.library", host::Library::asl}};

}  // namespace

int main(int argc, char** argv) {
    host::HeadlessHost host;
    for (const std::string& name : split(env("OMBIX_HEADLESS_FAIL_LIBRARY"), ','))
        for (const LibraryName& known : library_names)
            if (name == known.name) host.fail_library(known.library);
    for (const std::string& what : split(env("OMBIX_HEADLESS_FAIL"), ',')) {
        if (what == "screen") host.fail_screen();
        else if (what == "window") host.fail_window();
        else if (what == "requesters") host.fail_requesters();
        else if (what.rfind("screenbuffer", 0) == 0) host.fail_screen_buffer(std::atoi(what.c_str() + 12));
    }
    for (const std::string& answer : split(env("OMBIX_HEADLESS_SCREENMODE"), ';')) {
        std::vector<std::string> f = split(answer, ',');
        if (f.size() == 3)
            host.push_screenmode_answer(host::DisplayMode{static_cast<uint32_t>(std::strtoul(f[0].c_str(), nullptr, 0)),
                                                          std::atoi(f[1].c_str()), std::atoi(f[2].c_str())});
    }
    for (const std::string& answer : split(env("OMBIX_HEADLESS_FILE"), ';')) {
        std::size_t bar = answer.find('|');
        if (bar != std::string::npos) host.push_file_answer(answer.substr(0, bar), answer.substr(bar + 1));
    }
    if (std::string step = env("OMBIX_HEADLESS_CLOCK_STEP"); !step.empty())
        host.set_clock(1000000, static_cast<uint32_t>(std::strtoul(step.c_str(), nullptr, 10)));
    std::string input_path = env("OMBIX_HEADLESS_INPUT");
    std::vector<host::ScriptedEvent> script;
    if (input_path.empty()) {
        host::InputEvent escape;
        escape.kind = host::InputKind::character;
        escape.code = 27;
        script.push_back({1, escape});
    } else {
        Status read = host::read_input_script(input_path, script);
        if (read.failed()) {
            std::fprintf(stderr, "ombix-headless: %s\n", read.message().c_str());
            return 2;
        }
    }
    for (const host::ScriptedEvent& e : script) host.push_event(e.iteration, e.event);
    Viewer viewer(host, Console(stdout), "ombix-headless");
    return run_viewer(viewer, argc, argv);
}
