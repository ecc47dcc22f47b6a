// The headless backend: no display. Input comes from a script, accepted
// screen-buffer changes go to a frame sink, requesters give scripted answers and
// time comes from a simulated clock, so runs are reproducible.
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/platform/headless.h"
#include "display/platform/platform.h"

namespace os {

// Answers the os:: calls from one shared State object instead of a real display. The headless::
// functions fill it with scripts, failure switches and a clock setting, and the os:: functions
// consume it: GetMsg picks messages by drain number, AslRequest takes answers from the front of a
// queue, and ChangeScreenBuffer passes accepted pictures to the sink. Counters and the last loaded
// palette are kept there for the caller to read afterwards. reset() replaces the whole state, so
// it has to come before the other set-up calls of a run, and nothing here locks the state.
struct Library {
    std::string name;
};

struct ViewPort {
    uint32_t rgb[256];
};

// Room for one message only: the pointer GetMsg returns refers to this slot, so the next delivered
// message overwrites what it points to.
struct MsgPort {
    IntuiMessage taken;
};

}  // namespace os

namespace {

// own_bitmap points into own_pixels, so the vector must not be resized, nor the struct copied,
// once the screen is open.
struct HeadlessScreen : os::Screen {
    os::ViewPort viewport{};
    os::BitMap own_bitmap{};
    std::vector<uint8_t> own_pixels;
    int buffers_allocated = 0;
};

struct HeadlessWindow : os::Window {
    os::MsgPort port{};
};

// For a buffer made with SB_SCREEN_BITMAP both members stay empty and sb_BitMap points at the
// screen's bitmap instead.
struct HeadlessScreenBuffer : os::ScreenBuffer {
    os::BitMap bitmap{};
    std::vector<uint8_t> pixels;
};

struct PendingMessage {
    uint32_t drain;
    os::IntuiMessage message;
};

struct FileAnswer {
    std::string drawer;
    std::string file;
    bool ok;
};

struct ScreenModeAnswer {
    uint32_t mode_id;
    int32_t width;
    int32_t height;
    bool ok;
};

struct HeadlessFileRequester : os::FileRequester {
    std::string drawer;
    std::string file;
};

struct State {
    headless::FrameSink sink;
    std::set<std::string> failing_libraries;
    bool fail_screen = false;
    bool fail_window = false;
    // Compared with a per-screen index that starts at 0, so -1 matches no allocation.
    int fail_screen_buffer = -1;
    bool fail_requesters = false;
    std::function<bool(uint64_t)> refuse;
    uint64_t change_sequence = 0;
    // In microseconds: 1,000,000 seconds, so the first default reading is tv_secs 1000000 and
    // tv_micro 0.
    uint64_t clock_micros = 1000000ull * 1000000ull;
    uint32_t clock_step = 1000;
    std::deque<PendingMessage> messages;
    std::deque<FileAnswer> file_answers;
    std::deque<ScreenModeAnswer> screenmode_answers;
    // What the requesters held when they were last closed.
    std::string file_drawer;
    std::string file_name = "Ombix_envmap.chunky";
    ScreenModeAnswer screenmode_held{0, 320, 256, true};
    uint32_t palette[256] = {};
    headless::Counters counters{};
};

// Built on the first call, so set-up code that runs during static initialisation already finds it
// constructed.
State& state() {
    static State instance;
    return instance;
}

}  // namespace

namespace headless {

// Assigns in place: a pointer from current_palette() stays valid across a reset and then reads
// zeros.
void reset() { state() = State{}; }
void set_frame_sink(FrameSink sink) { state().sink = std::move(sink); }
void fail_library(const std::string& name) { state().failing_libraries.insert(name); }
void fail_screen() { state().fail_screen = true; }
void fail_window() { state().fail_window = true; }
void fail_screen_buffer(int index) { state().fail_screen_buffer = index; }
void fail_requesters() { state().fail_requesters = true; }
void set_change_refusal(std::function<bool(uint64_t)> refuse) { state().refuse = std::move(refuse); }

void set_clock(uint32_t start_secs, uint32_t step_micros) {
    // Widened before multiplying, because 5000 seconds already make 5,000,000,000 microseconds,
    // more than 32 bits hold.
    state().clock_micros = uint64_t{start_secs} * 1000000u;
    state().clock_step = step_micros;
}

void push_message(uint32_t drain, const os::IntuiMessage& message) {
    state().messages.push_back({drain, message});
}

void push_screenmode_answer(uint32_t mode_id, int32_t width, int32_t height, bool ok) {
    state().screenmode_answers.push_back({mode_id, width, height, ok});
}

void push_file_answer(const std::string& drawer, const std::string& file, bool ok) {
    state().file_answers.push_back({drawer, file, ok});
}

Counters counters() { return state().counters; }
const uint32_t* current_palette() { return state().palette; }

}  // namespace headless

namespace os {

Library* OpenLibrary(const char* name, uint32_t version) {
    static const char* const known[] = {"graphics.library", "intuition.library", "lowlevel.library",
                                        "asl.library"};
    bool is_known = false;
    for (const char* k : known) is_known = is_known || std::strcmp(k, name) == 0;
    // Version 39 is still granted and 40 is refused, whichever library is asked for.
    if (!is_known || version > 39 || state().failing_libraries.count(name)) return nullptr;
    return new Library{name};
}

void CloseLibrary(Library* library) { delete library; }

// A drain is a run of calls that ends with null. With messages pushed for drains 1, 3 and 1, the
// first drain returns the first and third of them, the second returns null at once, and the third
// returns the remaining one.
IntuiMessage* GetMsg(MsgPort* port) {
    State& s = state();
    uint32_t drain = s.counters.drains + 1;
    for (auto it = s.messages.begin(); it != s.messages.end(); ++it) {
        // Messages need not be pushed in drain order, since the whole queue is searched; one whose
        // drain has already passed is still delivered, in push order among those that are due.
        if (it->drain <= drain) {
            // Copied out first, because erasing destroys the queue's element.
            port->taken = it->message;
            s.messages.erase(it);
            return &port->taken;
        }
    }
    // Counted only when nothing was due, so all messages of one drain see the same number.
    s.counters.drains = drain;
    return nullptr;
}

void ReplyMsg(IntuiMessage*) {}

Screen* OpenScreenTags(const ScreenTags& tags) {
    State& s = state();
    if (s.fail_screen || tags.SA_Width < min_frame_side || tags.SA_Width > max_frame_side ||
        tags.SA_Height < min_frame_side || tags.SA_Height > max_frame_side)
        return nullptr;
    auto* screen = new HeadlessScreen;
    screen->ViewPort = &screen->viewport;
    // The pixels are allocated before the bitmap takes their address in the next step.
    screen->own_pixels.assign(static_cast<size_t>(tags.SA_Width) * tags.SA_Height, 0);
    screen->own_bitmap = BitMap{tags.SA_Width, tags.SA_Height, screen->own_pixels.data()};
    ++s.counters.screens_opened;
    return screen;
}

void CloseScreen(Screen* screen) { delete static_cast<HeadlessScreen*>(screen); }

Window* OpenWindowTags(const WindowTags& tags) {
    if (state().fail_window || !tags.WA_CustomScreen) return nullptr;
    auto* window = new HeadlessWindow;
    window->UserPort = &window->port;
    return window;
}

void CloseWindow(Window* window) { delete static_cast<HeadlessWindow*>(window); }

ScreenBuffer* AllocScreenBuffer(Screen* screen, BitMap*, uint32_t flags) {
    auto* owner = static_cast<HeadlessScreen*>(screen);
    // Counted for failed calls too: with failure set for index 1, the second call on a screen
    // returns null and the third succeeds.
    int index = owner->buffers_allocated++;
    if (index == state().fail_screen_buffer) return nullptr;
    auto* buffer = new HeadlessScreenBuffer;
    // The buffer shares the screen's pixels here, so its bitmap is usable only while the screen
    // exists; freeing the buffer leaves those pixels alone.
    if (flags & SB_SCREEN_BITMAP) {
        buffer->sb_BitMap = &owner->own_bitmap;
    } else {
        buffer->pixels.assign(owner->own_pixels.size(), 0);
        buffer->bitmap = BitMap{owner->own_bitmap.width, owner->own_bitmap.height, buffer->pixels.data()};
        buffer->sb_BitMap = &buffer->bitmap;
    }
    return buffer;
}

void FreeScreenBuffer(Screen*, ScreenBuffer* buffer) { delete static_cast<HeadlessScreenBuffer*>(buffer); }

int32_t ChangeScreenBuffer(Screen* screen, ScreenBuffer* buffer) {
    State& s = state();
    // Numbers every attempt from 1, refused ones included, so a refusal rule can pick out a single
    // attempt and let the retry through.
    uint64_t n = ++s.change_sequence;
    if (s.refuse && s.refuse(n)) {
        ++s.counters.changes_refused;
        return 0;
    }
    ++s.counters.changes_accepted;
    // The sink runs inside this call on the live pixels and colours; later drawing or palette
    // loads change them, so a sink that keeps a frame has to copy it.
    if (s.sink) s.sink(*buffer->sb_BitMap, static_cast<HeadlessScreen*>(screen)->viewport.rgb);
    return 1;
}

void SetPointer(Window*, const uint16_t*, int32_t, int32_t, int32_t, int32_t) {}

// The first word holds the number of colours in its upper half and the first pen in its lower
// half; three words per colour follow, of which only the top byte counts. A header of 0x00020005
// loads pens 5 and 6, and the words 0xFF000000, 0x80000000, 0 give 0xFF8000.
void LoadRGB32(ViewPort* viewport, const uint32_t* table) {
    uint32_t count = table[0] >> 16;
    uint32_t first = table[0] & 0xFFFF;
    const uint32_t* rgb = table + 1;
    // Stops at pen 255: ten colours starting at pen 250 store only six.
    for (uint32_t i = 0; i < count && first + i < 256; ++i, rgb += 3) {
        uint32_t colour = (rgb[0] >> 24) << 16 | (rgb[1] >> 24) << 8 | (rgb[2] >> 24);
        viewport->rgb[first + i] = colour;
        // A second copy outside the screen, so the palette can still be read after the screen is
        // closed.
        state().palette[first + i] = colour;
    }
}

void WaitTOF() { ++state().counters.wait_tof; }

FileRequester* AllocAslRequestTags(const FileRequestTags& tags) {
    State& s = state();
    if (s.fail_requesters) return nullptr;
    auto* requester = new HeadlessFileRequester;
    requester->drawer = s.file_drawer;
    // The remembered name wins; the caller's initial file is used only when that name is empty.
    requester->file = s.file_name.empty() && tags.ASLFR_InitialFile ? tags.ASLFR_InitialFile : s.file_name;
    requester->fr_Drawer = requester->drawer.c_str();
    requester->fr_File = requester->file.c_str();
    return requester;
}

ScreenModeRequester* AllocAslRequestTags(const ScreenModeRequestTags&) {
    if (state().fail_requesters) return nullptr;
    auto* requester = new ScreenModeRequester{};
    requester->sm_DisplayID = state().screenmode_held.mode_id;
    requester->sm_DisplayWidth = state().screenmode_held.width;
    requester->sm_DisplayHeight = state().screenmode_held.height;
    return requester;
}

// With no scripted answer left, the requester is confirmed with the values it already holds. A
// scripted cancel still stores its drawer and file, and the next requester allocated starts with
// them.
bool AslRequest(FileRequester* requester) {
    State& s = state();
    ++s.counters.file_requests;
    auto* r = static_cast<HeadlessFileRequester*>(requester);
    bool ok = true;
    if (!s.file_answers.empty()) {
        FileAnswer answer = s.file_answers.front();
        s.file_answers.pop_front();
        r->drawer = answer.drawer;
        r->file = answer.file;
        ok = answer.ok;
    }
    // Assigning the strings may have moved their storage, so the public pointers are fetched
    // again.
    r->fr_Drawer = r->drawer.c_str();
    r->fr_File = r->file.c_str();
    s.file_drawer = r->drawer;
    s.file_name = r->file;
    return ok;
}

// The last answer stays held once the queue is empty and is then returned as confirmed, even if it
// was scripted as a cancel.
bool AslRequest(ScreenModeRequester* requester) {
    State& s = state();
    ++s.counters.screenmode_requests;
    bool ok = true;
    if (!s.screenmode_answers.empty()) {
        s.screenmode_held = s.screenmode_answers.front();
        s.screenmode_answers.pop_front();
        ok = s.screenmode_held.ok;
    }
    requester->sm_DisplayID = s.screenmode_held.mode_id;
    requester->sm_DisplayWidth = s.screenmode_held.width;
    requester->sm_DisplayHeight = s.screenmode_held.height;
    return ok;
}

// Cast back to the type that was allocated, so that its strings are destroyed too.
void FreeAslRequest(FileRequester* requester) { delete static_cast<HeadlessFileRequester*>(requester); }
void FreeAslRequest(ScreenModeRequester* requester) { delete requester; }

void gettimeofday(TimeVal* now) {
    State& s = state();
    now->tv_secs = static_cast<uint32_t>(s.clock_micros / 1000000u);
    now->tv_micro = static_cast<uint32_t>(s.clock_micros % 1000000u);
    // Time moves only when it is read: with a step of 1000, two successive readings lie one
    // millisecond apart.
    s.clock_micros += s.clock_step;
}

}  // namespace os
