/*
 * Reads a text script of input events, one per line: an iteration number, a kind and that kind's
 * fields. read_input_script loads the file and passes its text to parse_input_script, which skips
 * blank and # lines and gives the others to parse_line. A problem travels back up as text, gaining
 * the line number and then the path on the way. Events reach the caller's list only when the whole
 * script parses, and no order among the iterations is checked.
 */
#include "host/headless/input_script.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "base/read_file.h"

namespace host {

namespace {

// Base 0 lets strtoll pick the base from the prefix: 0x4C gives 76, but 010 is octal and gives 8.
// out is written only on success.
bool parse_number(const std::string& word, long long low, long long high, long long& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an earlier error would make a good
    // number fail.
    errno = 0;
    long long value = std::strtoll(word.c_str(), &end, 0);
    // The number must reach the end of the word, so 12a is refused instead of read as 12.
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

struct Name {
    std::string_view name;
    uint16_t code;
};

constexpr Name rawkey_names[] = {{"up", raw_cursor_up},
                                 {"down", raw_cursor_down},
                                 {"right", raw_cursor_right},
                                 {"left", raw_cursor_left},
                                 {"f1", raw_f1},
                                 {"help", raw_help},
                                 {"print", raw_print},
                                 {"pageup", raw_page_up},
                                 {"pagedown", raw_page_down},
                                 {"home", raw_home},
                                 {"end", raw_end}};

struct ButtonName {
    std::string_view name;
    MouseButton button;
    bool pressed;
};
// The left button is "select", the right one "menu".
constexpr ButtonName button_names[] = {
    {"selectdown", MouseButton::left, true},    {"selectup", MouseButton::left, false},
    {"menudown", MouseButton::right, true},     {"menuup", MouseButton::right, false},
    {"middledown", MouseButton::middle, true},  {"middleup", MouseButton::middle, false}};
constexpr Name key_names[] = {{"Esc", 27}, {"Space", ' '}, {"Return", 13}, {"Tab", 9}};

// Compares exactly, case included, and leaves code alone when nothing matches.
template <std::size_t N>
bool find_name(const Name (&names)[N], const std::string& word, uint16_t& code) {
    for (const Name& entry : names) {
        if (entry.name == word) {
            code = entry.code;
            return true;
        }
    }
    return false;
}

// Returns an empty string for success, else the problem in words. On failure out may be half
// filled, so the caller must drop it.
std::string parse_line(const std::string& line, ScriptedEvent& out) {
    std::istringstream words(line);
    std::string iteration_word, kind;
    words >> iteration_word >> kind;
    long long iteration = 0;
    if (!parse_number(iteration_word, 1, UINT32_MAX, iteration))
        return "the iteration must be a number from 1";
    out.iteration = static_cast<uint32_t>(iteration);
    out.event = InputEvent{};
    if (kind == "drop") {
        // The rest of the line is the file's name, blanks and all.
        std::string name;
        // Continues right after the kind, so the blank between them is part of name until trimmed;
        // the carriage return of a CRLF line goes as well, while blanks inside the name stay.
        std::getline(words, name);
        std::size_t first = name.find_first_not_of(" \t");
        std::size_t last = name.find_last_not_of(" \t\r");
        if (first == std::string::npos) return "drop needs a file name";
        out.event.kind = InputKind::file_drop;
        out.event.path = name.substr(first, last - first + 1);
        return "";
    }
    std::string a, b, rest;
    // Fields that are absent stay empty, which the checks below rely on; rest is there only to
    // catch a third one.
    words >> a >> b >> rest;
    if (!rest.empty()) return "too many fields";
    long long number = 0;
    if (kind == "key") {
        if (a.empty() || !b.empty()) return "key needs one character";
        uint16_t code = 0;
        // One character stands for itself, so key 5 gives code 53. The cast keeps a byte above 127
        // from turning negative and widening to a code such as 0xFFE9.
        if (a.size() == 1) code = static_cast<unsigned char>(a[0]);
        else if (!find_name(key_names, a, code)) return "unknown key '" + a + "'";
        out.event.kind = InputKind::character;
        out.event.code = code;
    } else if (kind == "rawkey") {
        if (a.empty() || !b.empty()) return "rawkey needs one code";
        uint16_t code = 0;
        // Names are tried before numbers; the range check on a number makes the cast to 16 bits
        // lossless.
        if (!find_name(rawkey_names, a, code)) {
            if (!parse_number(a, 0, 0xFFFF, number)) return "bad raw key code '" + a + "'";
            code = static_cast<uint16_t>(number);
        }
        out.event.kind = InputKind::raw_key;
        out.event.code = code;
    } else if (kind == "button") {
        const ButtonName* found = nullptr;
        for (const ButtonName& entry : button_names)
            if (entry.name == a) found = &entry;
        if (!b.empty() || !found) return "unknown button '" + a + "'";
        out.event.kind = InputKind::mouse_button;
        out.event.button = found->button;
        out.event.pressed = found->pressed;
    } else if (kind == "quit") {
        if (!a.empty()) return "quit takes nothing more";
        out.event.kind = InputKind::quit;
    } else if (kind == "move") {
        long long dx = 0, dy = 0;
        if (!parse_number(a, INT16_MIN, INT16_MAX, dx) || !parse_number(b, INT16_MIN, INT16_MAX, dy))
            return "move needs two numbers from -32768 to 32767";
        out.event.kind = InputKind::mouse_move;
        out.event.dx = static_cast<int32_t>(dx);
        out.event.dy = static_cast<int32_t>(dy);
    } else {
        return "unknown event kind '" + kind + "' (key, rawkey, button, move, quit or drop)";
    }
    return "";
}

}  // namespace

Status parse_input_script(const std::string& text, std::vector<ScriptedEvent>& out) {
    // Collected apart, so that a bad line leaves out as it was.
    std::vector<ScriptedEvent> messages;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::size_t first = line.find_first_not_of(" \t\r");
        // Skipped lines still count, so the number reported matches the line in the file.
        if (first == std::string::npos || line[first] == '#') continue;
        ScriptedEvent message;
        std::string problem = parse_line(line, message);
        if (!problem.empty()) return Status::failure("line " + std::to_string(number) + ": " + problem);
        messages.push_back(message);
    }
    // Appended, so events already in out stay in front.
    out.insert(out.end(), messages.begin(), messages.end());
    return Status{};
}

Status read_input_script(const std::string& path, std::vector<ScriptedEvent>& out) {
    OpenFile file;
    Status opened = open_for_reading(path, file);
    if (opened.failed()) return Status::failure("cannot read input script " + path + ": " + opened.message());
    std::string text;
    ReadResult read = read_rest(file.get(), max_input_script_bytes, text);
    file.reset();
    if (read == ReadResult::too_large) return Status::failure("input script " + path + " is larger than 16 MiB");
    if (read == ReadResult::failed) return Status::failure("cannot read input script " + path);
    Status parsed = parse_input_script(text, out);
    if (parsed.failed()) return Status::failure(path + ": " + parsed.message());
    return Status{};
}

}  // namespace host
