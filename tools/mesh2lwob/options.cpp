#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace m2l {

const char* const usage_text =
    "usage: mesh2lwob [--scale FACTOR] [--up AXIS] [-q] INPUT OUTPUT.lwo\n"
    "       mesh2lwob --info [--scale FACTOR] [--up AXIS] INPUT\n";

const char* const help_text =
    "usage: mesh2lwob [options] INPUT OUTPUT.lwo\n"
    "       mesh2lwob --info [options] INPUT\n"
    "\n"
    "Converts a mesh that the Open Asset Import Library reads (OBJ, PLY, 3DS, STL,\n"
    "glTF, COLLADA, LWO2 and more) into a LightWave object (FORM LWOB) for Ombix.\n"
    "\n"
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
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return true;
        }
        value = argv[++i];
        return true;
    }
    if (a.rfind(name + "=", 0) == 0) {
        value = a.substr(name.size() + 1);
        return true;
    }
    return false;
}

Parsed failed(std::string error) {
    Parsed p;
    p.action = Parsed::Action::error;
    p.error = std::move(error);
    return p;
}

}  // namespace

Parsed parse_arguments(int argc, char** argv) {
    Parsed p;
    Options& o = p.options;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value, error;
        if (option_value("--scale", argc, argv, i, value, error)) {
            if (!error.empty()) return failed("--scale needs a factor");
            char* end = nullptr;
            errno = 0;
            double s = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(s) || s <= 0.0)
                return failed("--scale needs a positive number, not \"" + value + "\"");
            o.settings.scale = s;
        } else if (option_value("--up", argc, argv, i, value, error)) {
            if (!error.empty()) return failed("--up needs an axis, y, -y, z or -z");
            if (value == "y") o.settings.up = Up::y;
            else if (value == "-y") o.settings.up = Up::minus_y;
            else if (value == "z") o.settings.up = Up::z;
            else if (value == "-z") o.settings.up = Up::minus_z;
            else return failed("--up takes y, -y, z or -z, not \"" + value + "\"");
        } else if (a == "--info") {
            o.info = true;
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (a == "-h" || a == "--help") {
            p.action = Parsed::Action::help;
            return p;
        } else if (a == "--version") {
            p.action = Parsed::Action::version;
            return p;
        } else if (a.size() > 1 && a[0] == '-') {
            return failed("unknown option " + a + " (mesh2lwob --help lists them)");
        } else {
            names.push_back(a);
        }
    }
    std::size_t wanted = o.info ? 1 : 2;
    if (names.size() != wanted) {
        p.action = Parsed::Action::usage;
        return p;
    }
    o.input = names[0];
    if (!o.info) o.output = names[1];
    return p;
}

}  // namespace m2l
