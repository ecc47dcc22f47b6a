// The requesters' logic (fields, lists, key and mouse handling) and their
// drawing, fed arbitrary events: four bytes make one event.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/requester/file_requester.h"
#include "host/requester/screenmode_requester.h"

namespace {

// A small drawer of our own to start in, so the runs do not depend on the
// machine's folders (the parent entry still leads out of it).
std::string make_drawer() {
    std::string root = "/tmp/ombix-fuzz-drawer-" + std::to_string(getpid());
    std::filesystem::create_directories(root + "/textures/deeper");
    for (const char* name : {"Ombix_envmap.chunky", "sky.chunky", ".hidden", "a b.chunky", "notes.txt"})
        std::ofstream(root + "/" + name) << "x";
    std::ofstream(root + "/textures/metal.chunky") << "x";
    return root;
}

requester::Event decode(const uint8_t* b) {
    using requester::Event;
    using requester::Key;
    const int x = b[1] + (b[3] & 0x40 ? 256 : 0) - 32;  // a little beyond the bitmap too
    const int y = b[2] + (b[3] & 0x80 ? 128 : 0) - 32;
    switch (b[0] % 6) {
    case 0: return Event::key_press(static_cast<Key>(b[1] % 13), b[2] & 1);
    case 1:
    case 2: return Event::character(static_cast<char>(32 + b[1] % 95));
    case 3: return Event::mouse_press(x, y, 1 + (b[3] & 1), 1 + (b[3] >> 1) % 3);
    case 4: return Event::mouse_release(x, y, 1 + (b[3] >> 1) % 3);
    default: return Event::mouse_wheel(x, y, static_cast<int8_t>(b[3]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string drawer = make_drawer();
    requester::FileRequesterState files(drawer, "Ombix_envmap.chunky");
    requester::ScreenModeRequesterState modes;
    files.open();
    modes.open();
    std::vector<uint8_t> pixels(requester::FileRequesterState::width * requester::FileRequesterState::height);
    Bitmap bitmap{requester::FileRequesterState::width, requester::FileRequesterState::height,
                      pixels.data()};
    size_t events = 0;
    for (size_t i = 0; i + 4 <= size && events < 512; i += 4, ++events) {
        requester::Event event = decode(data + i);
        files.handle(event);
        modes.handle(event);
        if (files.outcome() != requester::Outcome::open) files.open();
        if (modes.outcome() != requester::Outcome::open) modes.open();
        if (events % 16 == 0) {
            files.draw(bitmap);
            modes.draw(bitmap);
        }
    }
    files.draw(bitmap);
    modes.draw(bitmap);
    return 0;
}
