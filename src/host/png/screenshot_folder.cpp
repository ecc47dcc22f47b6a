#include "host/png/screenshot_folder.h"

#include <sys/stat.h>

#include "base/paths.h"

namespace host {

std::string screenshot_path(const std::string& name) {
    const std::string pictures = user_folder("XDG_PICTURES_DIR");
    std::string folder = pictures.empty() ? std::string() : pictures + "/";
    std::size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    std::string path = folder + name;
    struct stat st;
    for (int n = 2; ::lstat(path.c_str(), &st) == 0 && n < 1000; ++n)
        path = folder + stem + "-" + std::to_string(n) + extension;
    return path;
}

}  // namespace host
