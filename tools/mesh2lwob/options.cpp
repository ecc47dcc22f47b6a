/*
 * Turns the argument list into a Parsed value or a failed Status, and works out file names for a
 * conversion into a folder. parse_arguments walks argv once: option_value picks out the options
 * that take a value, plain comparisons handle the flags, and whatever is left is collected as a
 * file name. The names are counted and split into inputs and output only after the walk, so
 * options and names may be mixed in any order. output_in works on the text of the paths alone and
 * does not look at the disk.
 */
#include "options.h"

#include <vector>

namespace m2l {

const char* const usage_text =
    "usage: mesh2lwob [--scale FACTOR] [--up AXIS] [-q] INPUT OUTPUT.lwo\n"
    "       mesh2lwob [--scale FACTOR] [--up AXIS] [-q] -o DIR INPUT...\n"
    "       mesh2lwob --info [--scale FACTOR] [--up AXIS] INPUT...\n";

const char* const help_text =
    "usage: mesh2lwob [options] INPUT OUTPUT.lwo\n"
    "       mesh2lwob [options] -o DIR INPUT...\n"
    "       mesh2lwob --info [options] INPUT...\n"
    "\n"
    "Converts a mesh that the Open Asset Import Library reads (OBJ, PLY, 3DS, STL,\n"
    "glTF, COLLADA, LWO2 and more) into a LightWave object (FORM LWOB) for Ombix.\n"
    "An LWOB object is read with Ombix's own reader, so that --scale and --up\n"
    "(and --info) work on it too.\n"
    "\n"
    "  -o DIR          write each INPUT to DIR/NAME.lwo (NAME: its name without\n"
    "                  its ending); the other inputs go on when one fails\n"
    "  --scale FACTOR  multiply every coordinate by FACTOR, a positive number\n"
    "                  (default 1)\n"
    "  --up AXIS       the axis that points up in the mesh, y (the default), -y,\n"
    "                  z or -z; the mesh is turned so that it points up (+Y).\n"
    "                  Z-up meshes take z; glmark2-data's 3DS models take -z\n"
    "                  (the importer turns 3DS files from Z-up itself)\n"
    "  --info          print the meshes, points, polygons and bounds; write nothing\n"
    "  -q, --quiet     print nothing but errors\n"
    "  -h, --help      print this text\n"
    "  --version       print the version\n"
    "\n"
    "A value may also follow an equals sign (--scale=2).\n";

namespace {

// The value of "--name VALUE" or "--name=VALUE"; false when argv[i] is
// neither. i moves past a separate value.
bool option_value(const std::string& name, int argc, char** argv, int& i, std::string& value,
                  std::string& error) {
    std::string a = argv[i];
    if (a == name) {
        // A missing value still returns true: the option was recognised, so the caller must look
        // at error before it uses value.
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return true;
        }
        // The next argument is taken whatever it looks like, which is what lets "--up -y" work. i
        // is the caller's loop counter, so the value is not read again as a name.
        value = argv[++i];
        return true;
    }
    // The match must be at the very start. "--scale=2" gives "2"; "--scale=" gives an empty value
    // and no error.
    if (a.rfind(name + "=", 0) == 0) {
        value = a.substr(name.size() + 1);
        return true;
    }
    return false;
}

// A bad option: exit code 1.
Status failed(const std::string& reason) { return Status::failure("mesh2lwob: " + reason + "\n", 1); }

}  // namespace

Status parse_arguments(int argc, char** argv, Parsed& p) {
    Options& o = p.options;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value, error;
        if (option_value("--scale", argc, argv, i, value, error)) {
            if (!error.empty()) return failed("--scale needs a factor");
            if (!mesh_import::parse_scale(value, o.settings.scale))
                return failed("--scale needs a positive number, not \"" + value + "\"");
        } else if (option_value("--up", argc, argv, i, value, error)) {
            if (!error.empty()) return failed("--up needs an axis, y, -y, z or -z");
            if (!mesh_import::parse_up(value, o.settings.up))
                return failed("--up takes y, -y, z or -z, not \"" + value + "\"");
        } else if (option_value("-o", argc, argv, i, value, error) ||
                   option_value("--output-dir", argc, argv, i, value, error)) {
            // An empty folder has to be refused here: further down, an empty output_dir means that
            // no -o was given, and output_in needs at least one character.
            if (!error.empty() || value.empty()) return failed("-o needs a folder");
            o.output_dir = value;
        } else if (a == "--info") {
            o.info = true;
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (a == "-h" || a == "--help") {
            // Ends the walk at once: a bad option before --help still fails, one after it is never
            // looked at.
            p.action = Parsed::Action::help;
            return Status();
        } else if (a == "--version") {
            p.action = Parsed::Action::version;
            return Status();
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short for this test and counts as a file name.
            return failed("unknown option " + a + " (mesh2lwob --help lists them)");
        } else {
            names.push_back(a);
        }
    }
    const bool many = o.info || !o.output_dir.empty();
    if (o.info && !o.output_dir.empty()) return failed("--info writes nothing: it takes no -o");
    // With --info or -o every name is an input and one is enough; otherwise there must be exactly
    // two, INPUT and then OUTPUT.
    if (many ? names.empty() : names.size() != 2) return Status::failure(usage_text, 2);
    if (many) {
        o.inputs = names;
    } else {
        o.inputs = {names[0]};
        o.output = names[1];
    }
    return Status();
}

std::string output_in(const std::string& dir, const std::string& input) {
    std::string name = input;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // Only the last ending goes: "models/ship.v2.obj" under "out" becomes "out/ship.v2.lwo". A dot
    // in first place is part of the name, so ".obj" becomes ".obj.lwo".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    std::string folder = dir;
    // dir must not be empty, since back() needs a character.
    if (folder.back() != '/') folder += '/';
    return folder + name + ".lwo";
}

}  // namespace m2l
