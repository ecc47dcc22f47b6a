#include "import/declared_counts.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

namespace mesh_import {

namespace {

constexpr uint64_t most = std::numeric_limits<uint64_t>::max();

uint64_t add(uint64_t a, uint64_t b) { return a > most - b ? most : a + b; }
uint64_t mul(uint64_t a, uint64_t b) { return a != 0 && b > most / a ? most : a * b; }

// A count as written: decimal digits only, saturating. false for anything else.
bool parse_count(std::string_view text, uint64_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = add(mul(value, 10), static_cast<uint64_t>(c - '0'));
    }
    return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_space(line[at])) ++at;
        std::size_t start = at;
        while (at < line.size() && !is_space(line[at])) ++at;
        if (at > start) out.push_back(line.substr(start, at - start));
    }
    return out;
}

// One kind of element and the fewest bytes one of them takes in the data.
struct Claim {
    std::string label;  // "vertices", "faces", "'edge' elements"
    std::string count_text;
    uint64_t count = 0;
    uint64_t least_bytes = 0;
};

// The reason when the claims need more than `available` bytes (slack: bytes
// the last element may leave out, such as its final line end).
std::string judge(const std::vector<Claim>& claims, uint64_t available, uint64_t slack, uint64_t file_size) {
    uint64_t needed = 0;
    std::size_t biggest = 0;
    for (std::size_t i = 0; i < claims.size(); ++i) {
        needed = add(needed, mul(claims[i].count, claims[i].least_bytes));
        if (mul(claims[i].count, claims[i].least_bytes) > mul(claims[biggest].count, claims[biggest].least_bytes))
            biggest = i;
    }
    if (claims.empty() || needed <= add(available, slack)) return "";
    // What is left for the largest claim once the others have their least.
    uint64_t others = 0;
    for (std::size_t i = 0; i < claims.size(); ++i)
        if (i != biggest) others = add(others, mul(claims[i].count, claims[i].least_bytes));
    uint64_t room = add(available, slack);
    room = room > others ? room - others : 0;
    const Claim& c = claims[biggest];
    uint64_t at_most = room / c.least_bytes;
    return "the header declares " + c.count_text + " " + c.label + ", but the file of " + std::to_string(file_size) +
           " bytes can hold at most " + std::to_string(at_most);
}

std::string plural(uint64_t count, const std::string& one, const std::string& many) {
    return count == 1 ? one : many;
}

// Bytes of one value of a PLY scalar type in binary data; 0 when unknown.
uint64_t ply_type_size(std::string_view type) {
    if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") return 1;
    if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") return 2;
    if (type == "int" || type == "uint" || type == "int32" || type == "uint32" || type == "float" || type == "float32")
        return 4;
    if (type == "double" || type == "float64" || type == "double64") return 8;
    return 0;
}

// PLY: "ply", "format ascii|binary_little_endian|binary_big_endian 1.0", then
// "element NAME COUNT" lines each followed by its "property TYPE NAME" or
// "property list COUNT_TYPE TYPE NAME" lines, up to "end_header". In binary
// data a value takes its type's size and a list at least its count; in ascii
// every value is at least one character and a separator, and an element
// without properties still takes its line end. A property of a type the
// importer does not know ends its element's property list there, as the
// importer has it.
std::string check_ply(const std::string& head, uint64_t file_size) {
    std::vector<Claim> claims;
    bool ascii = false, format_known = false, element_open = false, properties_end = false;
    std::vector<uint64_t> property_bytes;  // per property of the open element, in its data's form
    std::size_t at = 0;
    auto close_element = [&] {
        if (!element_open) return;
        uint64_t least = 0;
        for (uint64_t b : property_bytes) least = add(least, b);
        if (ascii && least == 0) least = 1;
        claims.back().least_bytes = least;
        element_open = false;
    };
    while (at < head.size()) {
        std::size_t end = head.find('\n', at);
        if (end == std::string::npos) {
            if (head.size() < file_size) return "";  // the header goes on past what was read
            end = head.size();
        }
        std::vector<std::string_view> w = words(std::string_view(head).substr(at, end - at));
        at = std::min(end + 1, head.size());
        if (w.empty()) continue;
        if (w[0] == "format" && w.size() >= 2) {
            if (w[1] == "ascii") ascii = true;
            else if (w[1] != "binary_little_endian" && w[1] != "binary_big_endian") return "";
            format_known = true;
        } else if (w[0] == "element" && w.size() >= 3) {
            close_element();
            Claim c;
            c.count_text = std::string(w[2]);
            if (!parse_count(w[2], c.count)) return "";
            if (w[1] == "vertex") {
                c.label = plural(c.count, "vertex", "vertices");
            } else if (w[1] == "face") {
                c.label = plural(c.count, "face", "faces");
            } else {
                c.label.append("'").append(w[1]).append("' ").append(plural(c.count, "element", "elements"));
            }
            claims.push_back(c);
            property_bytes.clear();
            element_open = true;
            properties_end = false;
        } else if (w[0] == "property" && element_open && !properties_end) {
            bool list = w.size() >= 2 && w[1] == "list";
            uint64_t size = ply_type_size(w.size() >= 2 ? w[list ? 2 : 1] : "");
            if (list && (w.size() < 4 || ply_type_size(w[3]) == 0)) size = 0;
            if (size == 0) {
                properties_end = true;
                continue;
            }
            property_bytes.push_back(ascii ? 2 : size);
        } else if (w[0] == "end_header") {
            close_element();
            if (!format_known) return "";
            uint64_t available = file_size > at ? file_size - at : 0;
            return judge(claims, available, ascii ? 1 : 0, file_size);
        }
    }
    return "";
}

// OFF: an optional keyword [ST][C][N][4][n]OFF (texture coordinates, colour,
// normal, homogeneous coordinate, dimension), the dimension when n is set,
// then the vertex, face and edge counts; '#' starts a comment line. Each
// vertex and each face is a line of its own: a vertex holds its coordinates
// and the extras the keyword names, each at least a character and a
// separator; a face holds at least its corner count.
std::string check_off(const std::string& head, uint64_t file_size, const std::string& extension) {
    std::size_t at = 0;
    auto next_word = [&]() -> std::string_view {
        for (;;) {
            while (at < head.size() && is_space(head[at])) ++at;
            if (at < head.size() && head[at] == '#') {
                while (at < head.size() && head[at] != '\n') ++at;
                continue;
            }
            break;
        }
        std::size_t start = at;
        while (at < head.size() && !is_space(head[at])) ++at;
        return std::string_view(head).substr(start, at - start);
    };
    std::size_t start = at;
    std::string_view word = next_word();
    uint64_t values = 3;
    std::string_view flags = word;
    bool keyword = flags.size() >= 3 && flags.substr(flags.size() - 3) == "OFF";
    if (keyword) {
        flags.remove_suffix(3);
        bool dimension = false;
        auto take = [&](std::string_view flag) {
            if (flags.substr(0, flag.size()) != flag) return false;
            flags.remove_prefix(flag.size());
            return true;
        };
        uint64_t extra = 0;
        if (take("ST")) extra += 2;
        if (take("C")) extra += 1;
        if (take("N")) extra += 3;
        if (take("4")) extra += 1;
        if (take("n")) dimension = true;
        if (!flags.empty()) return "";
        uint64_t dims = 3;
        if (dimension && !parse_count(next_word(), dims)) return "";
        values = add(dims, extra);
    } else if (extension == "off") {
        at = start;  // the counts come first
    } else {
        return "";
    }
    Claim vertices, faces;
    vertices.count_text = std::string(next_word());
    faces.count_text = std::string(next_word());
    if (!parse_count(vertices.count_text, vertices.count) || !parse_count(faces.count_text, faces.count)) return "";
    if (at >= head.size() && head.size() < file_size) return "";  // the counts run past what was read
    vertices.label = plural(vertices.count, "vertex", "vertices");
    faces.label = plural(faces.count, "face", "faces");
    vertices.least_bytes = values == 0 ? 1 : mul(values, 2);
    faces.least_bytes = 2;
    uint64_t available = file_size > at ? file_size - at : 0;
    return judge({vertices, faces}, available, 1, file_size);
}

}  // namespace

std::string check_declared_counts(const std::string& head, uint64_t file_size, const std::string& extension) {
    if (head.rfind("ply\n", 0) == 0 || head.rfind("ply\r\n", 0) == 0) return check_ply(head, file_size);
    return check_off(head, file_size, extension);
}

}  // namespace mesh_import
