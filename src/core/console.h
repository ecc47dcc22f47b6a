// Where progress lines, failure messages and statistics are printed.
// The viewer prints on standard output; ombix-render points this at standard
// error so that its own output stays clean.
#pragma once
#include <cstdio>

void set_console(std::FILE* stream);
std::FILE* console();

// printf onto the console, flushed at once so progress lines arrive in order
// with anything a child process's parent reads.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
