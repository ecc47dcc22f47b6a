// The full-frame passes at 1920 x 1080 against one memcpy of the frame, and
// whole frames of every style on one thread and on all cores.
//
// Each pass reports its time as a multiple of a memcpy of the frame measured
// in the same run (x_memcpy: the pass's mean over the benchmark's runs against
// the fastest memcpy; best_x_memcpy: the fastest of each, which other load on
// the machine disturbs least) and, for the fade and the blurs, what it costs
// beyond the clear it replaces (extra_x_memcpy). The frames are drawn from
// OMBIX_BENCH_OBJECT (a LightWave object; for the bunny of bench/compare-
// llvmpipe.sh: build/mesh2lwob /usr/share/glmark2/models/bunny.obj bunny.lwo)
// or, without it, the shipped torus knot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/display.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "base/cpu_features.h"
#include "base/paths.h"
#include "host/headless/headless_host.h"
#include "render/background.h"
#include "render/band_pool.h"
#include "render/compose.h"
#include "render/context.h"
#include "render/target.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t pass_width = 1920;
constexpr int32_t pass_height = 1080;

// Two frames and a depth buffer of 1920 x 1080; the previous frame holds a
// picture with every byte value, so the passes have real work.
struct PassFrame {
    std::vector<uint8_t> current, previous;
    std::vector<uint16_t> depth;
    RenderTarget target;
    PassFrame()
        : current(static_cast<std::size_t>(pass_width) * pass_height),
          previous(current.size()),
          depth(current.size()) {
        for (std::size_t i = 0; i < previous.size(); ++i)
            previous[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
        target = RenderTarget{pass_width, pass_height, current.data(), previous.data(), depth.data()};
    }
};

PassFrame& pass_frame() {
    static PassFrame frame;
    return frame;
}

// Seconds of the fastest of many runs of step, after a few to warm up.
template <class Step>
double best_seconds(Step step) {
    double best = 1e9;
    for (int run = 0; run < 200; ++run) {
        const Clock::time_point start = Clock::now();
        step();
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (run >= 5) best = std::min(best, seconds);
    }
    return best;
}

// The two yardsticks of the passes, measured once.
struct Yardsticks {
    double memcpy_seconds;
    double clear_seconds;
};

const Yardsticks& yardsticks() {
    static const Yardsticks measured = [] {
        PassFrame& f = pass_frame();
        Yardsticks y{};
        y.memcpy_seconds = best_seconds([&] { std::memcpy(f.current.data(), f.previous.data(), f.current.size()); });
        y.clear_seconds = best_seconds([&] { prepare_background(0, f.target); });
        return y;
    }();
    return measured;
}

// Runs step as the benchmark's loop and reports its time per run against the
// yardsticks.
template <class Step>
void report_pass(benchmark::State& state, Step step, bool replaces_clear) {
    const Yardsticks& y = yardsticks();
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        step();
        benchmark::ClobberMemory();
    }
    const double per_run =
        std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = per_run / y.memcpy_seconds;
    state.counters["best_x_memcpy"] = best_seconds(step) / y.memcpy_seconds;
    if (replaces_clear) state.counters["extra_x_memcpy"] = (per_run - y.clear_seconds) / y.memcpy_seconds;
    state.counters["memcpy_us"] = y.memcpy_seconds * 1e6;
}

void pass_memcpy(benchmark::State& state) {
    PassFrame& f = pass_frame();
    report_pass(state, [&] { std::memcpy(f.current.data(), f.previous.data(), f.current.size()); }, false);
}

// The level of the loops' forms (wide_level()), beside the figures: the
// ratios differ by that much between the levels.
const char* level_name() {
    switch (wide_level()) {
        case WideLevel::widest: return "level widest (AVX-512)";
        case WideLevel::wide: return "level wide";
        case WideLevel::portable: break;
    }
    return "level portable";
}

// One background on the calling thread.
void pass_background(benchmark::State& state, int32_t background) {
    PassFrame& f = pass_frame();
    report_pass(state, [&] { prepare_background(background, f.target); }, background != 0);
    state.SetLabel(level_name());
}

// The blur of a whole frame in one form of its loop, whichever form the
// processor would pick, so that the forms can be set side by side.
using BlurForm = void (*)(const uint8_t* src, uint8_t* dst, int64_t count, int32_t width);

void pass_blur_form(benchmark::State& state, BlurForm form) {
    PassFrame& f = pass_frame();
    const int64_t two_rows = 2 * static_cast<int64_t>(pass_width);
    report_pass(state,
                [&] {
                    form(f.previous.data() + two_rows, f.current.data() + two_rows,
                         static_cast<int64_t>(pass_height - 4) * pass_width, pass_width);
                },
                true);
}

// The same for the fade.
using FadeForm = void (*)(const uint8_t* src, uint8_t* dst, int64_t count);

void pass_fade_form(benchmark::State& state, FadeForm form) {
    PassFrame& f = pass_frame();
    report_pass(state, [&] { form(f.previous.data(), f.current.data(), f.current.size() - pass_width); }, true);
}

void pass_zclear(benchmark::State& state) {
    PassFrame& f = pass_frame();
    report_pass(state, [&] { clear_zbuf(f.target); }, false);
}

// One background in row bands on all cores, as a frame prepares it.
class BackgroundJob final : public BandJob {
public:
    BackgroundJob(RenderTarget& target, int32_t background) : target_(target), background_(background) {}
    void run(int32_t band, int32_t count) override {
        const RowBand rows{band_start(target_.height, band, count), band_start(target_.height, band + 1, count)};
        prepare_background(background_, target_, rows);
    }

private:
    RenderTarget& target_;
    int32_t background_;
};

void pass_background_banded(benchmark::State& state, int32_t background) {
    PassFrame& f = pass_frame();
    BandPool pool;
    pool.start(all_cores());
    BackgroundJob job(f.target, background);
    report_pass(state, [&] { pool.run(job, pool.thread_count()); }, background != 0);
    state.counters["threads"] = pool.thread_count();
}

// A viewer on the headless backend with the object loaded and the display
// open at the given size, drawing with the given number of threads.
struct FrameViewer {
    host::HeadlessHost host;
    std::FILE* quiet = std::fopen("/dev/null", "w");
    Viewer viewer{host, Console(quiet), "passes_bench"};
    bool ready = false;

    FrameViewer(int32_t width, int32_t height, int32_t threads) {
        host.fail_requesters();
        viewer.settings.vars.width = width;
        viewer.settings.vars.height = height;
        std::strcpy(viewer.settings.vars.envmapname, default_envmap_name);
        const char* chosen = std::getenv("OMBIX_BENCH_OBJECT");
        const std::string object = chosen && *chosen ? chosen : data_folder() + "/objects/torus_knot.lwo";
        if (load_scene(viewer, object.c_str()).failed() || open_display(viewer).failed()) return;
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        std::memset(viewer.renderer.target.chunkybuf1, 0, pixels);
        std::memset(viewer.renderer.target.chunkybuf2, 0, pixels);
        viewer.renderer.bands.start(threads);
        ready = true;
    }
    ~FrameViewer() {
        viewer.display.display.reset();
        if (quiet) std::fclose(quiet);
    }
};

// Whole frames of a style over the clear background, turning as the viewer
// does between frames.
void frames(benchmark::State& state, int32_t style, int32_t width, int32_t height, bool all_threads) {
    FrameViewer f(width, height, all_threads ? all_cores() : 1);
    if (!f.ready) {
        state.SkipWithError("the object or the texture could not be loaded");
        return;
    }
    Viewer& v = f.viewer;
    v.settings.vars.obj_style = style;
    v.settings.vars.clear_style = 0;
    for (auto _ : state) {
        RenderContext frame = v.renderer.context();
        render_frame(frame);
        benchmark::DoNotOptimize(v.renderer.target.chunkybuf1[0]);
        benchmark::ClobberMemory();
        v.renderer.view.auto_angle += 1.0;
        std::swap(v.renderer.target.chunkybuf1, v.renderer.target.chunkybuf2);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = v.renderer.bands.thread_count();
}

// With --benchmark_repetitions, the fastest repetition beside the mean and
// median: other load on the machine can only slow a run down.
double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

const char* const background_names[background_count] = {"clear", "fade", "blur", "rising_blur"};
const char* const style_names[style_count] = {"effect", "envmap", "texturemap", "lightsourced",
                                              "phong",  "zlight", "dots"};

const bool registered = [] {
    benchmark::RegisterBenchmark("passes/1920x1080/memcpy", pass_memcpy)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", fastest);
    for (int32_t b = 0; b < background_count; ++b) {
        const std::string name = std::string("passes/1920x1080/") + background_names[b];
        benchmark::RegisterBenchmark(name.c_str(), pass_background, b)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", fastest);
    }
    struct NamedForm {
        const char* name;
        BlurForm form;
        bool runs;
    };
    const NamedForm blur_forms[] = {
        {"portable", blur_bytes_portable, true},
#if OMBIX_X86_WIDE
        {"wide", blur_bytes_wide, use_wide_paths()},
        {"widest", blur_bytes_widest, use_widest_paths()},
#endif
    };
    for (const NamedForm& form : blur_forms) {
        if (!form.runs) continue;
        const std::string name = std::string("passes/1920x1080/blur/") + form.name;
        benchmark::RegisterBenchmark(name.c_str(), pass_blur_form, form.form)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", fastest);
    }
    benchmark::RegisterBenchmark("passes/1920x1080/fade/portable", pass_fade_form, fade_bytes_portable)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", fastest);
#if OMBIX_X86_WIDE
    if (use_wide_paths())
        benchmark::RegisterBenchmark("passes/1920x1080/fade/wide", pass_fade_form, fade_bytes_wide)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", fastest);
#endif
    benchmark::RegisterBenchmark("passes/1920x1080/zclear", pass_zclear)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", fastest);
    for (int32_t b = 0; b < background_count; ++b) {
        const std::string name = std::string("passes/1920x1080/") + background_names[b] + "/all_threads";
        benchmark::RegisterBenchmark(name.c_str(), pass_background_banded, b)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->ComputeStatistics("min", fastest);
    }
    const std::pair<int32_t, int32_t> sizes[] = {{320, 256}, {1280, 1024}};
    for (auto [width, height] : sizes) {
        for (int32_t style = 0; style < style_count; ++style) {
            for (bool all_threads : {false, true}) {
                const std::string name = std::string("frames/") + std::to_string(width) + "x" +
                                         std::to_string(height) + "/" + style_names[style] +
                                         (all_threads ? "/all_threads" : "/1_thread");
                benchmark::RegisterBenchmark(name.c_str(), frames, style, width, height, all_threads)
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime()
                    ->ComputeStatistics("min", fastest);
            }
        }
    }
    return true;
}();

}  // namespace
