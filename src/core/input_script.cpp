/*
 * Turns a text script into window messages, each tagged with the iteration it belongs to.
 * parse_input_script splits the text into lines and passes those that are neither blank nor
 * comments to parse_line, which returns an empty string on success and otherwise the reason.
 * Messages gather in a local vector and are appended to the caller's only after the last line has
 * parsed.
 */
#include "core/input_script.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace {

// Accepts the whole word or nothing: trailing text, overflow or a value outside low to high fails
// and leaves out untouched. Base 0 picks the base from the prefix, so 0x4C is 76, but 010 is octal
// 8.
bool parse_number(const std::string& word, long long low, long long high, long long& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow and does not clear it on success, so an older error would
    // otherwise look like a bad number.
    errno = 0;
    long long value = std::strtoll(word.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

struct Name {
    std::string_view name;
    uint16_t code;
};

constexpr Name rawkey_names[] = {{"up", os::RAWKEY_CURSOR_UP},
                                 {"down", os::RAWKEY_CURSOR_DOWN},
                                 {"right", os::RAWKEY_CURSOR_RIGHT},
                                 {"left", os::RAWKEY_CURSOR_LEFT}};
constexpr Name button_names[] = {{"selectdown", os::SELECTDOWN}, {"selectup", os::SELECTUP},
                                 {"menudown", os::MENUDOWN},     {"menuup", os::MENUUP},
                                 {"middledown", os::MIDDLEDOWN}, {"middleup", os::MIDDLEUP}};
constexpr Name key_names[] = {{"Esc", 27}, {"Space", ' '}, {"Return", 13}, {"Tab", 9}};

// The table's length is deduced, so entries can be added freely. The match is exact, with case:
// "Esc" is found, "esc" is not.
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

std::string parse_line(const std::string& line, ScriptedMessage& out) {
    std::istringstream words(line);
    std::string iteration_word, kind;
    words >> iteration_word >> kind;
    long long iteration = 0;
    if (!parse_number(iteration_word, 1, UINT32_MAX, iteration))
        return "the iteration must be a number from 1";
    out.iteration = static_cast<uint32_t>(iteration);
    out.message = os::IntuiMessage{};
    std::string a, b, rest;
    // Fields that are missing stay empty, which the checks below rely on; rest catches one field
    // too many for any kind.
    words >> a >> b >> rest;
    if (!rest.empty()) return "too many fields";
    long long number = 0;
    if (kind == "key") {
        if (a.empty() || !b.empty()) return "key needs one character";
        uint16_t code = 0;
        // A single character stands for itself, so "key 5" sends 53, the code of the digit. The
        // unsigned char keeps bytes above 127 from becoming negative and then huge codes.
        if (a.size() == 1) code = static_cast<unsigned char>(a[0]);
        else if (!find_name(key_names, a, code)) return "unknown key '" + a + "'";
        out.message.Class = os::IDCMP_VANILLAKEY;
        out.message.Code = code;
    } else if (kind == "rawkey") {
        if (a.empty() || !b.empty()) return "rawkey needs one code";
        uint16_t code = 0;
        if (!find_name(rawkey_names, a, code)) {
            if (!parse_number(a, 0, 0xFFFF, number)) return "bad raw key code '" + a + "'";
            code = static_cast<uint16_t>(number);
        }
        out.message.Class = os::IDCMP_RAWKEY;
        out.message.Code = code;
    } else if (kind == "button") {
        uint16_t code = 0;
        // A missing name is empty and matches no entry, so it is reported here too.
        if (!b.empty() || !find_name(button_names, a, code)) return "unknown button '" + a + "'";
        out.message.Class = os::IDCMP_MOUSEBUTTONS;
        out.message.Code = code;
    } else if (kind == "move") {
        long long dx = 0, dy = 0;
        if (!parse_number(a, INT16_MIN, INT16_MAX, dx) || !parse_number(b, INT16_MIN, INT16_MAX, dy))
            return "move needs two numbers from -32768 to 32767";
        out.message.Class = os::IDCMP_MOUSEMOVE;
        out.message.MouseX = static_cast<int16_t>(dx);
        out.message.MouseY = static_cast<int16_t>(dy);
    } else {
        return "unknown message kind '" + kind + "' (key, rawkey, button or move)";
    }
    return "";
}

}  // namespace

bool parse_input_script(const std::string& text, std::vector<ScriptedMessage>& out,
                        std::string& error) {
    std::vector<ScriptedMessage> messages;
    std::istringstream lines(text);
    std::string line;
    // The number also counts blank and comment lines, so an error names the line's real position
    // in the text.
    for (int number = 1; std::getline(lines, line); ++number) {
        // With \r in the set, an empty line that ends in CR LF still counts as blank.
        std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        ScriptedMessage message;
        std::string problem = parse_line(line, message);
        if (!problem.empty()) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
        messages.push_back(message);
    }
    out.insert(out.end(), messages.begin(), messages.end());
    return true;
}
