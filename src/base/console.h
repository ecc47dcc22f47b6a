// Where progress lines, failure messages and statistics are printed: the
// viewer prints on standard output, ombix-render on standard error so that its
// own output stays clean.
#pragma once
#include <cstdio>

class Console {
public:
    explicit Console(std::FILE* stream = stdout) : stream_(stream) {}

    // printf onto the console, flushed at once so that progress lines arrive in
    // order with anything a parent process reads.
    void print(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // The text unchanged, flushed.
    void put(const char* text) const;

    std::FILE* stream() const { return stream_; }

private:
    std::FILE* stream_;
};
