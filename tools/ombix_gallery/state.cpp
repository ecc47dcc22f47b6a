/*
 * Turns the gallery's state into text and back, and reads the facts about one object. format_state
 * writes a header line, the thumbnail size and one tab-separated line per entry; parse_state takes
 * the same layout apart and returns an empty state as soon as a line does not fit. Escaping
 * happens before fields are joined and is undone only after they are split, so separators inside
 * names cannot be mistaken for real ones. parse_info shares the splitting and number helpers but
 * reads simple lines of a key and a value.
 */
#include "state.h"

#include <cstdlib>

namespace {

// parse_state compares the first line with this text exactly. If fields change order or meaning,
// it must change too, or state files in the old layout would be misread.
constexpr const char* header = "ombix-gallery state 1";

// Fields are separated by tabs, the names of a list by the unit separator; a
// backslash escapes those, line feeds and itself within each.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\x1f': out += "\\u"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses escape in one pass from left to right, so an escaped backslash followed by the letter t
// stays those two characters and does not become a tab.
std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'u': out += '\x1f'; break;
        default: out += text[i];
        }
    }
    return out;
}

// Returns one part more than there are separators, empty ones included. Even empty text gives one
// empty part, so callers may read the first part without a check.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool to_int64(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') return false;
    out = value;
    return true;
}

// The fields after the word entry. format_state fills its array in this order and parse_state
// reads them by position, so the two must change together.
constexpr std::size_t field_count = 13;

}  // namespace

std::string format_state(const GalleryState& state) {
    std::string out = std::string(header) + "\nsize\t" + std::to_string(state.size) + "\n";
    for (const auto& [path, e] : state.entries) {
        std::string surfaces;
        for (std::size_t i = 0; i < e.surfaces.size(); ++i) {
            if (i > 0) surfaces += '\x1f';
            // Each name is escaped before joining, so a bare unit separator in this field can only
            // stand between two names.
            surfaces += escape(e.surfaces[i]);
        }
        const std::string fields[field_count] = {escape(e.path),        escape(e.folder),
                                                 escape(e.name),        std::to_string(e.size),
                                                 std::to_string(e.mtime_ns), e.drawn ? "1" : "0",
                                                 escape(e.thumbnail),   e.spin ? "1" : "0",
                                                 std::to_string(e.points), std::to_string(e.polygons),
                                                 escape(e.format),      surfaces,
                                                 escape(e.reason)};
        out += "entry";
        for (const std::string& field : fields) out += "\t" + field;
        out += "\n";
    }
    return out;
}

GalleryState parse_state(const std::string& text) {
    GalleryState state;
    std::vector<std::string> lines = split(text, '\n');
    if (lines.empty() || lines[0] != header) return GalleryState{};
    for (std::size_t l = 1; l < lines.size(); ++l) {
        // The line feed that ends the last line leaves an empty part behind it.
        if (lines[l].empty()) continue;
        std::vector<std::string> f = split(lines[l], '\t');
        if (f[0] == "size" && f.size() == 2) {
            int64_t size = 0;
            if (!to_int64(f[1], size)) return GalleryState{};
            state.size = static_cast<int32_t>(size);
            continue;
        }
        // One part more than field_count, because the word entry itself is f[0]; the fields are
        // f[1] to f[13].
        if (f[0] != "entry" || f.size() != field_count + 1) return GalleryState{};
        Entry e;
        e.path = unescape(f[1]);
        e.folder = unescape(f[2]);
        e.name = unescape(f[3]);
        e.drawn = f[6] == "1";
        e.thumbnail = unescape(f[7]);
        e.spin = f[8] == "1";
        e.format = unescape(f[11]);
        // Splitting an empty field would give one empty name, so an object without surfaces needs
        // this test to get back an empty list.
        if (!f[12].empty())
            for (const std::string& name : split(f[12], '\x1f')) e.surfaces.push_back(unescape(name));
        e.reason = unescape(f[13]);
        if (!to_int64(f[4], e.size) || !to_int64(f[5], e.mtime_ns) || !to_int64(f[9], e.points) ||
            !to_int64(f[10], e.polygons))
            return GalleryState{};
        // A thumbnail name is one of ours: no folder in it.
        if (e.thumbnail.find('/') != std::string::npos || e.thumbnail == "." || e.thumbnail == "..")
            return GalleryState{};
        // The path is both key and field. If two lines have the same path, the later one replaces
        // the earlier.
        state.entries[e.path] = std::move(e);
    }
    return state;
}

// Each line is a key, one space and a value, which may itself hold spaces. The points and polygons
// lines are required, and an unknown key refuses the text. After a false return the entry may
// already hold some of the values.
bool parse_info(const std::string& text, Entry& entry) {
    bool points = false, polygons = false;
    // Surface names are appended one per line, so names left from an earlier reading would
    // otherwise stay in the list.
    entry.surfaces.clear();
    for (const std::string& line : split(text, '\n')) {
        if (line.empty()) continue;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) return false;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "points") points = to_int64(value, entry.points);
        else if (key == "polygons") polygons = to_int64(value, entry.polygons);
        else if (key == "format") entry.format = value;
        else if (key == "surface") entry.surfaces.push_back(value);
        else return false;
    }
    return points && polygons;
}
