// The parts of a path: the folder it names and the name in it.
#pragma once
#include <string>

// The last component ("b.lwo" of "a/b.lwo"); the whole path when it has no
// folder.
inline std::string file_name_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder part ("a" of "a/b.lwo", "/" of "/b.lwo"); empty when the path has
// no folder.
inline std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}
