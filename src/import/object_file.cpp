#include "import/object_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "base/read_file.h"
#include "import/file_kind.h"
#include "scene/lwob.h"
#include "scene/scene.h"

namespace {

const char* const not_an_object = "This is not a(n) LW object\n";

bool default_settings(const mesh_import::Settings& settings) {
    return settings.scale == 1.0 && settings.up == mesh_import::Up::y;
}

// The LWOB bytes of an LWOB file with the settings applied.
mesh_import::ObjectBytes placed_lwob(const std::string& path, const mesh_import::Settings& settings,
                                     mesh_import::Watcher& watcher) {
    mesh_import::ObjectBytes result;
    mesh_import::Imported read = mesh_import::read_mesh(path, settings, watcher);
    result.outcome = read.outcome;
    result.reason = read.reason;
    if (read.outcome != mesh_import::Outcome::converted) return result;
    Status encoded = lwob::encode(read.converted.mesh, lwob::Surface{}, result.lwob);
    if (encoded.failed()) {
        result.outcome = mesh_import::Outcome::failed;
        result.reason = path + ": " + encoded.message();
    }
    return result;
}

// Why a mesh could not be read: for a LightWave 6+ object, what it is and
// then the importer's words (without the file's name a second time).
std::string mesh_reason(const std::string& path, const mesh_import::FileKind& kind,
                        const mesh_import::ObjectBytes& bytes) {
    if (kind.format != "LWO2" || bytes.outcome != mesh_import::Outcome::unreadable) return bytes.reason;
    std::string why = bytes.reason;
    const std::string named = "cannot read " + path + ": ";
    if (why.rfind(named, 0) == 0) why = why.substr(named.size());
    return path + " is a LightWave 6+ (LWO2) object the import cannot read: " + why;
}

// The reader's own path for an LWOB file, a file that does not open or a
// device, read in pieces that a quit asked for ends (as it ends an import).
Status read_lwob(const std::string& path, SceneData& scene, mesh_import::Watcher& watcher, bool& cancelled) {
    const ReadStop stop{[](void* watching) { return static_cast<mesh_import::Watcher*>(watching)->cancelled(); },
                        &watcher};
    Status status = load_object(path.c_str(), scene, stop);
    // A read the quit ended: no message, nothing read.
    if (status.failed() && status.message().empty() && status.exit_code() == exit_ok) {
        cancelled = true;
        return Status{};
    }
    return status;
}

}  // namespace

Status load_object_file(const std::string& path, SceneData& scene, const mesh_import::Settings& settings,
                        mesh_import::Watcher& watcher, bool& cancelled) {
    cancelled = false;
    std::string head;
    bool regular = false;
    // A device is never read here, not even its first bytes: the reader's
    // own path below deals with it.
    struct stat st;
    OpenFile file;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !open_for_reading(path, file).failed()) {
        regular = fstat(fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode);
        if (regular) {
            head.resize(mesh_import::kind_head_bytes);
            head.resize(std::fread(head.data(), 1, head.size(), file.get()));
        }
        file.reset();
    }
    const bool lwob_file = mesh_import::starts_as_lwob(head.data(), head.size());
    // The reader's own path, with its own messages: objects, files that do
    // not open, devices.
    if (!regular || (lwob_file && default_settings(settings))) return read_lwob(path, scene, watcher, cancelled);

    mesh_import::ObjectBytes bytes;
    try {
        bytes = lwob_file ? placed_lwob(path, settings, watcher)
                          : mesh_import::foreign_object_bytes(path, settings, watcher);
    } catch (const std::bad_alloc&) {
        bytes = mesh_import::ObjectBytes{};
        bytes.outcome = mesh_import::Outcome::failed;
        bytes.reason = path + ": out of memory while converting";
    }
    if (bytes.outcome == mesh_import::Outcome::cancelled) {
        cancelled = true;
        return Status{};
    }
    if (bytes.outcome != mesh_import::Outcome::converted) {
        // An LWOB file the reader refuses keeps the reader's own message; so
        // does a file that nothing marks as a mesh and the importer does not
        // read (a text, a picture, a cut file): the reader's reason says what
        // it is. A mesh the importer could not turn into an object says why.
        const mesh_import::FileKind kind = mesh_import::file_kind(head, path);
        const bool mesh = kind.mesh && !kind.by_name;
        if (lwob_file || (bytes.outcome == mesh_import::Outcome::unreadable && !mesh))
            return read_lwob(path, scene, watcher, cancelled);
        return Status::failure(not_an_object).with_detail(mesh_reason(path, kind, bytes));
    }
    LwobObject object;
    Status parsed = parse_lwob(reinterpret_cast<const uint8_t*>(bytes.lwob.data()), bytes.lwob.size(), object);
    if (parsed.failed()) return std::move(parsed).with_detail(path + ": the converted object was refused");
    bytes.lwob = std::string();
    return install_object(object, scene);
}
