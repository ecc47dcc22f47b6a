/*
 * Chooses names for screenshots and saves frames under them. Both the lookup and the save walk the
 * same numbered sequence from screenshot_candidate. screenshot_path only looks at what exists,
 * while save_new_screenshot claims a name by creating the file, so it doesn't depend on an earlier
 * lookup.
 */
#include "host/png/screenshot_folder.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/file_writer.h"
#include "base/paths.h"
#include "host/png/png_file.h"

namespace host {

std::string screenshot_candidate(const std::string& name, int n) {
    const std::string pictures = user_folder("XDG_PICTURES_DIR");
    std::string folder = pictures.empty() ? std::string() : pictures + "/";
    if (n <= 1) return folder + name;
    // The last dot splits the name: "a.b.png" with n = 3 gives "a.b-3.png", and a name without a
    // dot gets the number at its end.
    std::size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    return folder + stem + "-" + std::to_string(n) + extension;
}

std::string screenshot_path(const std::string& name) {
    std::string path = screenshot_candidate(name, 1);
    struct stat st;
    // lstat doesn't follow links, so a dangling link also counts as a taken name.
    for (int n = 2; ::lstat(path.c_str(), &st) == 0 && n <= max_screenshot_number; ++n)
        path = screenshot_candidate(name, n);
    return path;
}

Status save_new_screenshot(const std::string& name, const Bitmap& frame, const Palette& palette,
                           std::string& where) {
    for (int n = 1; n <= max_screenshot_number; ++n) {
        const std::string path = screenshot_candidate(name, n);
        // Never waits: the name is made here, so it cannot be a FIFO.
        FileWriter writer(path, FifoWait::never, Replace::never);
        Status opened = writer.open();
        if (opened.failed()) {
            // Only a name already taken moves on to the next number; another failure, such as a
            // missing folder, would recur for each name and is returned at once.
            if (writer.error_number() == EEXIST) continue;
            return opened;
        }
        Status written = write_png(writer.stream(), frame.width, frame.height, frame.pixels, palette.rgb);
        if (written.failed()) return Status::failure("cannot write " + path + ": " + written.message());
        Status committed = writer.commit();
        if (committed.failed()) return committed;
        where = path;
        return Status{};
    }
    return Status::failure("every name from " + screenshot_candidate(name, 1) + " to " +
                           screenshot_candidate(name, max_screenshot_number) + " is taken");
}

}  // namespace host
