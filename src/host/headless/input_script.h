// Scripted input: a text with one input event a line, for the headless
// backend (ombix-render --input, tests, the long run).
//
//   # comment
//   <iteration> key <character>        a character key; "Esc", "Space", "Return"
//                                      and "Tab" name the invisible ones
//   <iteration> rawkey <code>          a raw key code, decimal or 0x..; also
//                                      the names up, down, right, left, f1,
//                                      help, print
//                                      (a release: the code with 0x80)
//   <iteration> button <name>          selectdown, selectup, menudown, menuup,
//                                      middledown, middleup
//   <iteration> move <dx> <dy>         a relative mouse movement
//
//   <iteration> quit                   the window closed
//   <iteration> drop <file name>       a file dropped on the window
//
// The iteration counts from 1; the event arrives in that iteration's input
// drain.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "base/failure.h"
#include "host/host.h"

namespace host {

struct ScriptedEvent {
    uint32_t iteration;
    InputEvent event;
};

// Parses the whole text into out; a bad line fails with "line N: ..." and
// leaves out unchanged.
Status parse_input_script(const std::string& text, std::vector<ScriptedEvent>& out);

// Scripts larger than this are refused: a million lines of input is far more
// than any run needs, and the limit keeps a device such as /dev/zero from
// being read without end.
constexpr std::size_t max_input_script_bytes = std::size_t{16} << 20;

// Reads and parses a script file (read as open_for_reading allows, at most
// max_input_script_bytes); a failure says why in one line.
Status read_input_script(const std::string& path, std::vector<ScriptedEvent>& out);

}  // namespace host
