// The headless backend's promises that the viewer's tests and ombix-render
// build on: when queued events arrive, which changes are refused, and what
// scripted requester answers leave behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/headless/headless_host.h"

namespace {

host::InputEvent key(uint16_t code) {
    host::InputEvent e;
    e.kind = host::InputKind::character;
    e.code = code;
    return e;
}

// The codes read in each drain until the queue reports empty.
std::vector<std::vector<uint16_t>> drain(host::HeadlessHost& host, int drains) {
    std::vector<std::vector<uint16_t>> seen;
    for (int d = 0; d < drains; ++d) {
        // Starts a list before reading, so a drain without events still appears as an empty entry.
        seen.emplace_back();
        host::InputEvent e;
        while (host.next_event(e)) seen.back().push_back(e.code);
    }
    return seen;
}

// Drains are counted from 1, and the false from next_event() ends one. "b" is pushed second but
// comes first because it is meant for drain 1, while "a" and "c" share drain 2 and keep their
// order. Drains 3 and 5 have nothing to deliver.
TEST(HeadlessHost, AnEventArrivesInItsDrainInTheOrderPushed) {
    host::HeadlessHost host;
    host.push_event(2, key('a'));
    host.push_event(1, key('b'));
    host.push_event(2, key('c'));
    host.push_event(4, key('d'));
    EXPECT_EQ(drain(host, 5), (std::vector<std::vector<uint16_t>>{{'b'}, {'a', 'c'}, {}, {'d'}, {}}));
    EXPECT_EQ(host.counters().drains, 5u);
    // An event pushed for a drain already past comes in the next one.
    host.push_event(1, key('e'));
    // Five drains are over, so this is the sixth, and the event is delivered late rather than
    // lost.
    EXPECT_EQ(drain(host, 1), (std::vector<std::vector<uint16_t>>{{'e'}}));
}

TEST(HeadlessHost, RefusedChangesReachNeitherTheSinkNorTheCountOfAccepted) {
    host::HeadlessHost host;
    std::vector<uint8_t> shown;
    // Notes only the first pixel, which the loop below sets to the number of the change, so the
    // list tells which frames arrived.
    host.set_frame_sink([&shown](const Bitmap& frame, const Palette&) { shown.push_back(frame.pixels[0]); });
    // The number passed in counts from 1 and includes refused changes. If it counted only accepted
    // ones, it would stay at 2 and no later change would get through.
    host.set_change_refusal([](uint64_t n) { return n == 2 || n == 3; });
    host::DisplayOpening opening;
    std::unique_ptr<host::Display> display = host.open_display({0, 16, 16}, opening);
    ASSERT_TRUE(display && opening.screen && opening.window);
    Palette palette{};
    std::vector<bool> accepted;
    for (uint8_t n = 1; n <= 5; ++n) {
        // Cycles through the buffers in the order 1, 2, 0, 1, 2.
        Bitmap* buffer = display->buffer(n % host::screen_buffer_count);
        ASSERT_NE(buffer, nullptr);
        buffer->pixels[0] = n;
        accepted.push_back(display->show(n % host::screen_buffer_count, palette));
    }
    EXPECT_EQ(accepted, (std::vector<bool>{true, false, false, true, true}));
    EXPECT_EQ(shown, (std::vector<uint8_t>{1, 4, 5}));
    EXPECT_EQ(host.counters().changes_accepted, 3u);
    EXPECT_EQ(host.counters().changes_refused, 2u);
}

TEST(HeadlessHost, ACancelledAnswerLeavesWhatTheRequesterShowed) {
    host::HeadlessHost host;
    // Answers are used up in the order pushed. The last argument is the user's choice: false
    // closes with cancel and discards the values given with it.
    host.push_file_answer("new/drawer", "new.chunky", false);
    host.push_file_answer("new/drawer", "new.chunky", true);
    host::FileRequest request{"Select", "old/drawer", "old.chunky"};
    EXPECT_EQ(host.choose_file(request), host::Answer::cancel);
    EXPECT_EQ(request.drawer, "old/drawer");
    EXPECT_EQ(request.file, "old.chunky");
    EXPECT_EQ(host.choose_file(request), host::Answer::ok);
    EXPECT_EQ(request.drawer, "new/drawer");
    EXPECT_EQ(request.file, "new.chunky");
    // Without an answer the requester closes with OK on what it showed.
    EXPECT_EQ(host.choose_file(request), host::Answer::ok);
    EXPECT_EQ(request.file, "new.chunky");

    // Screen mode answers follow the same rule, so the first call must leave all three fields of
    // the mode alone.
    host.push_screenmode_answer({3, 640, 480}, false);
    host.push_screenmode_answer({3, 640, 480}, true);
    host::DisplayMode mode{host::mode_fullscreen, 320, 256};
    EXPECT_EQ(host.choose_display_mode(mode), host::Answer::cancel);
    EXPECT_EQ(mode.mode_id, host::mode_fullscreen);
    EXPECT_EQ(mode.width, 320);
    EXPECT_EQ(mode.height, 256);
    EXPECT_EQ(host.choose_display_mode(mode), host::Answer::ok);
    EXPECT_EQ(mode.mode_id, 3u);
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(mode.height, 480);
    // Each requester shown counts, however it ended: one cancelled, one answered with OK and one
    // without a scripted answer.
    EXPECT_EQ(host.counters().file_requests, 3u);
    EXPECT_EQ(host.counters().screenmode_requests, 2u);

    // No requester can be shown: nothing is changed or counted.
    host.fail_requesters();
    // A waiting answer does not help once requesters fail: the call reports unavailable and leaves
    // the request as it was.
    host.push_file_answer("x", "y", true);
    EXPECT_EQ(host.choose_file(request), host::Answer::unavailable);
    EXPECT_EQ(request.drawer, "new/drawer");
    EXPECT_EQ(host.choose_display_mode(mode), host::Answer::unavailable);
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(host.counters().file_requests, 3u);
}

}  // namespace
