/*
 * Draws a thumbnail, and on request an animation, for each object found, and writes an HTML page
 * of them. run_gallery compares the scanned files with the state of the last run, keeps the
 * entries that still hold and turns the others into renderer commands for run_jobs. The jobs write
 * into a work folder, and a callback moves finished pictures into the thumbs folder and fills in
 * the entries. The new state is then written, after it the page, and last of all pictures that no
 * entry names are deleted. A stop signal only sets a flag, so an interrupted run still goes
 * through these closing steps.
 */
#include "gallery.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/file_writer.h"
#include "base/read_file.h"
#include "jobs.h"
#include "page.h"
#include "scan.h"
#include "state.h"

namespace fs = std::filesystem;

namespace {

// The handler does nothing but store the number, as little else is allowed inside a signal
// handler. run_jobs polls the flag through a pointer, and run_gallery reads it again for the exit
// code.
volatile std::sig_atomic_t stop_signal = 0;
extern "C" void on_stop(int signal) { stop_signal = signal; }

constexpr const char* state_name = ".ombix-gallery";
constexpr const char* thumbs_folder = "thumbs";
// Lies in the output folder beside thumbs, so that a finished picture can be moved by a rename,
// which does not work across file systems.
constexpr const char* work_folder = ".work";
// 512 MiB. A state file that cannot be read completely counts as no state, and everything is drawn
// again.
constexpr std::size_t state_limit = 512u << 20;

// The view of the turning animation: the thumbnail's three-quarter view
// (mouse -60,40), one whole turn in 60 frames of 2/100 s (0.004 radian per
// unit of rotation each frame), so it loops without a jump.
constexpr const char* spin_frames = "60";
// 26.17993877991494 * 0.004 is 0.10472 radian a frame, and 60 of those make 6.28319, one full
// turn. A change to spin_frames needs a new value here, or the loop jumps.
constexpr const char* spin_rotate = "26.17993877991494";

// Counts the processors this process may run on, so a run confined to two of them gets two slots.
// The number online serves only when the mask cannot be read, and the result is at least 1.
int32_t cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int32_t>(online) : 1;
}

// ombix-render beside this program, else the first on PATH.
std::string find_renderer() {
    std::error_code error;
    // The link leads to the running binary, whatever the current folder or argv[0] is.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path beside = self.parent_path() / "ombix-render";
        if (::access(beside.c_str(), X_OK) == 0) return beside.string();
    }
    if (const char* path = std::getenv("PATH")) {
        std::string folders = path;
        std::size_t start = 0;
        // "<=" lets the loop visit an empty last entry, as in "/usr/bin:". An empty entry in PATH
        // stands for the current folder, hence the "." below.
        while (start <= folders.size()) {
            std::size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            const std::string folder = folders.substr(start, end - start);
            const std::string candidate = (folder.empty() ? "." : folder) + "/ombix-render";
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
    }
    // Nothing was found; run_gallery's access check on this bare name then reports the failure.
    return "ombix-render";
}

// Progress on a terminal: one line, redrawn at most ten times a second.
class Progress {
public:
    // Redirected error output gets no progress, as the escape sequences would only clutter a log.
    Progress(std::size_t total, bool shown) : total_(total), shown_(shown && ::isatty(STDERR_FILENO)) {}
    void update(std::size_t done, std::size_t failed, const std::string& name) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        // The last update is let through whatever the time, so the count reaches its total.
        if (done != total_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        // Keeps the end of a long name: "..." and the last 37 bytes make 40.
        std::string shown_name = name.size() > 40 ? "..." + name.substr(name.size() - 37) : name;
        std::fprintf(stderr, "\r\033[K[%zu/%zu] %3zu%%, %zu failed  %s", done, total_,
                     total_ ? done * 100 / total_ : 100, failed, shown_name.c_str());
        std::fflush(stderr);
    }
    void finish() {
        if (shown_) std::fputs("\r\033[K", stderr);
    }

private:
    std::size_t total_;
    bool shown_;
    std::chrono::steady_clock::time_point last_{};
};

// The contents are not read: a file counts as unchanged when both its size and its modification
// time are the same.
bool same_file(const Entry& entry, const FoundFile& file) {
    return entry.size == file.size && entry.mtime_ns == file.mtime_ns;
}

void remove_file(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Replaces every control character with '?', for the one-line reasons.
std::string one_line(std::string text) {
    // The cast keeps bytes from 0x80 up, and with them UTF-8 text, from looking negative and being
    // replaced.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return text;
}

}  // namespace

std::string thumbnail_name(const std::string& path) {
    // The name depends on the path alone, so a file keeps its picture names from run to run and a
    // new picture replaces the old one. The product wraps modulo 2^64, as the hash intends.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

int run_gallery(const GalleryOptions& o) {
    const auto started = std::chrono::steady_clock::now();
    const std::string renderer = o.renderer.empty() ? find_renderer() : o.renderer;
    // Checked before anything is created or scanned; otherwise each job would fail with the same
    // message.
    if (::access(renderer.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "ombix-gallery: cannot run the renderer %s: %s\n", renderer.c_str(), std::strerror(errno));
        return 1;
    }
    const fs::path out = o.out;
    const fs::path thumbs = out / thumbs_folder;
    const fs::path work = out / work_folder;
    std::error_code error;
    fs::create_directories(thumbs, error);
    if (!error) {
        // What a run that was killed left half made.
        fs::remove_all(work, error);
        fs::create_directories(work, error);
    }
    if (error) {
        std::fprintf(stderr, "ombix-gallery: cannot make the output folder %s: %s\n", o.out.c_str(),
                     error.message().c_str());
        return 1;
    }

    GalleryState previous;
    OpenFile state_file;
    if (!open_for_reading((out / state_name).string(), state_file).failed()) {
        std::string text;
        if (read_rest(state_file.get(), state_limit, text) == ReadResult::complete) previous = parse_state(text);
        state_file.reset();
    }
    // Thumbnails of another size are of no use, so a new size draws every file again.
    const bool same_settings = previous.size == o.size;

    // No SA_RESTART among the flags: a signal interrupts the poll in run_jobs, which then sees the
    // flag at once. One that comes during the scan is noticed before the first job starts.
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);

    ScanResult scan = scan_sources(o.sources, o.out);
    for (const std::string& problem : scan.problems) std::fprintf(stderr, "ombix-gallery: %s\n", problem.c_str());

    // What is kept from the last run, and what is drawn now.
    GalleryState state;
    state.size = o.size;
    std::vector<Entry> to_draw;
    std::size_t changed = 0;
    for (const FoundFile& file : scan.files) {
        auto old = previous.entries.find(file.path);
        if (old != previous.entries.end() && same_settings && same_file(old->second, file)) {
            const Entry& e = old->second;
            // An entry that failed has no picture to look for. It is kept with its reason and not
            // tried again until the file or the thumbnail size changes.
            const bool thumbnail_there = !e.drawn || fs::exists(thumbs / (e.thumbnail + ".png"), error);
            // An entry made without an animation is drawn again, thumbnail included, once
            // animations are asked for.
            const bool spin_there = !e.drawn || !o.spin || (e.spin && fs::exists(thumbs / (e.thumbnail + ".gif"), error));
            if (thumbnail_there && spin_there) {
                state.entries[file.path] = e;
                continue;
            }
        }
        // Counts known files that are drawn again for whatever reason, a new size or a lost
        // picture included.
        if (old != previous.entries.end()) ++changed;
        Entry e;
        e.path = file.path;
        e.folder = file.folder;
        e.name = file.name;
        e.size = file.size;
        e.mtime_ns = file.mtime_ns;
        e.thumbnail = thumbnail_name(file.path);
        to_draw.push_back(std::move(e));
    }
    // Entries of files that are gone go, with their pictures.
    std::size_t removed = 0;
    for (const auto& [path, e] : previous.entries) {
        if (state.entries.count(path)) continue;
        bool drawn_again = false;
        for (const Entry& d : to_draw) drawn_again = drawn_again || d.path == path;
        if (drawn_again) continue;
        ++removed;
        // Entries that failed have an empty thumbnail name and own no pictures.
        if (!e.thumbnail.empty()) {
            remove_file(thumbs / (e.thumbnail + ".png"));
            remove_file(thumbs / (e.thumbnail + ".gif"));
        }
    }

    const std::string size = std::to_string(o.size);
    std::vector<std::vector<std::string>> commands;
    // Runs parallel to commands: jobs[n] says which entry commands[n] draws and which of its two
    // pictures. Each push to one needs a push to the other.
    std::vector<std::pair<std::size_t, bool>> jobs;  // entry, whether the animation
    for (std::size_t i = 0; i < to_draw.size(); ++i) {
        const std::string picture = (work / (to_draw[i].thumbnail + ".png")).string();
        // One thread each, because the jobs themselves run side by side. --info makes the renderer
        // print what parse_info reads, and "--" keeps a path that starts with "-" from being taken
        // as an option.
        commands.push_back({renderer, "--thumbnail", size, "--threads", "1", "--info", "--", to_draw[i].path, picture});
        jobs.emplace_back(i, false);
        if (o.spin) {
            // Frames are 5:4: a size of 128 gives k = 32 and 160x128. The lower bound of 4 keeps
            // them at 20x16 or more.
            const int32_t k = o.size / 4 > 4 ? o.size / 4 : 4;
            const std::string frame = std::to_string(5 * k) + "x" + std::to_string(4 * k);
            commands.push_back({renderer, "--style", "4", "--mouse", "-60,40", "--rotate", spin_rotate, "--frames",
                                spin_frames, "--size", frame, "--threads", "1", "--out",
                                (work / (to_draw[i].thumbnail + ".gif")).string(), "--", to_draw[i].path});
            jobs.emplace_back(i, true);
        }
    }
    JobLimits limits;
    limits.seconds = o.seconds;
    limits.memory_bytes = o.memory_mb * 1024 * 1024;
    Progress progress(commands.size(), !o.quiet);
    std::size_t finished = 0, failed = 0;
    const int32_t slots = o.jobs > 0 ? o.jobs : cores();
    // run_jobs calls this from its own loop in this thread, one result at a time, so the entries
    // need no lock. The two jobs of an entry may end in either order.
    const bool complete = run_jobs(commands, slots, limits, &stop_signal, [&](std::size_t job, const JobResult& r) {
        Entry& e = to_draw[jobs[job].first];
        const bool animation = jobs[job].second;
        const std::string made = (work / (e.thumbnail + (animation ? ".gif" : ".png"))).string();
        // Exit code 0 is not enough, the picture must exist too. It is moved only then, so thumbs
        // never receives a half-written file from a killed job.
        const bool worked = r.exited && r.exit_code == 0 && fs::exists(made, error);
        if (animation) {
            // A failed animation leaves no reason and does not count as a failure; the entry just
            // has spin unset and keeps its thumbnail.
            std::error_code moved;
            if (worked) fs::rename(made, thumbs / (e.thumbnail + ".gif"), moved);
            e.spin = worked && !moved;
        } else if (worked && parse_info(r.out, e)) {
            std::error_code moved;
            fs::rename(made, thumbs / (e.thumbnail + ".png"), moved);
            e.drawn = !moved;
            if (moved) e.reason = "cannot keep the thumbnail: " + moved.message();
        } else {
            e.drawn = false;
            e.reason = one_line(job_failure(r, limits));
            // The list names the file already.
            if (e.reason.compare(0, e.path.size() + 2, e.path + ": ") == 0) e.reason.erase(0, e.path.size() + 2);
        }
        if (!animation && !e.drawn) ++failed;
        progress.update(++finished, failed, e.name);
    });
    progress.finish();
    // Only what was drawn completely is kept; a file whose job was stopped by
    // a signal is drawn by the next run.
    std::size_t left = 0;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        if (jobs[j].second) continue;
        Entry& e = to_draw[jobs[j].first];
        // No picture and no reason means that the thumbnail job never reported back. Leaving the
        // entry out of the state makes the file look new to the next run.
        if (!complete && !e.drawn && e.reason.empty()) {
            ++left;
            continue;
        }
        // The file may have been drawn in an earlier version, under the same picture names. Those
        // pictures no longer show what is there, so they go.
        if (!e.drawn) {
            remove_file(thumbs / (e.thumbnail + ".png"));
            remove_file(thumbs / (e.thumbnail + ".gif"));
            e.thumbnail.clear();
        }
        state.entries[e.path] = e;
    }
    fs::remove_all(work, error);

    PageSettings page;
    page.size = o.size;
    page.thumbs = thumbs_folder;
    // The state goes first: if the page then fails, the next run still knows the finished pictures
    // and need not draw them again.
    Status written = write_whole_file((out / state_name).string(), format_state(state));
    if (!written.failed())
        written = write_whole_file((out / "index.html").string(), make_page(state, page, scan.problems));
    if (written.failed()) {
        std::fprintf(stderr, "ombix-gallery: %s\n", written.message().c_str());
        return 1;
    }
    // Pictures of ours that no entry names (left by a run that was killed
    // before it wrote its state) go too.
    std::set<std::string> named;
    // Runs after both writes, so that a picture is deleted only when neither the new state nor the
    // new page names it.
    for (const auto& [path, e] : state.entries)
        if (e.drawn) named.insert(e.thumbnail);
    for (const fs::directory_entry& file : fs::directory_iterator(thumbs, error)) {
        const std::string stem = file.path().stem().string(), extension = file.path().extension().string();
        // Limits the sweep to names of the form thumbnail_name makes; other files in the folder
        // stay.
        const bool ours = stem.size() == 16 && stem.find_first_not_of("0123456789abcdef") == std::string::npos &&
                          (extension == ".png" || extension == ".gif");
        if (ours && !named.count(stem)) remove_file(file.path());
    }
    std::size_t objects = 0, failures = 0;
    // Counts kept entries as well as new ones. Files left for the next run are in neither number.
    for (const auto& [path, e] : state.entries) (e.drawn ? objects : failures) += 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!o.quiet) {
        std::printf("ombix-gallery: %zu objects, %zu failures (%zu drawn now, %zu changed, %zu removed) in %.1f s: %s\n",
                    objects, failures, to_draw.size(), changed, removed, seconds,
                    (out / "index.html").string().c_str());
        std::fflush(stdout);
    }
    if (const int signal = stop_signal) {
        std::fprintf(stderr, "ombix-gallery: stopped by a signal; %zu files are left for the next run\n", left);
        // The shell's convention for a death by signal: SIGHUP, number 1, gives 129. A failed
        // write has already returned 1 by now.
        return 128 + signal;
    }
    return 0;
}
