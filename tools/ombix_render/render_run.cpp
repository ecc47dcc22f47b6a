#include "render_run.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/release.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "base/file_writer.h"
#include "frame_output.h"
#include "host/headless/headless_host.h"
#include "progress.h"

namespace {

// The number of the signal (SIGINT, SIGTERM or SIGHUP) that asked the run to
// end, 0 before one: the one flag the handler sets. The backend reports it as
// a pending quit, so that a long frame is abandoned, and the loop ends after
// the iteration it arrives in.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int signal) {
    stop_signal = signal;
    // An output FIFO whose reader reads no more holds the run no longer.
    stop_waiting_writes();
}

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Without SA_RESTART: an open or write that waits (a FIFO as the output with
// no reader, or one that reads no more) ends with EINTR, so a stop signal
// always ends the run.
void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : stop_signals) sigaction(signal, &action, nullptr);
}

const char* signal_name(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

// A failure of ombix-render's own (options, files, output): one line on
// standard error after the program's name, and no message of the viewer's.
Status tool_failure(const std::string& reason, int code) { return Status::failure("", code).with_detail(reason); }

// A stop signal ends a run as a quit does, without the output: a
// half-written file is removed, frames already written to their own files
// stay. The exit code is the shell's for the signal; what was said is said.
Status signal_ending(int signal, FrameOutput* output) {
    if (output) output->abandon();
    return Status::failure("", 128 + signal);
}

// The end of a run that a stop signal asked for before any frame.
Status stopped_before_frames(Viewer& viewer, int signal, FrameOutput* output) {
    viewer.console.print("ombix-render: %s before the first frame; the run ends\n", signal_name(signal));
    return signal_ending(signal, output);
}

// The run's settings: the built-in values and a vars file the options name
// (the options themselves go over them at start-up).
Status read_vars_file(const RenderOptions& options, ViewerVars& settings) {
    settings = start_settings();
    if (options.vars && load_vars(options.vars->c_str(), settings).failed())
        return tool_failure("cannot read vars file " + *options.vars, exit_usage);
    return Status{};
}

// The single output file is created before anything is rendered, so that a
// folder that cannot take it is reported at once.
Status begin_output(Viewer& viewer, const std::optional<OutPath>& out, std::unique_ptr<FrameOutput>& output) {
    if (!out) return Status{};
    output = std::make_unique<FrameOutput>(*out);
    Status begun = output->begin();
    if (!begun.failed()) return Status{};
    // A stop signal that ended the wait for a FIFO's reader ends the run as
    // it does anywhere else.
    if (const int signal = stop_signal) return stopped_before_frames(viewer, signal, output.get());
    return tool_failure(begun.message(), exit_write_failed);
}

// What the frame sink does with the changes it sees.
struct Capture {
    FrameOutput* output = nullptr;
    bool overlay = false;
    const RenderTarget* target = nullptr;
    // Set before an iteration whose change shows a frame to keep; the first
    // change of that iteration takes it, so the change close_display makes
    // when a display choice reopens the screen is not taken for a frame.
    bool expecting = false;
    uint32_t number = 0;
    uint32_t taken = 0;
    bool failed = false;
    std::string error;
};

// Frames 1..N, or until the script or a stop signal quits, to the output.
// Iteration k composes frame k and shows frame k - 1, so frames 1..N are
// seen in iterations 2..N+1. Returns the iteration that quit (0: none).
Status render_frames(Viewer& viewer, host::HeadlessHost& host, const RenderOptions& options,
                     const std::vector<host::ScriptedEvent>& script, Capture& capture, uint32_t& quit_iteration) {
    // Events are handed to the backend iteration by iteration, so that its
    // queue holds only what is due now, however long the script.
    std::vector<host::ScriptedEvent> due = script;
    std::stable_sort(due.begin(), due.end(), [](const host::ScriptedEvent& a, const host::ScriptedEvent& b) {
        return a.iteration < b.iteration;
    });
    std::size_t next_event = 0;
    host.set_frame_sink([&capture](const Bitmap& shown, const Palette& palette) {
        if (!capture.expecting) return;
        capture.expecting = false;
        ++capture.taken;
        if (!capture.output || capture.failed) return;
        // Without the overlay the frame is the composed one; with it, what the
        // viewer would show.
        const RenderTarget& t = *capture.target;
        FrameView frame = capture.overlay ? FrameView{shown.width, shown.height, shown.pixels, palette.rgb}
                                          : FrameView{t.width, t.height, t.chunkybuf2, palette.rgb};
        Status added = capture.output->add_frame(capture.number, frame);
        if (added.failed()) {
            capture.failed = true;
            capture.error = added.message();
        }
    });

    ProgressBar progress(options.frames);
    Status status;
    LoopFlags flags;
    uint64_t displays = host.counters().displays_opened;
    for (uint32_t iteration = 1; iteration <= options.frames + 1; ++iteration) {
        for (; next_event < due.size() && due[next_event].iteration <= iteration; ++next_event)
            host.push_event(due[next_event].iteration, due[next_event].event);
        capture.expecting = iteration >= 2;
        capture.number = iteration - 1;
        status = frame_iteration(viewer, flags);
        capture.expecting = false;
        if (status.failed()) break;
        if (capture.failed) break;
        // A display choice from the script reopened the display with new
        // buffers.
        if (uint64_t opened = host.counters().displays_opened; opened != displays) {
            displays = opened;
            zero_frame_buffers(viewer.renderer.target);
        }
        progress.update(capture.taken);
        if (stop_signal || flags.quit) {
            quit_iteration = iteration;
            break;
        }
    }
    host.set_frame_sink(nullptr);
    progress.finish();
    return status;
}

// After the frames: a stop signal, a failed frame file, the input's quit,
// the output completed, and the end statistics.
Status end_frames(Viewer& viewer, const RenderOptions& options, const Capture& capture, uint32_t quit_iteration,
                  FrameOutput* output) {
    if (const int signal = stop_signal) {
        viewer.console.print("ombix-render: %s in iteration %u after %u of %u frames; the run ends\n",
                             signal_name(signal), quit_iteration, capture.taken, options.frames);
        print_statistics(viewer.console, viewer.statistics.stages);
        return signal_ending(signal, output);
    }
    if (capture.failed) {
        output->abandon();
        return tool_failure(capture.error, exit_write_failed);
    }
    if (quit_iteration != 0)
        viewer.console.print("ombix-render: the input quit in iteration %u after %u of %u frames\n", quit_iteration,
                             capture.taken, options.frames);
    if (output) {
        Status finished = output->finish();
        if (finished.failed()) {
            if (const int signal = stop_signal) {
                viewer.console.print("ombix-render: %s while the output was written; the run ends\n",
                                     signal_name(signal));
                return Status::failure("", 128 + signal);
            }
            return tool_failure(finished.message(), exit_write_failed);
        }
    }
    print_statistics(viewer.console, viewer.statistics.stages);
    // How many threads drew the last frame: for a benchmark, what the choice
    // from the frame times settled on.
    const BandPool& bands = viewer.renderer.bands;
    if (bands.measured())
        viewer.console.print("drawing threads: %d of %d (chosen from the frame times)\n", bands.last_frame_threads(),
                             bands.thread_count());
    else
        viewer.console.print("drawing threads: %d\n", bands.thread_count());
    return Status{};
}

// The viewer's start-up with the run's settings and options, the frames and
// their end. A stop signal during start-up ends the run before any frame.
Status start_and_render(Viewer& viewer, host::HeadlessHost& host, const RenderOptions& options,
                        const ViewerVars& settings, const std::vector<host::ScriptedEvent>& script,
                        FrameOutput* output) {
    StartUp start = render_start(options);
    start.settings = settings;
    Started started = start_viewer(viewer, start);
    if (started.status.failed()) return started.status;
    if (!started.frames) {
        if (const int signal = stop_signal) return stopped_before_frames(viewer, signal, output);
        return started.status;
    }

    Capture capture;
    capture.output = output;
    capture.overlay = options.overlay;
    capture.target = &viewer.renderer.target;
    uint32_t quit_iteration = 0;
    Status status = render_frames(viewer, host, options, script, capture, quit_iteration);
    if (status.failed()) return status;
    return end_frames(viewer, options, capture, quit_iteration, output);
}

}  // namespace

int run_render(const RenderOptions& options, const std::optional<OutPath>& out,
               const std::vector<host::ScriptedEvent>& script) {
    host::HeadlessHost host;
    // From here on a signal ends the run in order: no temporary file stays.
    catch_stop_signals();
    host.watch_quit_flag(&stop_signal);
    // No requester ever opens: a texture that cannot be found ends the run.
    host.fail_requesters();
    // What is drawn into frames runs on the simulated clock, so output is
    // reproducible; the statistics printed are the real time.
    host.use_real_statistics_clock();
    Viewer viewer(host, Console(stderr), "ombix-render");

    // The run's own checks come before the viewer starts: a failure there
    // has nothing to release.
    ViewerVars settings;
    std::unique_ptr<FrameOutput> output;
    Status status = read_vars_file(options, settings);
    if (!status.failed()) status = begin_output(viewer, out, output);
    if (!status.failed()) status = start_and_render(viewer, host, options, settings, script, output.get());
    return finish(viewer, status);
}
