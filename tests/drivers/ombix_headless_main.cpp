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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/input_script.h"
#include "core/startup.h"
#include "display/platform/headless.h"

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

}  // namespace

int main(int argc, char** argv) {
    headless::reset();
    for (const std::string& name : split(env("OMBIX_HEADLESS_FAIL_LIBRARY"), ','))
        headless::fail_library(name);
    for (const std::string& what : split(env("OMBIX_HEADLESS_FAIL"), ',')) {
        if (what == "screen") headless::fail_screen();
        else if (what == "window") headless::fail_window();
        else if (what == "requesters") headless::fail_requesters();
        else if (what.rfind("screenbuffer", 0) == 0) headless::fail_screen_buffer(std::atoi(what.c_str() + 12));
    }
    for (const std::string& answer : split(env("OMBIX_HEADLESS_SCREENMODE"), ';')) {
        std::vector<std::string> f = split(answer, ',');
        if (f.size() == 3)
            headless::push_screenmode_answer(static_cast<uint32_t>(std::strtoul(f[0].c_str(), nullptr, 0)),
                                             std::atoi(f[1].c_str()), std::atoi(f[2].c_str()));
    }
    for (const std::string& answer : split(env("OMBIX_HEADLESS_FILE"), ';')) {
        std::size_t bar = answer.find('|');
        if (bar != std::string::npos) headless::push_file_answer(answer.substr(0, bar), answer.substr(bar + 1));
    }
    if (std::string step = env("OMBIX_HEADLESS_CLOCK_STEP"); !step.empty())
        headless::set_clock(1000000, static_cast<uint32_t>(std::strtoul(step.c_str(), nullptr, 10)));
    std::string input_path = env("OMBIX_HEADLESS_INPUT");
    std::vector<ScriptedMessage> script;
    if (input_path.empty()) {
        script.push_back({1, os::IntuiMessage{os::IDCMP_VANILLAKEY, 27, 0, 0}});
    } else {
        std::ifstream in(input_path);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!parse_input_script(text.str(), script, error)) {
            std::fprintf(stderr, "ombix-headless: %s: %s\n", input_path.c_str(), error.c_str());
            return 2;
        }
    }
    for (const ScriptedMessage& m : script) headless::push_message(m.iteration, m.message);
    ombix_main(argc, argv);
}
