// SDL backend: the libraries, signals and the clock.
#include <time.h>

#include <csignal>
#include <string_view>

#include "display/platform/platform_sdl_internal.h"

namespace sdl_backend {

volatile std::sig_atomic_t quit_requested = 0;

namespace {

enum LibraryKind { graphics_library, intuition_library, lowlevel_library, asl_library };

// The version each part answers to, as the libraries of the release the
// viewer was written for.
constexpr uint32_t provided_version = 40;

os::Library libraries[] = {{graphics_library}, {intuition_library}, {lowlevel_library},
                           {asl_library}};

bool video_started = false;
bool events_started = false;
struct sigaction previous_int {};
struct sigaction previous_term {};

extern "C" void on_quit_signal(int) { quit_requested = 1; }

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous_int);
    sigaction(SIGTERM, &action, &previous_term);
}

void restore_signal_handlers() {
    sigaction(SIGINT, &previous_int, nullptr);
    sigaction(SIGTERM, &previous_term, nullptr);
}

bool sdl_usable() {
    SDL_version linked;
    SDL_GetVersion(&linked);
    return SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) >= SDL_VERSIONNUM(2, 0, 10);
}

}  // namespace

void set_hints() {
    static bool done = false;
    if (done) return;
    done = true;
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

bool ensure_video() {
    if (video_started) return true;
    set_hints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // SDL falls back to drivers that show nothing (offscreen, dummy) when no
    // display can be reached; that counts as no display unless the user asked
    // for such a driver by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 ||
                                SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "evdev") == 0);
    bool asked_for = asked && driver && SDL_strcasecmp(asked, driver) == 0;
    if ((invisible && !asked_for) || SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    video_started = true;
    return true;
}

}  // namespace sdl_backend

namespace os {

using namespace sdl_backend;

Library* OpenLibrary(const char* name, uint32_t version) {
    if (!name || version > provided_version) return nullptr;
    std::string_view wanted(name);
    if (wanted == "graphics.library") {
        return sdl_usable() ? &libraries[graphics_library] : nullptr;
    }
    if (wanted == "intuition.library") {
        set_hints();
        if (!events_started) {
            if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return nullptr;
            events_started = true;
            install_signal_handlers();
        }
        return &libraries[intuition_library];
    }
    if (wanted == "lowlevel.library") return &libraries[lowlevel_library];
    if (wanted == "asl.library") return &libraries[asl_library];
    return nullptr;
}

void CloseLibrary(Library* library) {
    if (!library) return;
    if (library->kind == intuition_library && events_started) {
        restore_signal_handlers();
        SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_TIMER);
        events_started = false;
    }
    if (library->kind == graphics_library && video_started) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_started = false;
    }
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void gettimeofday(TimeVal* now) {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    now->tv_secs = static_cast<uint32_t>(ts.tv_sec);
    now->tv_micro = static_cast<uint32_t>(ts.tv_nsec / 1000);
}

}  // namespace os
