// The temporary files being written, kept where a signal handler can reach
// them, and the signal set-up that goes with them: no signal a program can
// catch leaves a temporary file behind.
#pragma once
#include <string>

// Names a temporary file while it exists (the file writer calls these).
// Safe from any thread; with every slot taken a name is simply not kept.
void remember_temporary(const std::string& path);
void forget_temporary(const std::string& path);

// Removes every temporary file named now; async-signal-safe.
void remove_temporaries_now();

// For every program that writes files, at its start:
// - SIGPIPE and SIGXFSZ are ignored, so a closed pipe or a full file-size
//   limit is a write error the program reports ("Broken pipe", "File too
//   large") rather than a death that leaves a temporary file;
// - every other signal that ends a program (SIGHUP, SIGINT, SIGQUIT, SIGTERM,
//   SIGUSR1, SIGUSR2, SIGALRM, ...) that is not ignored removes the temporary
//   files and then ends the program as it would have (the same signal, with
//   its default action).
// A program with a handler of its own for some of them installs it after.
void guard_temporaries_against_signals();
