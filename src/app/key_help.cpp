#include "app/key_help.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/text.h"

const KeyHelp key_help[] = {
    {"mouse", "turn object (or light)", "mouse: turn"},
    {"left, Esc", "quit (also q, x)", "Esc q x: quit"},
    {"right", "next style 1..6", "right: next style"},
    {"e", "the dot effect", "e: dot effect"},
    {"b", "next background", "b: background"},
    {"p", "vertex dots on/off", "p: vertex dots"},
    {"up/down", "dot luminance", "up/down: dot lum"},
    {"right/left", "rotation faster/slower", "right/left: spin"},
    {"r", "rotation off", "r: rotation off"},
    {"f", "frame rate on/off", "f: frame rate"},
    {"l", "mouse turns the light", "l: turn the light"},
    {"d", "double-sided on/off", "d: double-sided"},
    {"i", "flip polygons and light", "i: flip polygons"},
    {"4 5 6", "R G B gamma up", "4 5 6: gamma up"},
    {"1 2 3", "R G B gamma down", "1 2 3: gamma down"},
    {"0", "gammas back to 1.0", "0: gammas 1.0"},
    {"c", "internal c2p setting", "c: c2p setting"},
    {"g", "free / hold the pointer", "g: pointer free"},
    {"t", "choose a texture", "t: texture"},
    {"m", "choose display and size", "m: display mode"},
    {"s / S", "save settings ENV:/ENVARC:", "s S: save settings"},
    {"w / W", "load settings ENV:/ENVARC:", "w W: load settings"},
    {"R", "reset the settings", "R: reset settings"},
    {"F12, Print", "save a screenshot", "F12: screenshot"},
    {"PgDn, PgUp", "next/previous object", "PgDn PgUp: object"},
    {"Home, End", "first/last object", "Home End: obj 1/N"},
    {"F1, h, ?", "this help", "F1 h ?: this help"},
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

namespace {

constexpr int32_t cell = 8;             // the font's cell, and so the height of a line
constexpr int32_t panel_top = 12;       // just below the status line (rows 4 to 11)
constexpr std::size_t keys_column = 12; // the keys, padded, then the effect
constexpr int32_t column_gap = 1;       // characters between two columns

// The words of text in lines of at most width characters (a longer word is cut).
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (word.size() > width) {
            if (!line.empty()) lines.push_back(line), line.clear();
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(line), line.clear();
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

enum class Form { full, brief, folded };

// One entry as lines of at most width characters: "keys  effect", its brief
// line, or folded (the keys alone and the effect indented below them).
std::vector<std::string> entry_lines(const KeyHelp& entry, std::size_t width, Form form) {
    std::string keys = entry.keys;
    std::string effect = entry.effect;
    if (form == Form::full) {
        keys.resize(keys_column, ' ');
        return {keys + effect};
    }
    if (form == Form::brief && entry.brief) return {entry.brief};
    std::vector<std::string> lines = wrap(keys, width);
    const std::size_t indent = width > 2 ? 2 : 0;
    for (const std::string& line : wrap(effect, width - indent)) lines.push_back(std::string(indent, ' ') + line);
    return lines;
}

}  // namespace

KeyHelpLayout layout_key_help(int32_t width, int32_t height) {
    KeyHelpLayout layout;
    const int32_t characters = (width - 2) / cell;
    const int32_t rows = (height - panel_top) / cell;
    if (characters < 1 || rows < 1) return layout;
    // The whole table in one form: full lines where they all fit the width,
    // else the brief ones, else folded.
    const std::size_t line_chars = static_cast<std::size_t>(characters);
    Form form = Form::full;
    for (std::size_t i = 0; i < key_help_count; ++i) {
        const KeyHelp& entry = key_help[i];
        if (form == Form::full && keys_column + std::strlen(entry.effect) > line_chars) form = Form::brief;
        if (form == Form::brief && entry.brief && std::strlen(entry.brief) > line_chars) form = Form::folded;
    }
    std::vector<std::vector<std::string>> entries;
    std::size_t widest = 0;
    for (std::size_t i = 0; i < key_help_count; ++i) {
        entries.push_back(entry_lines(key_help[i], line_chars, form));
        for (const std::string& line : entries.back()) widest = std::max(widest, line.size());
    }
    layout.column_chars = static_cast<int32_t>(widest);
    layout.columns = std::max<int32_t>(1, (characters + column_gap) / (layout.column_chars + column_gap));

    // Whole entries to a column, columns to a page; a table that needs more
    // than one page keeps its last row for the hint to the next one.
    auto place = [&](int32_t rows_per_column) {
        layout.pages.assign(1, {});
        int32_t column = 0, row = 0;
        for (const std::vector<std::string>& lines : entries) {
            const int32_t need = std::min<int32_t>(static_cast<int32_t>(lines.size()), rows_per_column);
            if (row + need > rows_per_column) {
                row = 0;
                if (++column == layout.columns) {
                    column = 0;
                    layout.pages.emplace_back();
                }
            }
            for (int32_t k = 0; k < need; ++k)
                layout.pages.back().push_back({column, row++, lines[static_cast<std::size_t>(k)]});
        }
    };
    place(rows);
    if (layout.pages.size() > 1 && rows > 1) place(rows - 1);
    return layout;
}

void draw_key_help(Bitmap& frame, int page) {
    const KeyHelpLayout layout = layout_key_help(frame.width, frame.height);
    if (layout.pages.empty()) return;
    const std::size_t shown = static_cast<std::size_t>(page) < layout.pages.size() ? static_cast<std::size_t>(page) : 0;
    const std::vector<KeyHelpLine>& lines = layout.pages[shown];
    std::string hint;
    if (layout.pages.size() > 1) {
        hint = "F1: more " + std::to_string(shown + 1) + "/" + std::to_string(layout.pages.size());
        hint.resize(std::min<std::size_t>(hint.size(), static_cast<std::size_t>((frame.width - 2) / cell)));
    }
    // One solid panel behind the text: the rows and columns it takes, with a
    // pixel of margin, in pen 0, so nothing of the picture shows between the
    // lines.
    int32_t used_rows = hint.empty() ? 0 : 1, used_columns = 1;
    for (const KeyHelpLine& line : lines) {
        used_rows = std::max(used_rows, line.row + 1 + (hint.empty() ? 0 : 1));
        used_columns = std::max(used_columns, line.column + 1);
    }
    const int32_t column_width = (layout.column_chars + column_gap) * cell;
    const int32_t panel_width =
        std::max<int32_t>(used_columns * column_width - column_gap * cell, static_cast<int32_t>(hint.size()) * cell) + 2;
    const int32_t panel_height = used_rows * cell + 2;
    for (int32_t y = panel_top - 1; y < panel_top - 1 + panel_height && y < frame.height; ++y) {
        const int32_t right = std::min(panel_width, frame.width);
        std::memset(frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.width, 0, static_cast<std::size_t>(right));
    }
    // A cell's top is 6 rows above its baseline.
    for (const KeyHelpLine& line : lines)
        host::draw_text(frame, 1 + line.column * column_width, panel_top + line.row * cell + 6, line.text.c_str(),
                        static_cast<int32_t>(line.text.size()));
    if (!hint.empty())
        host::draw_text(frame, 1, panel_top + (used_rows - 1) * cell + 6, hint.c_str(),
                        static_cast<int32_t>(hint.size()));
}

int key_help_pages(int32_t width, int32_t height) {
    return std::max<int>(1, static_cast<int>(layout_key_help(width, height).pages.size()));
}
