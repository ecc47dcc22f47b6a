#include "base/console.h"

#include <cstdarg>

void Console::print(const char* format, ...) const {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stream_, format, args);
    va_end(args);
    std::fflush(stream_);
}

void Console::reason(const char* format, ...) const {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(reasons_, format, args);
    va_end(args);
    std::fflush(reasons_);
}

void Console::put(const char* text) const {
    std::fputs(text, stream_);
    std::fflush(stream_);
}
