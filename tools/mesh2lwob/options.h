// The command line of mesh2lwob.
#pragma once
#include <string>
#include <vector>

#include "base/failure.h"
#include "import/import.h"

namespace m2l {

struct Options {
    mesh_import::Settings settings;
    bool info = false;
    bool quiet = false;
    std::vector<std::string> inputs;
    std::string output;      // the one output file of "INPUT OUTPUT.lwo"
    std::string output_dir;  // with -o DIR: each input becomes DIR/NAME.lwo
};

// The file an input becomes under -o DIR: its name without folders and
// without its last ending, with ".lwo".
std::string output_in(const std::string& dir, const std::string& input);

// What the command line asks for: a conversion (or --info) with its options,
// or one of the answers that end the run at once.
struct Parsed {
    enum class Action { run, help, version } action = Action::run;
    Options options;
};

// Fails with the text for standard error and the exit code: the usage lines
// and 2 on a wrong number of names, "mesh2lwob: " with a one-line reason and
// 1 on a bad option.
Status parse_arguments(int argc, char** argv, Parsed& parsed);

// The one-line summary printed on a wrong number of names, and the whole
// option list of --help.
extern const char* const usage_text;
extern const char* const help_text;

}  // namespace m2l
