// SDL backend: the host's parts, signals, the clock and the input queue.
#include "host/sdl/sdl_host.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/png/screenshot_folder.h"
#include "host/sdl/sdl_internal.h"

namespace host {

volatile std::sig_atomic_t sdl_quit_requested = 0;

namespace {

extern "C" void on_quit_signal(int) { sdl_quit_requested = 1; }

bool sdl_usable() {
    SDL_version linked;
    SDL_GetVersion(&linked);
    return SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) >= SDL_VERSIONNUM(2, 0, 10);
}

// Why SDL reached no display, in the user's terms.
std::string no_display_reason(const char* sdl_error) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return "no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    std::string reason = "the video driver found no display";
    if (sdl_error && *sdl_error) reason += std::string(": ") + sdl_error;
    return reason;
}

}  // namespace

void set_sdl_hints() {
    // The backend handles SIGINT and SIGTERM itself, so that they end the
    // viewer like a quit key even while a requester is up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Closing a requester's window must not read as the end of the program.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // A screen saver may run while the viewer shows its picture.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

SdlHost::SdlHost() = default;

SdlHost::~SdlHost() {
    if (events_started_) close_library(Library::intuition);
    if (video_started_) close_library(Library::graphics);
}

bool SdlHost::open_library(Library library) {
    switch (library) {
    case Library::graphics:
        return sdl_usable();
    case Library::intuition:
        set_sdl_hints();
        if (!events_started_) {
            if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return false;
            events_started_ = true;
            // SIGINT and SIGTERM end the viewer like a quit input.
            struct sigaction action {};
            action.sa_handler = on_quit_signal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(SIGINT, &action, &previous_int_);
            sigaction(SIGTERM, &action, &previous_term_);
        }
        return true;
    case Library::lowlevel:
    case Library::asl:
        return true;
    }
    return false;
}

void SdlHost::close_library(Library library) {
    if (library == Library::intuition && events_started_) {
        sigaction(SIGINT, &previous_int_, nullptr);
        sigaction(SIGTERM, &previous_term_, nullptr);
        SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_TIMER);
        events_started_ = false;
    }
    if (library == Library::graphics && video_started_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_started_ = false;
    }
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// Keeps what libraries print on standard error while SDL probes its video
// drivers (such as Wayland's "XDG_RUNTIME_DIR is invalid or not set") from
// the terminal; the viewer says itself when no display can be reached.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }

private:
    int saved_ = -1;
};

Status SdlHost::ensure_video() {
    if (video_started_) return Status{};
    set_sdl_hints();
    int started;
    {
        QuietStandardError quiet;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) return Status::failure(no_display_reason(SDL_GetError()));
    // SDL falls back to drivers that show nothing (offscreen, dummy) when no
    // display can be reached; that counts as no display unless the user asked
    // for such a driver by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
                                SDL_strcmp(driver, "evdev") == 0);
    bool asked_for = asked && driver && SDL_strcasecmp(asked, driver) == 0;
    if ((invisible && !asked_for) || SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Status::failure(no_display_reason(nullptr));
    }
    video_started_ = true;
    return Status{};
}

std::unique_ptr<Display> SdlHost::open_display(const DisplayMode& mode, DisplayOpening& opening) {
    return open_in_stages(*this, display_, mode, opening);
}

Status SdlHost::open_screen(const DisplayMode& mode, std::unique_ptr<ScreenDisplay>& display) {
    auto made = std::make_unique<SdlDisplay>(*this, mode.width, mode.height);
    Status opened = made->open_screen(mode, title_);
    if (!opened.failed()) display = std::move(made);
    return opened;
}

Status SdlHost::open_window(ScreenDisplay& display) {
    display_ = &static_cast<SdlDisplay&>(display);
    display_->take_input();
    pending_.clear();
    return Status{};
}

void SdlHost::display_closed(SdlDisplay* display) {
    if (display_ == display) {
        display_ = nullptr;
        pending_.clear();
    }
}

bool SdlHost::next_event(InputEvent& event) {
    if (!display_) return false;
    if (pending_.empty()) {
        SDL_Event sdl_event;
        const uint32_t id = display_->window_id();
        while (SDL_PollEvent(&sdl_event)) {
            if (sdl_event.type == SDL_WINDOWEVENT && sdl_event.window.windowID == id &&
                sdl_event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                display_->window_resized();
                continue;
            }
            if (sdl_event.type == SDL_QUIT ||
                (sdl_event.type == SDL_WINDOWEVENT && sdl_event.window.windowID == id &&
                 sdl_event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                sdl_quit_requested = 1;
                continue;
            }
            // A pointer let go moves over the window without turning anything.
            if (sdl_event.type == SDL_MOUSEMOTION && !display_->pointer_held()) continue;
            map_sdl_event(id, sdl_event, pending_);
            if (sdl_event.type == SDL_DROPFILE) SDL_free(sdl_event.drop.file);
        }
        if (sdl_quit_requested) {
            sdl_quit_requested = 0;
            InputEvent quit;
            quit.kind = InputKind::quit;
            pending_.push_back(quit);
        }
    }
    if (pending_.empty()) return false;
    event = pending_.front();
    pending_.pop_front();
    return true;
}

void SdlHost::set_window_title(const std::string& title) {
    title_ = title;
    if (display_ && display_->window()) SDL_SetWindowTitle(display_->window(), title_.c_str());
}

void SdlHost::report_failure(const std::string& message, const std::string& detail) {
    // From a terminal the printed lines are seen; OMBIX_MESSAGE_BOX=0 keeps
    // scripts that run the viewer without one from waiting on a box.
    if (isatty(STDOUT_FILENO)) return;
    const char* wanted = std::getenv("OMBIX_MESSAGE_BOX");
    if (wanted && std::string(wanted) == "0") return;
    std::string text = message;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (!detail.empty()) text += "\n\n" + detail;
    // Without a display the box cannot open and the call returns at once.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Ombix", text.c_str(), nullptr);
}

Status SdlHost::save_screenshot(const std::string& name, const Bitmap& frame, const Palette& palette,
                                std::string& where) {
    return save_new_screenshot(name, frame, palette, where);
}

bool SdlHost::quit_pending() {
    if (sdl_quit_requested) return true;
    if (!display_) return false;
    const bool held = display_->pointer_held();
    for (const InputEvent& event : pending_)
        if (ends_viewer(event) && (held || event.kind != InputKind::mouse_button)) return true;
    return quit_waiting(display_->window_id(), held);
}

bool SdlHost::hold_pointer(bool hold) {
    if (!display_) return false;
    display_->hold_pointer(hold);
    return display_->pointer_held();
}

bool SdlHost::pointer_held() const { return display_ && display_->pointer_held(); }

TimeOfDay SdlHost::time_of_day() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return TimeOfDay{static_cast<uint32_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec / 1000)};
}

void SdlHost::wait_refresh() {
    Clock::duration period = display_ ? display_->refresh() : refresh_period(nullptr);
    int64_t slot = slot_of(Clock::now(), period);
    sleep_until(slot_start(slot + 1, period));
}

}  // namespace host
