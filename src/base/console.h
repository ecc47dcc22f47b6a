// Where progress lines, failure messages and statistics are printed: the
// viewer prints on standard output, ombix-render on standard error so that its
// own output stays clean. The lines that say why something failed, in the
// user's terms, go to standard error for both.
#pragma once
#include <cstdio>

class Console {
public:
    explicit Console(std::FILE* stream = stdout, std::FILE* reasons = stderr)
        : stream_(stream), reasons_(reasons) {}

    // printf onto the console, flushed at once so that progress lines arrive in
    // order with anything a parent process reads.
    void print(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // The text unchanged, flushed.
    void put(const char* text) const;
    // printf onto the stream of reasons, flushed.
    void reason(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    std::FILE* stream() const { return stream_; }

private:
    std::FILE* stream_;
    std::FILE* reasons_;
};
