// Input events and settings folders for the viewer tests.
#pragma once
#include <cstdint>
#include <string>

#include "host/host.h"
#include "support/test_support.h"

namespace test {

inline host::InputEvent key(char c) {
    host::InputEvent event;
    event.kind = host::InputKind::character;
    // Going through uint8_t keeps a character above 127 in 128 to 255; where plain char is signed
    // it would otherwise be sign-extended.
    event.code = static_cast<uint8_t>(c);
    return event;
}

// Shares the code field with key(), so only kind tells raw('q') from key('q').
inline host::InputEvent raw(uint16_t code) {
    host::InputEvent event;
    event.kind = host::InputKind::raw_key;
    event.code = code;
    return event;
}

inline host::InputEvent button(host::MouseButton which, bool pressed) {
    host::InputEvent event;
    event.kind = host::InputKind::mouse_button;
    event.button = which;
    event.pressed = pressed;
    return event;
}

inline host::InputEvent move(int32_t dx, int32_t dy) {
    host::InputEvent event;
    event.kind = host::InputKind::mouse_move;
    event.dx = dx;
    event.dy = dy;
    return event;
}

inline host::InputEvent quit_event() {
    host::InputEvent event;
    event.kind = host::InputKind::quit;
    return event;
}

// ENV: and ENVARC: in fresh folders for the life of the object.
struct SettingsFolders {
    // runtime and config are declared before env, so both paths exist when this body runs, and env
    // is destroyed before either folder.
    SettingsFolders() {
        env.set("XDG_RUNTIME_DIR", runtime.path());
        env.set("XDG_CONFIG_HOME", config.path());
        env.set("TMPDIR", runtime.path());
    }
    std::string env_file() const { return runtime.path() + "/ombix/Ombix.vars"; }
    std::string envarc_file() const { return config.path() + "/ombix/Ombix.vars"; }

    TempDir runtime, config;
    ScopedEnv env;
};

// A closed cube of six quadrangles, two units wide.
inline std::string cube_lwob() {
    // Points 0 to 3 lie at z = 0 and points 4 to 7 at z = 2. Two faces that share an edge walk it
    // in opposite directions (0 to 1 in the first, 1 to 0 in the third), so the winding is
    // consistent.
    return lwob(pnts({0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 0, 0, 2, 2, 0, 2, 2, 2, 2, 0, 2, 2}) +
                pols({{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}}));
}

}  // namespace test
