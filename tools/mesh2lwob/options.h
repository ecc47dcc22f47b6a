// The command line of mesh2lwob.
#pragma once
#include <string>

#include "convert.h"

namespace m2l {

struct Options {
    Settings settings;
    bool info = false;
    bool quiet = false;
    std::string input, output;
};

// What the command line asks for: a conversion (or --info) with its options,
// or one of the answers that end the run at once.
struct Parsed {
    enum class Action { run, help, version, usage, error } action = Action::run;
    Options options;
    std::string error;  // for Action::error: one line without a line feed
};

Parsed parse_arguments(int argc, char** argv);

// The one-line summary printed on a wrong number of names, and the whole
// option list of --help.
extern const char* const usage_text;
extern const char* const help_text;

}  // namespace m2l
