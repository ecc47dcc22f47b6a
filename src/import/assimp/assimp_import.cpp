// The driver that reads foreign formats with the Open Asset Import Library.
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/scene.h>

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "base/read_file.h"
#include "import/assimp/convert.h"
#include "import/assimp/counted_io.h"
#include "import/assimp/memory_budget.h"
#include "import/declared_counts.h"
#include "import/import.h"

namespace mesh_import {

namespace {

// A reason that does not come from the importer: it unwinds to the driver's
// entry, which turns it into the outcome.
struct Refusal {
    Outcome outcome;
    std::string reason;
};

// Importer messages may span lines; the reason is one.
std::string one_line(std::string text) {
    for (char& ch : text)
        if (ch == '\n' || ch == '\r') ch = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string lower_extension(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

class ReadProgress : public Assimp::ProgressHandler {
public:
    explicit ReadProgress(Watcher& watcher) : watcher_(watcher) {}
    bool Update(float percentage) override {
        if (watcher_.cancelled()) {
            cancelled = true;
            throw ImportCancelled();
        }
        if (percentage >= 0.0f) watcher_.read_share(percentage);
        return true;
    }
    bool cancelled = false;

private:
    Watcher& watcher_;
};

std::string megabytes(std::size_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

// One line on memory exhaustion: the limit's figures when it refused, the
// system's refusal otherwise.
std::string out_of_memory(const std::string& path, const char* doing, std::size_t allowed, std::size_t input_bytes) {
    std::size_t refused = memory::largest_refused();
    if (refused == 0) return path + ": out of memory while " + doing;
    std::string message = path + ": " + doing + " it takes more memory than the " + megabytes(allowed) +
                          " allowed for " + std::to_string(input_bytes) + " bytes of input (one request was for " +
                          megabytes(refused) + ")";
    // While reading, that is nearly always a header that claims too much.
    if (std::strcmp(doing, "reading") == 0) message += ": does the file declare more data than it holds?";
    return message;
}

// Refuses a file whose header declares more elements than it can hold,
// before the importer allocates for them.
void check_header(const std::string& path, uint64_t size) {
    OpenFile f;
    Status opened = open_for_reading(path, f);
    if (opened.failed()) throw Refusal{Outcome::unreadable, "cannot read " + path + ": " + opened.message()};
    std::string head(header_bytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f.get()));
    std::string problem = check_declared_counts(head, size, lower_extension(path));
    if (!problem.empty()) throw Refusal{Outcome::failed, path + ": " + problem};
}

Converted import_scene(const std::string& path, const Settings& settings, Watcher& watcher, const char*& doing) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw Refusal{Outcome::unreadable, "cannot read " + path + ": " + std::strerror(errno)};
    if (S_ISDIR(st.st_mode)) throw Refusal{Outcome::unreadable, "cannot read " + path + ": it is a folder"};
    if (!S_ISREG(st.st_mode)) throw Refusal{Outcome::unreadable, "cannot read " + path + ": not a regular file"};
    check_header(path, static_cast<uint64_t>(st.st_size));

    doing = "reading";
    ReadProgress progress(watcher);
    Assimp::Importer importer;
    auto* files = new CountedFiles(watcher);
    importer.SetIOHandler(files);  // the importer owns it
    // Handing back a null handler makes the importer let go of ours without
    // deleting it (and take a default one of its own again): done on every
    // way out, before the importer is destroyed.
    struct HandlerRelease {
        Assimp::Importer& importer;
        ~HandlerRelease() { importer.SetProgressHandler(nullptr); }
    } release{importer};
    importer.SetProgressHandler(&progress);
    watcher.reading(path, static_cast<uint64_t>(st.st_size));
    const aiScene* scene = nullptr;
    try {
        scene = importer.ReadFile(path, 0);
    } catch (const ImportCancelled&) {
        scene = nullptr;  // thrown where the importer does not catch
    }
    if (progress.cancelled || files->cancelled()) throw Refusal{Outcome::cancelled, path + ": import cancelled"};
    if (!scene) {
        std::string why = one_line(importer.GetErrorString());
        // The importer turns memory exhaustion into its error text.
        if (memory::largest_refused() > 0 || why.find("bad_alloc") != std::string::npos) throw std::bad_alloc();
        if (why.find("No suitable reader") != std::string::npos)
            throw Refusal{Outcome::unreadable, path + ": unsupported format"};
        throw Refusal{Outcome::unreadable, "cannot read " + path + (why.empty() ? "" : ": " + why)};
    }

    doing = "converting";
    std::size_t faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += scene->mMeshes[i]->mNumFaces;
    watcher.merging(scene->mNumMeshes, faces);
    auto merged = [&](double share) {
        if (watcher.cancelled()) throw Refusal{Outcome::cancelled, path + ": import cancelled"};
        watcher.merge_share(share);
    };
    Converted converted = convert(*scene, settings, merged);
    importer.FreeScene();
    return converted;
}

}  // namespace

bool foreign_formats_read() { return true; }

Imported import_foreign(const std::string& path, const Settings& settings, Watcher& watcher) {
    Imported result;
    const char* doing = "starting";
    // The bound holds while the import runs: what the program holds already,
    // an allowance, and a share for every byte of the input files.
    const std::size_t held = memory::in_use();
    memory::forget_refusals();
    memory::set_limit(held + memory::base_allowance);
    try {
        result.converted = import_scene(path, settings, watcher, doing);
        result.outcome = Outcome::converted;
    } catch (const Refusal& refusal) {
        result.outcome = refusal.outcome;
        result.reason = refusal.reason;
    } catch (const std::bad_alloc&) {
        // What the import held is given back by now; the message needs a little.
        const std::size_t allowed = memory::limit() - held;
        memory::set_limit(0);
        const std::size_t input_bytes = (allowed - memory::base_allowance) / memory::per_input_byte;
        result = Imported{};
        result.outcome = Outcome::failed;
        result.reason = out_of_memory(path, doing, allowed, input_bytes);
    }
    memory::set_limit(0);
    return result;
}

}  // namespace mesh_import
