#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/status.h"
#include "scene/texture.h"
#include "support/test_support.h"
#include "support/viewer_fixture.h"

namespace {

// The loop on the headless backend, with a style number that renders nothing
// so that only the loop's own work is seen.
class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewer.settings.vars.obj_style = 7;
        ASSERT_FALSE(open_display(viewer).failed());
        start_frame_clocks(viewer.host, viewer.statistics.stages);
    }
    // One iteration that must not fail.
    void iterate() {
        Status status = frame_iteration(viewer, flags);
        ASSERT_FALSE(status.failed()) << status.message();
    }

    test::TestViewer t;
    Viewer& viewer = t.viewer;
    host::HeadlessHost& headless = t.host;
    LoopFlags flags;
};

TEST_F(FrameLoopTest, FirstIterationHasNoPreviousFrameTime) {
    set_status(viewer.settings.status, "Ombix");
    iterate();
    EXPECT_EQ(viewer.statistics.stages.frames, 1.0);
    EXPECT_EQ(viewer.statistics.stages.last_frame, 0.0);
    EXPECT_EQ(viewer.settings.status.remaining, 2.0);  // nothing subtracted after the first frame
    iterate();
    // Four stage readings of 1 ms each make the previous frame 4 ms.
    EXPECT_NEAR(viewer.statistics.stages.last_frame, 0.004, 1e-6);
    EXPECT_NEAR(viewer.settings.status.remaining, 2.0 - 0.004, 1e-6);
    EXPECT_EQ(viewer.statistics.stages.frames, 2.0);
}

TEST_F(FrameLoopTest, SecondsSinceMeasuresTheSimulatedClock) {
    ClockReading previous;
    headless.set_clock(100, 250000);
    EXPECT_EQ(seconds_since(previous, headless.time_of_day()), 0.0f);  // first reading only primes
    EXPECT_EQ(seconds_since(previous, headless.time_of_day()), 0.25f);
    headless.set_clock(101, 900000);  // 101.0 s now, previous 100.25 s
    EXPECT_EQ(seconds_since(previous, headless.time_of_day()), 0.75f);  // the microsecond difference borrows a second
}

TEST_F(FrameLoopTest, RingRotatesOnlyOnAcceptedChanges) {
    DisplayState& d = viewer.display;
    const int a = d.scrbuf[0], b = d.scrbuf[1], c = d.scrbuf[2];
    headless.set_change_refusal([](uint64_t n) { return n == 2; });
    iterate();  // accepted: a shown, b is next
    EXPECT_EQ(d.scrbuf[0], b);
    EXPECT_EQ(d.scrbuf[2], a);
    EXPECT_EQ(d.drawing_bitmap(), d.display->buffer(b));
    iterate();  // refused: the ring stays
    EXPECT_EQ(d.scrbuf[0], b);
    EXPECT_EQ(d.scrbuf[1], c);
    iterate();
    EXPECT_EQ(d.scrbuf[0], c);
    EXPECT_EQ(headless.counters().changes_refused, 1u);
    EXPECT_EQ(viewer.statistics.stages.frames, 3.0);
}

TEST_F(FrameLoopTest, ShowsThePreviousFrameAndSwapsTheBuffers) {
    std::vector<uint8_t> shown;
    headless.set_frame_sink([&](const Bitmap& frame, const Palette&) {
        shown.assign(frame.pixels, frame.pixels + frame.width * frame.height);
    });
    viewer.settings.vars.fps_counter = 0;
    RenderTarget& target = viewer.renderer.target;
    uint8_t* composed = target.chunkybuf1;
    std::memset(target.chunkybuf1, 77, 320 * 256);
    std::memset(target.chunkybuf2, 11, 320 * 256);
    iterate();
    ASSERT_EQ(shown.size(), 320u * 256u);
    EXPECT_EQ(shown[1000], 11);  // the frame from before, not the one composed now
    EXPECT_EQ(target.chunkybuf2, composed);
    iterate();
    EXPECT_EQ(shown[1000], 77);
}

TEST_F(FrameLoopTest, FrameRateTextOnlyWhileTheCounterIsOn) {
    std::vector<uint8_t> shown;
    headless.set_frame_sink([&](const Bitmap& frame, const Palette&) {
        shown.assign(frame.pixels, frame.pixels + frame.width * frame.height);
    });
    std::memset(viewer.renderer.target.chunkybuf1, 100, 320 * 256);
    std::memset(viewer.renderer.target.chunkybuf2, 100, 320 * 256);
    auto text_rows_touched = [&] {
        for (int y = 256 - 16; y <= 256 - 9; ++y)
            for (int x = 0; x < 80; ++x)
                if (shown[y * 320 + x] != 100) return true;
        return false;
    };
    for (int i = 0; i < 3; ++i) iterate();
    EXPECT_TRUE(text_rows_touched());
    const FpsState before = viewer.statistics.fps;
    viewer.settings.vars.fps_counter = 0;
    for (int i = 0; i < 3; ++i) iterate();
    EXPECT_FALSE(text_rows_touched());
    EXPECT_EQ(std::memcmp(&before, &viewer.statistics.fps, sizeof before), 0);
}

TEST_F(FrameLoopTest, AutomaticRotationAdvancesOncePerIteration) {
    viewer.settings.vars.rotate_speed = 0.5;
    for (int i = 0; i < 4; ++i) iterate();
    EXPECT_EQ(viewer.renderer.view.auto_angle, 2.0);
}

TEST_F(FrameLoopTest, QuitAndModeRequestActAtTheEndOfTheBatch) {
    test::SettingsFolders folders;
    headless.push_event(1, test::key('q'));
    headless.push_event(1, test::key('m'));
    headless.push_event(1, test::key('s'));
    headless.push_screenmode_answer(host::DisplayMode{0, 640, 480});
    iterate();
    EXPECT_TRUE(flags.quit);
    EXPECT_TRUE(test::file_exists(folders.env_file()));
    EXPECT_EQ(viewer.renderer.target.width, 640);  // the display choice ran before the end
    EXPECT_FALSE(flags.mode_request);
}

TEST_F(FrameLoopTest, StatisticsOverTheSimulatedClock) {
    headless.set_clock(500, 15625);  // 1/64 s per reading, exact in binary
    viewer.statistics.stages = FrameStats{};
    start_frame_clocks(viewer.host, viewer.statistics.stages);
    headless.push_event(3, test::key(27));
    ASSERT_FALSE(frame_loop(viewer).failed());
    EXPECT_EQ(viewer.statistics.stages.frames, 3.0);
    double total = 0;
    for (double s : viewer.statistics.stages.stage_sum) total += s;
    EXPECT_EQ(total, 0.1875);
    print_statistics(viewer.console, viewer.statistics.stages);
    EXPECT_EQ(t.printed.text(),
              "number of frames: 3\n"
              "all time: 0.187500  average frametime: 0.062500\n"
              "average framerate: 16.000000 fps\n");
}

// Time spent in a requester is the user's, not the frames': what was
// announced around it is still shown for two seconds of frames (500 frames of
// 4 ms here), though the requester kept the clock going for half a minute.
TEST_F(FrameLoopTest, RequesterTimeDoesNotShortenTheAnnouncement) {
    const struct {
        const char* keys;
        const char* text;
    } cases[] = {
        {"t", "new texture loaded"},
        {"m", "R-gamma:1.00 G-gamma:1.00 B-gamma:1.00"},  // reopening loads the palette
    };
    test::TempDir folder;
    test::write_file(folder.file("sky.chunky"), std::string(100, '\x07'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        test::TestViewer run;
        Viewer& v = run.viewer;
        v.settings.vars.obj_style = 7;
        v.renderer.texture.envmapbuf.reset(static_cast<uint8_t*>(std::calloc(envmapsize, 1)));
        ASSERT_FALSE(open_display(v).failed());
        start_frame_clocks(v.host, v.statistics.stages);
        run.host.set_requester_time(30000000);
        run.host.push_file_answer(folder.path(), "sky.chunky");
        for (const char* k = c.keys; *k; ++k) run.host.push_event(2, test::key(*k));
        LoopFlags loop;
        for (int i = 0; i < 2; ++i) ASSERT_FALSE(frame_iteration(v, loop).failed());
        ASSERT_STREQ(v.settings.status.status_text, c.text);
        int shown = 0;
        while (v.settings.status.remaining > 0.0 && shown < 10000) {
            ASSERT_FALSE(frame_iteration(v, loop).failed());
            ++shown;
        }
        EXPECT_GE(shown, 499);
        EXPECT_LE(shown, 502);
    }
}

// A queued text follows the one shown once its time is up, for its own two
// seconds; nothing follows when none is queued.
TEST_F(FrameLoopTest, AQueuedTextFollowsForItsTwoSeconds) {
    set_status(viewer.settings.status, "Ombix");
    queue_status(viewer.settings.status, "pointer held: g lets it go");
    int first = 0, second = 0;
    for (int i = 0; i < 2000 && viewer.settings.status.remaining > 0.0; ++i) {
        iterate();
        (std::string(viewer.settings.status.status_text) == "Ombix" ? first : second) += 1;
    }
    EXPECT_NEAR(first, 500, 2);
    EXPECT_NEAR(second, 500, 2);
    EXPECT_STREQ(viewer.settings.status.next_text, "");
    // A new announcement replaces the queued text as well.
    set_status(viewer.settings.status, "Ombix");
    queue_status(viewer.settings.status, "pointer held: g lets it go");
    iterate();
    set_status(viewer.settings.status, "blurmode: 1");
    for (int i = 0; i < 2000 && viewer.settings.status.remaining > 0.0; ++i) iterate();
    EXPECT_STREQ(viewer.settings.status.status_text, "blurmode: 1");
}

}  // namespace
