/*
 * Steps through the loadable objects of one folder, and opens a folder given at start-up or
 * dropped on the window. folder_objects builds a sorted list of names, kept with the current index
 * in viewer.browsing; browse picks a start, a direction and a number of tries, and show_from walks
 * the list with replace_object until a file loads. An empty folder string means the list has yet
 * to be read; once read it is reused as it stands. show_from moves the index and object_path only
 * after a load succeeds, so a failed step leaves the position matching the object on screen.
 */
#include "app/browse.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/file_drop.h"
#include "app/object_loading.h"
#include "app/viewer.h"
#include "base/read_file.h"
#include "import/file_kind.h"
#include "import/import.h"

namespace {

// Trailing slashes go first, so "models/ships/" gives "ships" and not an empty name.
std::string leaf(const std::string& path) {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Gives a non-empty result even for a bare name or a file in the root, since browse takes an empty
// folder to mean not listed yet.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string one_line(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// stat follows symbolic links, so a link to a folder counts as one. A path that cannot be examined
// gives false, and load_start_object then treats it as a file.
bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool shows_as_object(const std::string& path) {
    struct stat st;
    // The type is checked before the open, because opening a FIFO can block until a writer
    // appears.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    OpenFile file;
    if (open_for_reading(path, file).failed()) return true;  // listed, so that browsing says why it is skipped
    std::string head(mesh_import::kind_head_bytes, '\0');
    // Cut to the bytes actually read, so a file shorter than kind_head_bytes is judged without
    // padding zeros.
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    const mesh_import::FileKind kind = mesh_import::file_kind(head, path);
    return kind.lwob || (kind.mesh && mesh_import::foreign_formats_read());
}

void skipped(Viewer& viewer, const std::string& path, const std::string& status_text, const std::string& why) {
    viewer.console.reason("%s: skipped %s\n", viewer.program_name, why.c_str());
    set_status(viewer.settings.status, "skipped %s: %s", leaf(path).c_str(), status_text.c_str());
}

// Shows names[index], or the ones after it in direction (+1 or -1) that
// load, trying each name at most once; the status names the last one
// skipped. false when none loads (or the import was cancelled).
bool show_from(Viewer& viewer, int32_t index, int32_t direction, int32_t tries) {
    Browsing& b = viewer.browsing;
    const int32_t count = static_cast<int32_t>(b.names.size());
    std::string skipped_status;
    // Adding count keeps a backward step in range: with 5 names, index 0 and direction -1, -1 % 5
    // is -1, and (-1 + 5) % 5 gives 4. The list must not be empty when tries is above 0.
    for (int32_t n = 0; n < tries; ++n, index = ((index + direction) % count + count) % count) {
        const std::string path = joined(b.folder, b.names[static_cast<std::size_t>(index)]);
        // The title needs the candidate's index before the load is known to succeed, so it is set
        // on a copy and b still describes the object shown.
        Browsing at = b;
        at.index = index;
        std::string status_text, why;
        const ObjectChange change = replace_object(viewer, path, browsing_title(at), status_text, why);
        if (change == ObjectChange::cancelled) return false;
        if (change == ObjectChange::shown) {
            b.index = index;
            b.object_path = path;
            // replace_object has just set the status to the new object's name; the last skip
            // message is put back over it.
            if (!skipped_status.empty()) set_status(viewer.settings.status, "%s", skipped_status.c_str());
            return true;
        }
        skipped(viewer, path, status_text, why);
        skipped_status = viewer.settings.status.status_text;
    }
    return false;
}

// Lists the folder of the object shown, and finds the object in it.
void list_current_folder(Browsing& b) {
    b.folder = folder_of(b.object_path);
    b.names = folder_objects(b.folder);
    const std::string name = leaf(b.object_path);
    auto it = std::find(b.names.begin(), b.names.end(), name);
    b.index = it == b.names.end() ? -1 : static_cast<int32_t>(it - b.names.begin());
}

}  // namespace

// Each name has its own position, since equal numbers can differ in length: "a007" and "a7" both
// move past their digits together. "ship2" comes before "Ship10" because s and S match and a run
// of one digit is less than a run of two.
bool natural_less(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            // Digit runs compare as numbers: without leading zeros, the
            // longer is larger, then digit by digit.
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            // The skipping of zeros stops at the run's last digit, so "000" keeps one "0" and
            // still compares as a number.
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            if (ei - si != ej - sj) return ei - si < ej - sj;
            const int order = a.compare(si, ei - si, b, sj, ej - sj);
            if (order != 0) return order < 0;
            i = ei;
            j = ej;
            continue;
        }
        const int la = std::tolower(ca), lb = std::tolower(cb);
        if (la != lb) return la < lb;
        ++i;
        ++j;
    }
    // At least one name has run out here, so the one with characters left sorts last: "ship"
    // before "ship2".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;  // equal but for case or leading zeros: a fixed order all the same
}

std::vector<std::string> folder_objects(const std::string& folder) {
    std::vector<std::string> names;
    // The pointer closes the folder on return. A folder that cannot be opened gives the same empty
    // list as one without objects.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // The dot test drops "." and ".." along with the hidden files.
        if (name.empty() || name[0] == '.') continue;
        if (shows_as_object(joined(folder, name))) names.push_back(name);
    }
    // readdir promises no order, and the stored index and the number in the title both rest on
    // this one.
    std::sort(names.begin(), names.end(), natural_less);
    return names;
}

std::string browsing_title(const Browsing& b) {
    if (b.index < 0) return object_title(b.object_path);
    // The index counts from 0 and the title from 1: index 2 of 127 names reads "(3/127)".
    return b.names[static_cast<std::size_t>(b.index)] + " (" + std::to_string(b.index + 1) + "/" +
           std::to_string(b.names.size()) + ") - Ombix";
}

void browse(Viewer& viewer, BrowseStep step) {
    Browsing& b = viewer.browsing;
    if (b.object_path.empty()) return;
    if (b.folder.empty()) list_current_folder(b);
    const int32_t count = static_cast<int32_t>(b.names.size());
    // A single name with index -1 goes on to the step, because the listed file is then not the one
    // shown.
    if (count == 0 || (count == 1 && b.index == 0)) {
        set_status(viewer.settings.status, "no other object in this folder");
        return;
    }
    const int32_t at = b.index;
    switch (step) {
    // The object shown is left out of the tries: with 5 names and at 4, the step starts at 0 and
    // tries 4 names, 0 to 3.
    case BrowseStep::next:
        // From outside the list (the object's file was renamed), the first.
        if (!show_from(viewer, at < 0 ? 0 : (at + 1) % count, 1, at < 0 ? count : count - 1))
            set_status(viewer.settings.status, "no other object in this folder loads");
        break;
    case BrowseStep::previous:
        if (!show_from(viewer, at < 0 ? count - 1 : (at - 1 + count) % count, -1, at < 0 ? count : count - 1))
            set_status(viewer.settings.status, "no other object in this folder loads");
        break;
    case BrowseStep::first:
        // Tries only the names before the current one: from 3 these are 0, 1 and 2.
        if (at != 0 && !show_from(viewer, 0, 1, at < 0 ? count : at))
            set_status(viewer.settings.status, "no object before this one loads");
        break;
    case BrowseStep::last:
        // Walks back from the end and stops short of the current one: with 5 names and at 2, it
        // tries 4 and then 3.
        if (at != count - 1 && !show_from(viewer, count - 1, -1, at < 0 ? count : count - 1 - at))
            set_status(viewer.settings.status, "no object after this one loads");
        break;
    }
}

void browse_folder(Viewer& viewer, const std::string& folder) {
    Browsing listed;
    listed.folder = folder;
    listed.names = folder_objects(folder);
    if (listed.names.empty()) {
        set_status(viewer.settings.status, "no object in %s", leaf(folder).c_str());
        viewer.console.reason("%s: %s holds no object the viewer reads\n", viewer.program_name, folder.c_str());
        return;
    }
    const Browsing before = viewer.browsing;
    viewer.browsing = listed;
    // The old path stays until show_from replaces it, because that object is still on screen
    // during the tries.
    viewer.browsing.object_path = before.object_path;
    if (!show_from(viewer, 0, 1, static_cast<int32_t>(listed.names.size()))) {
        viewer.browsing = before;  // the object shown stays, and where it came from
        set_status(viewer.settings.status, "no object in %s loads", leaf(folder).c_str());
    }
}

// The caller has to look at cancelled as well as the status: a cancelled folder start returns
// success with scene untouched.
Status load_start_object(Viewer& viewer, const std::string& path, SceneData& scene, bool& cancelled) {
    cancelled = false;
    Browsing& b = viewer.browsing;
    if (!b.start_folders || !is_folder(path)) {
        Status status = load_viewer_object(viewer, path, scene, cancelled);
        if (status.failed() || cancelled) return status;
        // The folder is not listed here; while b.folder is empty, the first browsing step does
        // that from this path.
        b.object_path = path;
        viewer.host.set_window_title(object_title(path));
        return Status{};
    }
    b.folder = path;
    b.names = folder_objects(path);
    for (std::size_t i = 0; i < b.names.size(); ++i) {
        const std::string file = joined(path, b.names[i]);
        // A fresh record for each try keeps what a failed read left behind out of scene.
        SceneData loaded;
        Status status = load_viewer_object(viewer, file, loaded, cancelled);
        if (cancelled) return Status{};
        if (status.failed()) {
            std::string why = file + ": " + one_line(status.message());
            if (!status.detail().empty()) why += " (" + status.detail() + ")";
            viewer.console.reason("%s: skipped %s\n", viewer.program_name, why.c_str());
            continue;
        }
        scene = std::move(loaded);
        b.index = static_cast<int32_t>(i);
        b.object_path = file;
        viewer.host.set_window_title(browsing_title(b));
        return Status{};
    }
    return Status::failure("This is not a(n) LW object\n")
        .with_detail(path + (b.names.empty() ? " is a folder without objects" : ": no object in it loads"));
}
