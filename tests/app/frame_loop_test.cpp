#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/frame_loop.h"
#include "core/status.h"
#include "core/vars.h"
#include "display/display.h"
#include "display/platform/headless.h"
#include "render/target.h"
#include "scene/rotate.h"
#include "support/test_support.h"

namespace {

// The loop on the headless backend, with a style number that renders nothing
// so that only the loop's own work is seen.
class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_everything();
        viewer_vars.obj_style = 7;
        open_display();
        elapsed_time();
    }
    void TearDown() override { test::reset_everything(); }
    LoopFlags flags{false, false};
};

TEST_F(FrameLoopTest, FirstIterationHasNoPreviousFrameTime) {
    set_status("Ombix");
    frame_iteration(flags);
    EXPECT_EQ(frame_stats.frames, 1.0);
    EXPECT_EQ(frame_stats.last_frame, 0.0);
    EXPECT_EQ(status_line.remaining, 2.0);  // nothing subtracted after the first frame
    frame_iteration(flags);
    // Four stage readings of 1 ms each make the previous frame 4 ms.
    EXPECT_NEAR(frame_stats.last_frame, 0.004, 1e-6);
    EXPECT_NEAR(status_line.remaining, 2.0 - 0.004, 1e-6);
    EXPECT_EQ(frame_stats.frames, 2.0);
}

TEST_F(FrameLoopTest, ElapsedTimeMeasuresTheSimulatedClock) {
    frame_loop_subsystem_reset();
    headless::set_clock(100, 250000);
    EXPECT_EQ(elapsed_time(), 0.0f);  // first reading only primes
    EXPECT_EQ(elapsed_time(), 0.25f);
    headless::set_clock(101, 900000);  // 101.0 s now, previous 100.25 s
    EXPECT_EQ(elapsed_time(), 0.75f);  // the microsecond difference borrows a second
}

TEST_F(FrameLoopTest, RingRotatesOnlyOnAcceptedChanges) {
    os::ScreenBuffer* a = display_state.scrbuf[0];
    os::ScreenBuffer* b = display_state.scrbuf[1];
    os::ScreenBuffer* c = display_state.scrbuf[2];
    headless::set_change_refusal([](uint64_t n) { return n == 2; });
    frame_iteration(flags);  // accepted: a shown, b is next
    EXPECT_EQ(display_state.scrbuf[0], b);
    EXPECT_EQ(display_state.scrbuf[2], a);
    EXPECT_EQ(display_state.rport.BitMap, b->sb_BitMap);
    frame_iteration(flags);  // refused: the ring stays
    EXPECT_EQ(display_state.scrbuf[0], b);
    EXPECT_EQ(display_state.scrbuf[1], c);
    frame_iteration(flags);
    EXPECT_EQ(display_state.scrbuf[0], c);
    EXPECT_EQ(headless::counters().changes_refused, 1u);
    EXPECT_EQ(frame_stats.frames, 3.0);
}

TEST_F(FrameLoopTest, ShowsThePreviousFrameAndSwapsTheBuffers) {
    std::vector<uint8_t> shown;
    headless::set_frame_sink([&](const os::BitMap& frame, const uint32_t*) {
        shown.assign(frame.pixels, frame.pixels + frame.width * frame.height);
    });
    viewer_vars.fps_counter = 0;
    uint8_t* composed = render_target.chunkybuf1;
    std::memset(render_target.chunkybuf1, 77, 320 * 256);
    std::memset(render_target.chunkybuf2, 11, 320 * 256);
    frame_iteration(flags);
    ASSERT_EQ(shown.size(), 320u * 256u);
    EXPECT_EQ(shown[1000], 11);  // the frame from before, not the one composed now
    EXPECT_EQ(render_target.chunkybuf2, composed);
    frame_iteration(flags);
    EXPECT_EQ(shown[1000], 77);
}

TEST_F(FrameLoopTest, FrameRateTextOnlyWhileTheCounterIsOn) {
    std::vector<uint8_t> shown;
    headless::set_frame_sink([&](const os::BitMap& frame, const uint32_t*) {
        shown.assign(frame.pixels, frame.pixels + frame.width * frame.height);
    });
    std::memset(render_target.chunkybuf1, 100, 320 * 256);
    std::memset(render_target.chunkybuf2, 100, 320 * 256);
    auto text_rows_touched = [&] {
        for (int y = 256 - 16; y <= 256 - 9; ++y)
            for (int x = 0; x < 80; ++x)
                if (shown[y * 320 + x] != 100) return true;
        return false;
    };
    for (int i = 0; i < 3; ++i) frame_iteration(flags);
    EXPECT_TRUE(text_rows_touched());
    const FpsState before = fps_state;
    viewer_vars.fps_counter = 0;
    for (int i = 0; i < 3; ++i) frame_iteration(flags);
    EXPECT_FALSE(text_rows_touched());
    EXPECT_EQ(std::memcmp(&before, &fps_state, sizeof before), 0);
}

TEST_F(FrameLoopTest, AutomaticRotationAdvancesOncePerIteration) {
    viewer_vars.rotate_speed = 0.5;
    for (int i = 0; i < 4; ++i) frame_iteration(flags);
    EXPECT_EQ(view_angles.auto_angle, 2.0);
}

TEST_F(FrameLoopTest, QuitAndModeRequestActAtTheEndOfTheBatch) {
    test::TempDir runtime, config;
    test::ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", runtime.path().c_str());
    env.set("XDG_CONFIG_HOME", config.path().c_str());
    headless::push_message(1, {os::IDCMP_VANILLAKEY, 'q', 0, 0});
    headless::push_message(1, {os::IDCMP_VANILLAKEY, 'm', 0, 0});
    headless::push_message(1, {os::IDCMP_VANILLAKEY, 's', 0, 0});
    headless::push_screenmode_answer(0, 640, 480);
    EXPECT_TRUE(frame_iteration(flags));
    EXPECT_TRUE(test::file_exists(runtime.path() + "/ombix/Ombix.vars"));
    EXPECT_EQ(render_target.width, 640);  // the display choice ran before the end
    EXPECT_FALSE(flags.mode_request);
}

TEST_F(FrameLoopTest, StatisticsOverTheSimulatedClock) {
    headless::set_clock(500, 15625);  // 1/64 s per reading, exact in binary
    frame_loop_subsystem_reset();
    elapsed_time();
    headless::push_message(3, {os::IDCMP_VANILLAKEY, 27, 0, 0});
    frame_loop();
    EXPECT_EQ(frame_stats.frames, 3.0);
    double total = 0;
    for (double s : frame_stats.stage_sum) total += s;
    EXPECT_EQ(total, 0.1875);
    test::TempDir dir;
    std::FILE* out = std::fopen(dir.file("stats").c_str(), "w+");
    set_console(out);
    print_statistics();
    set_console(nullptr);
    std::fclose(out);
    std::string text = test::read_file(dir.file("stats"));
    EXPECT_EQ(text,
              "number of frames: 3\n"
              "all time: 0.187500  average frametime: 0.062500\n"
              "average framerate: 16.000000 fps\n");
}

}  // namespace
