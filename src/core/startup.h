// The program's entry: start-up in its fixed order, the frame loop, the end
// statistics and the exit. Never returns.
#pragma once

[[noreturn]] void ombix_main(int argc, char** argv);

// Resets every subsystem's process-wide records to their start values.
void reset_all_subsystems();
