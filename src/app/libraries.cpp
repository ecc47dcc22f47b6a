/*
 * Opens the host parts in table order and marks each success, so that after a failure halfway the
 * closing walks back over just the parts that did open.
 */
#include "app/libraries.h"

namespace {

struct LibraryStep {
    host::Library library;
    const char* failure;
};

constexpr LibraryStep opening_order[] = {
    {host::Library::graphics, "Couldn't open Gfx V39\n"},
    {host::Library::intuition, "Couldn't open Intuition V39\n"},
    {host::Library::lowlevel, "Couldn't open LowLevel V39\n"},
    {host::Library::asl, "Couldn't open Asl V38\n"},
};

}  // namespace

Status open_libraries(host::Host& host, Libraries& libraries) {
    for (const LibraryStep& step : opening_order) {
        if (!host.open_library(step.library)) return Status::failure(step.failure);
        libraries.open[static_cast<int>(step.library)] = true;
    }
    return Status{};
}

void close_libraries(host::Host& host, Libraries& libraries) {
    // The index is both the library's value and its table row, so the rows must keep the order of
    // the enum's values.
    for (int i = 3; i >= 0; --i) {
        if (libraries.open[i]) {
            host.close_library(opening_order[i].library);
            libraries.open[i] = false;
        }
    }
}
