/*
 * Writes formatted or plain text to one of two C streams, flushing after each call; both variadic
 * methods share one helper.
 */
#include "base/console.h"

#include <cstdarg>

namespace {

// Uses up args: the caller may only va_end it afterwards.
void print_flushed(std::FILE* stream, const char* format, std::va_list args) {
    std::vfprintf(stream, format, args);
    std::fflush(stream);
}

}  // namespace

void Console::print(const char* format, ...) const {
    std::va_list args;
    va_start(args, format);
    print_flushed(stream_, format, args);
    va_end(args);
}

void Console::reason(const char* format, ...) const {
    std::va_list args;
    va_start(args, format);
    print_flushed(reasons_, format, args);
    va_end(args);
}

void Console::put(const char* text) const {
    // Not a format, so a % prints as itself; fputs adds no line feed.
    std::fputs(text, stream_);
    std::fflush(stream_);
}
