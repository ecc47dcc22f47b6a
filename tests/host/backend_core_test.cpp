// The backend skeleton every host shares: opening a display in stages and the
// modal requester loop, driven through drivers and windows that record what
// they were asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/requester/modal.h"
#include "host/screen_display.h"

namespace {

class SilentDisplay final : public host::ScreenDisplay {
public:
    using ScreenDisplay::ScreenDisplay;
    bool show(int, const Palette&) override { return true; }
};

// A driver whose steps fail on demand and that records the steps it was
// asked for.
struct RecordingDriver final : host::DisplayDriver {
    std::string fail;  // the step that fails: "reach", "screen", "window", "buffer1"
    std::vector<std::string> steps;

    Status reach_display() override { return step("reach"); }
    Status open_screen(const host::DisplayMode& mode, std::unique_ptr<host::ScreenDisplay>& display) override {
        Status status = step("screen");
        if (!status.failed()) display = std::make_unique<SilentDisplay>(mode.width, mode.height);
        return status;
    }
    Status open_window(host::ScreenDisplay&) override { return step("window"); }
    bool make_buffer(host::ScreenDisplay& display, int index) override {
        return !step("buffer" + std::to_string(index)).failed() && display.make_buffer(index);
    }
    Status step(const std::string& name) {
        steps.push_back(name);
        return fail == name ? Status::failure(name + " failed") : Status{};
    }
};

TEST(BackendCore, OpeningGoesStepByStepAndSaysHowFarItGot) {
    struct Case {
        const char* fail;
        std::vector<std::string> steps;
        bool display, screen, window;
        bool buffers[3];
        const char* reason;
    };
    const std::vector<std::string> all = {"reach", "screen", "window", "buffer0", "buffer1", "buffer2"};
    const Case cases[] = {
        {"", all, true, true, true, {true, true, true}, ""},
        {"reach", {"reach"}, false, false, false, {}, "reach failed"},
        {"screen", {"reach", "screen"}, false, false, false, {}, "screen failed"},
        {"window", {"reach", "screen", "window"}, true, true, false, {}, "window failed"},
        // Every buffer is attempted, also after one fails.
        {"buffer1", all, true, true, true, {true, false, true}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        RecordingDriver driver;
        driver.fail = c.fail;
        host::DisplayOpening opening;
        std::unique_ptr<host::Display> display = host::open_in_stages(driver, nullptr, {0, 32, 16}, opening);
        EXPECT_EQ(driver.steps, c.steps);
        EXPECT_EQ(display != nullptr, c.display);
        EXPECT_EQ(opening.screen, c.screen);
        EXPECT_EQ(opening.window, c.window);
        EXPECT_EQ(opening.reason, c.reason);
        for (int i = 0; i < host::screen_buffer_count; ++i) {
            EXPECT_EQ(opening.buffers[i], c.buffers[i]) << i;
            if (!display) continue;
            // A buffer that was not made has no bitmap; one that was is the frame's size.
            Bitmap* bitmap = display->buffer(i);
            ASSERT_EQ(bitmap != nullptr, c.buffers[i]) << i;
            if (bitmap) {
                EXPECT_EQ(bitmap->width, 32);
                EXPECT_EQ(bitmap->height, 16);
            }
        }
    }
}

TEST(BackendCore, NothingIsMadeWhileADisplayIsOpenOrForAFrameSizeOutOfRange) {
    RecordingDriver driver;
    host::DisplayOpening opening;
    std::unique_ptr<host::Display> open = host::open_in_stages(driver, nullptr, {0, 32, 16}, opening);
    ASSERT_TRUE(open);
    driver.steps.clear();
    EXPECT_FALSE(host::open_in_stages(driver, open.get(), {0, 32, 16}, opening));
    EXPECT_EQ(opening.reason, "a display is already open");
    EXPECT_FALSE(opening.screen);
    EXPECT_TRUE(driver.steps.empty());

    EXPECT_FALSE(host::open_in_stages(driver, nullptr, {0, 15, 16}, opening));
    EXPECT_EQ(driver.steps, std::vector<std::string>{"reach"});
    EXPECT_EQ(opening.reason, "a frame of 15 x 16 pixels is outside 16 .. 4096 in each direction");
}

// A window that hands out scripted waits and counts what it showed.
class ScriptedWindow final : public requester::RequesterWindow {
public:
    struct Wait {
        Waited waited;
        std::vector<requester::Event> events;
    };
    ScriptedWindow(bool usable, std::vector<Wait> waits) : usable_(usable), waits_(std::move(waits)) {}

    bool usable() const override { return usable_; }
    void present(const Bitmap&, const uint32_t*) override { ++presented; }
    Waited wait_input(std::vector<requester::Event>& events) override {
        // Past the script: as if the program were asked to end.
        if (next_ == waits_.size()) return Waited::quit;
        const Wait& wait = waits_[next_++];
        events.insert(events.end(), wait.events.begin(), wait.events.end());
        return wait.waited;
    }
    int presented = 0;

private:
    bool usable_;
    std::vector<Wait> waits_;
    std::size_t next_ = 0;
};

TEST(BackendCore, TheModalLoopDrawsOnChangeAndEndsAsTheRequesterOrTheProgramSays) {
    using Waited = requester::RequesterWindow::Waited;
    using requester::Event;
    using requester::Key;
    // Nothing for a while, a redraw, then Return: OK, drawn twice.
    {
        requester::ScreenModeRequesterState state;
        state.set_choice(0, 320, 256);
        state.open();
        ScriptedWindow window(true, {{Waited::input, {}}, {Waited::exposed, {}},
                                     {Waited::input, {Event::key_press(Key::enter)}}});
        EXPECT_TRUE(requester::run_modal(state, window));
        EXPECT_EQ(state.outcome(), requester::Outcome::ok);
        EXPECT_EQ(window.presented, 2);
    }
    // A quit closes the requester as cancelled.
    {
        requester::ScreenModeRequesterState state;
        state.set_choice(0, 320, 256);
        state.open();
        ScriptedWindow window(true, {{Waited::quit, {}}});
        EXPECT_FALSE(requester::run_modal(state, window));
        EXPECT_EQ(state.outcome(), requester::Outcome::cancel);
    }
    // Without a window nothing is shown and the requester is cancelled.
    {
        requester::ScreenModeRequesterState state;
        state.set_choice(0, 320, 256);
        state.open();
        ScriptedWindow window(false, {});
        EXPECT_FALSE(requester::run_modal(state, window));
        EXPECT_EQ(state.outcome(), requester::Outcome::cancel);
        EXPECT_EQ(window.presented, 0);
    }
}

TEST(BackendCore, TheRequestersKeepWhatTheyShowedAndFillTheRequest) {
    requester::Requesters requesters;
    host::DisplayMode mode{0, 320, 256};
    std::string shown_title;
    // Run as a user who presses Return on what is shown.
    auto choose = [&](const char* title, auto& state) {
        shown_title = title;
        ScriptedWindow window(true, {{requester::RequesterWindow::Waited::input,
                                      {requester::Event::key_press(requester::Key::enter)}}});
        return requester::run_modal(state, window);
    };
    EXPECT_EQ(requesters.choose_display_mode(mode, choose), host::Answer::ok);
    EXPECT_EQ(shown_title, "Select screen mode");
    EXPECT_EQ(mode.width, 320);
    EXPECT_EQ(mode.height, 256);

    auto cancel = [](const char*, auto&) { return false; };
    host::DisplayMode untouched{3, 640, 512};
    EXPECT_EQ(requesters.choose_display_mode(untouched, cancel), host::Answer::cancel);
    EXPECT_EQ(untouched.mode_id, 3u);
    EXPECT_EQ(untouched.width, 640);
}

}  // namespace
