// Set-up shared by the fuzz targets: a viewer on the headless backend, made
// afresh for every input, with a small open display and the buffers and
// tables start-up would make.
#pragma once
#include <cstdint>
#include <cstdio>

#include "app/viewer.h"
#include "host/headless/headless_host.h"

namespace fuzz {

// /dev/null as a stream for the viewer's console, so progress lines cost
// nothing and say nothing.
class NullStream {
public:
    NullStream();
    ~NullStream();
    NullStream(const NullStream&) = delete;
    NullStream& operator=(const NullStream&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

// The host parts open, no requester (a texture that cannot be opened fails
// the load), a patterned texture, the dot sprite and the sine table, and a
// display of width x height whose frame buffers start black. The scene is
// empty. A set-up that fails aborts: it is the harness that is broken then,
// not the code under test.
struct FuzzViewer {
    FuzzViewer(int32_t width, int32_t height);

    host::HeadlessHost host;
    NullStream null_stream;
    Viewer viewer{host, Console(null_stream.get()), "ombix-fuzz"};
};

// Aborts with the status's message when it failed.
void require(const Status& status, const char* step);

// Frame buffers to black and an empty depth buffer, so that the backgrounds
// that read the previous frame see the same bytes on every run.
void clear_frame_buffers(const RenderTarget& target);

// A small closed cube as the scene (prepared), for targets that fuzz something
// other than the object.
void install_cube(Viewer& viewer);

// Every style over every background, with dots on, from two views.
void render_all_styles(Viewer& viewer);

}  // namespace fuzz
