// The program's single exit.
#pragma once

// Releases everything that has been acquired, in the fixed order (object arrays,
// texture, display, libraries, dot sprite), then ends the process. With a
// message: prints it unchanged on the console and exits with code 20. Without
// one (nullptr): exits with code 0.
[[noreturn]] void close_all(const char* message);

// Exit codes of the program.
constexpr int exit_ok = 0;
constexpr int exit_failure = 20;
