/*
 * Finds the object and mesh files under the given sources. scan_sources walks each source and
 * hands candidates to consider, which drops paths inside the skipped folder, reads the first bytes
 * and lets classify judge by content before extension. A source that cannot be opened becomes a
 * line in problems and the scan goes on with the next one. At the end the files are sorted by path
 * and repeated paths are removed.
 */
#include "scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Extensions of the meshes the import reads (in lower case), besides
// LightWave's own; not those that other kinds of files share (.raw, .mdl), so
// that photographs and the like are not listed as meshes that failed.
constexpr const char* mesh_extensions[] = {"lwo", "lw",  "obj", "ply", "stl",  "3ds", "off", "dae",
                                           "gltf", "glb", "fbx", "x",   "ase", "ac",   "ms3d", "md2",
                                           "md3", "cob", "nff", "smd", "lxo", "3mf"};

std::string lower_extension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// The first bytes of a regular file, opened without blocking and without
// following a replaced name onto something else; false when it cannot be
// read.
bool read_head(const std::string& path, std::string& head, struct stat& info) {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once instead of waiting for
    // one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    // The type is asked of the open descriptor, not of the path, so the file checked is the very
    // one that is read.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        char bytes[12];
        ssize_t got = ::read(fd, bytes, sizeof bytes);
        if (got < 0) ok = false;
        else head.assign(bytes, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok;
}

// Compares whole path components, so /a/output is not under /a/out, as a plain prefix test would
// claim. A folder counts as under itself, and an empty folder holds nothing.
bool under(const fs::path& path, const fs::path& folder) {
    if (folder.empty()) return false;
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f) return false;
    return true;
}

void consider(const std::string& path, const fs::path& skip, ScanResult& out) {
    std::error_code error;
    // Both sides of the test must be canonical, with links and dot-dot resolved, or the output
    // folder reached by another route would not be recognised.
    const fs::path absolute = fs::weakly_canonical(fs::absolute(path, error), error);
    if (!error && under(absolute, skip)) return;
    std::string head;
    struct stat info {};
    if (!read_head(path, head, info)) return;
    const std::size_t slash = path.rfind('/');
    FoundFile file;
    file.path = path;
    // objs/ship.lwo gives folder objs and name ship.lwo; without a slash the folder is empty.
    file.folder = slash == std::string::npos ? "" : path.substr(0, slash);
    file.name = slash == std::string::npos ? path : path.substr(slash + 1);
    file.kind = classify(head, file.name);
    if (file.kind == FileKind::other) return;
    file.size = static_cast<int64_t>(info.st_size);
    // The cast comes before the multiplication so that the product is computed in 64 bits. 5 s and
    // 20 ns give 5000000020.
    file.mtime_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    out.files.push_back(std::move(file));
}

}  // namespace

FileKind classify(const std::string& head, const std::string& name) {
    // An IFF file starts with FORM, four bytes of length and four bytes of type, hence the offset
    // 8. The size test comes first because compare throws when its offset lies past the end.
    if (head.size() >= 12 && head.compare(0, 4, "FORM") == 0) {
        if (head.compare(8, 4, "LWOB") == 0) return FileKind::lwob;
        // LWOB also begins with LWO, so it has to be tested before this line.
        if (head.compare(8, 3, "LWO") == 0 || head.compare(8, 4, "LWLO") == 0) return FileKind::mesh;
    }
    const std::string extension = lower_extension(name);
    for (const char* known : mesh_extensions)
        if (extension == known) return FileKind::mesh;
    return FileKind::other;
}

ScanResult scan_sources(const std::vector<std::string>& sources, const std::string& skip) {
    ScanResult out;
    std::error_code error;
    // An empty skip stays an empty path, which under never matches; made absolute it would become
    // the current folder.
    const fs::path skip_path = skip.empty() ? fs::path() : fs::weakly_canonical(fs::absolute(skip, error), error);
    for (const std::string& source : sources) {
        const fs::file_status status = fs::status(source, error);
        if (error) {
            out.problems.push_back(source + ": " + error.message());
            continue;
        }
        if (!fs::is_directory(status)) {
            consider(source, skip_path, out);
            continue;
        }
        fs::recursive_directory_iterator walk(source, fs::directory_options::skip_permission_denied, error);
        if (error) {
            out.problems.push_back(source + ": " + error.message());
            continue;
        }
        for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
            if (error) {
                out.problems.push_back(walk->path().string() + ": " + error.message());
                break;
            }
            const fs::directory_entry& entry = *walk;
            std::error_code type_error;
            // Links are tested first because is_regular_file follows them and would not tell a
            // link from a file.
            if (entry.is_symlink(type_error)) {
                // A link to a folder is not walked into.
                if (!fs::is_regular_file(fs::status(entry.path(), type_error))) continue;
            } else if (!entry.is_regular_file(type_error)) {
                // Keeps the walk out of the output folder altogether. consider still makes its own
                // test, for single-file sources and for links that lead into that folder.
                if (entry.is_directory(type_error) && under(fs::weakly_canonical(fs::absolute(entry.path()), type_error),
                                                             skip_path))
                    walk.disable_recursion_pending();
                continue;
            }
            consider(entry.path().string(), skip_path, out);
        }
    }
    // std::unique removes only neighbours, so the sort must come first. Overlapping sources such
    // as objs and objs/ships then list a shared file once.
    std::sort(out.files.begin(), out.files.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    out.files.erase(std::unique(out.files.begin(), out.files.end(),
                                [](const FoundFile& a, const FoundFile& b) { return a.path == b.path; }),
                    out.files.end());
    return out;
}
