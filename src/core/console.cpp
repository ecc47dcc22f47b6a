/*
 * Sends printed text to a selectable stream; null is resolved to stdout at each call, so
 * set_console(nullptr) goes back to standard output.
 */
#include "core/console.h"

#include <cstdarg>

namespace {
std::FILE* console_stream = nullptr;  // nullptr = standard output
}

void set_console(std::FILE* stream) { console_stream = stream; }

std::FILE* console() { return console_stream ? console_stream : stdout; }

void console_printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(console(), format, args);
    va_end(args);
    std::fflush(console());
}
