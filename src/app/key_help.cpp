#include "app/key_help.h"

#include <cstdio>
#include <cstring>

#include "host/text.h"

const KeyHelp key_help[] = {
    {"mouse", "turn object (or light)"},
    {"left, Esc", "quit (also q, x)"},
    {"right", "next style 1..6"},
    {"e", "the dot effect"},
    {"b", "next background"},
    {"p", "vertex dots on/off"},
    {"up/down", "dot luminance"},
    {"right/left", "rotation faster/slower"},
    {"r", "rotation off"},
    {"f", "frame rate on/off"},
    {"l", "mouse turns the light"},
    {"d", "double-sided on/off"},
    {"i", "flip polygons and light"},
    {"4 5 6", "R G B gamma up"},
    {"1 2 3", "R G B gamma down"},
    {"0", "gammas back to 1.0"},
    {"c", "internal c2p setting"},
    {"t", "choose a texture"},
    {"m", "choose display and size"},
    {"s / S", "save settings ENV:/ENVARC:"},
    {"w / W", "load settings ENV:/ENVARC:"},
    {"R", "reset the settings"},
    {"F12, Print", "save a screenshot"},
    {"PgDn, PgUp", "next/previous object"},
    {"Home, End", "first/last object"},
    {"F1, h, ?", "this help"},
};

const std::size_t key_help_count = sizeof key_help / sizeof key_help[0];

std::string key_help_text() {
    std::string text;
    for (const KeyHelp& entry : key_help) {
        std::string keys = entry.keys;
        keys.resize(12, ' ');
        text += keys + entry.effect + "\n";
    }
    return text;
}

void draw_key_help(Bitmap& frame) {
    // Nine pixels a line from just below the status line; the text's own
    // cells clear what they cover, so it reads over any picture.
    constexpr int32_t first_baseline = 22;
    constexpr int32_t line_height = 9;
    char line[48];
    for (std::size_t i = 0; i < key_help_count; ++i) {
        std::snprintf(line, sizeof line, "%-11s %s", key_help[i].keys, key_help[i].effect);
        host::draw_text(frame, 1, first_baseline + static_cast<int32_t>(i) * line_height, line,
                        static_cast<int32_t>(std::strlen(line)));
    }
}
