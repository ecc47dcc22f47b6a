// Scripted input: a text with one window message a line, for the headless
// backend (ombix-render --input, tests, the long run).
//
//   # comment
//   <iteration> key <character>        a character key; "Esc", "Space", "Return"
//                                      and "Tab" name the invisible ones
//   <iteration> rawkey <code>          a raw key code, decimal or 0x..; also
//                                      the names up, down, right, left
//                                      (a release: the code with 0x80)
//   <iteration> button <name>          selectdown, selectup, menudown, menuup,
//                                      middledown, middleup
//   <iteration> move <dx> <dy>         a relative mouse movement
//
// The iteration counts from 1; the message arrives in that iteration's message
// drain.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "display/platform/platform.h"

struct ScriptedMessage {
    uint32_t iteration;
    os::IntuiMessage message;
};

// Parses the whole text; on a bad line returns false with "line N: ..." in
// error and leaves out unchanged.
bool parse_input_script(const std::string& text, std::vector<ScriptedMessage>& out,
                        std::string& error);
