// A whole viewer on the headless backend for in-process tests: the host, a
// console that collects what is printed, and the viewer state, made fresh for
// each test.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "app/viewer.h"
#include "host/headless/headless_host.h"

namespace test {

// Collects what is printed on a console while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() : file_(std::tmpfile()) {}
    ~ConsoleCapture() { std::fclose(file_); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    Console console() const { return Console(file_); }
    // Everything printed so far.
    std::string text() const {
        std::fflush(file_);
        std::string out;
        std::rewind(file_);
        char buffer[512];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, got);
        std::fseek(file_, 0, SEEK_END);
        return out;
    }

private:
    std::FILE* file_;
};

// host is set up first (failures, answers, events), then viewer is used.
struct TestViewer {
    host::HeadlessHost host;
    ConsoleCapture printed;
    Viewer viewer{host, printed.console(), "ombix-test"};
};

}  // namespace test
