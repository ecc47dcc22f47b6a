// The program's entry: start-up in its fixed order, the frame loop, the end
// statistics and the exit. Never returns.
#pragma once

[[noreturn]] void ombix_main(int argc, char** argv);

// The start-up steps from the object to its preparation: object file and work
// arrays, texture buffer and texture, dot sprite buffer, preparation. Needs the
// libraries open; ends the program through close_all on any failure.
void load_scene(const char* object_file);

// Resets every subsystem's process-wide records to their start values.
void reset_all_subsystems();
