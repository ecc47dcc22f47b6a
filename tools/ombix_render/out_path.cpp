/*
 * Turns the text of --out into a format and a pattern, then builds file names from it. Parsing
 * walks the path once, collecting text before the conversion in a prefix and text after it in a
 * suffix. The extension is then checked on the name of frame 1, so parsing relies on the same name
 * builder that callers use later.
 */
#include "out_path.h"

#include <cctype>
#include <cstdio>

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The extension of the last path component, without the dot.
std::string extension(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/frame" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(path.substr(dot + 1));
}

}  // namespace

std::string OutPath::file_for(uint32_t frame) const {
    if (!numbered) return prefix;
    // The number is formatted with a conversion built here from the checked
    // flags and width; the user's text never reaches printf as a format.
    char number[96];
    // Left alignment wins when both flags are given. The buffer holds the widest field, 64, as
    // well as the ten digits of the largest frame number.
    if (left_align) std::snprintf(number, sizeof number, "%-*u", width, frame);
    else if (zero_pad) std::snprintf(number, sizeof number, "%0*u", width, frame);
    else std::snprintf(number, sizeof number, "%*u", width, frame);
    return prefix + number + suffix;
}

Status parse_out_path(const std::string& path, OutPath& out) {
    // Built aside and copied out only at the end, so a refused path leaves the caller's value
    // untouched.
    OutPath result;
    std::string* text = &result.prefix;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            text->push_back(path[i]);
            continue;
        }
        if (i + 1 < path.size() && path[i + 1] == '%') {
            text->push_back('%');
            ++i;
            continue;
        }
        if (result.numbered) {
            return Status::failure("--out '" + path + "' has more than one %d (use %% for a percent sign)");
        }
        std::size_t j = i + 1;
        for (; j < path.size() && (path[j] == '0' || path[j] == '-'); ++j) {
            if (path[j] == '0') result.zero_pad = true;
            else result.left_align = true;
        }
        int width = 0;
        for (; j < path.size() && std::isdigit(static_cast<unsigned char>(path[j])); ++j) {
            width = width * 10 + (path[j] - '0');
            // Tested after each digit, so the value never passes 649 and cannot overflow, however
            // many digits follow.
            if (width > 64) {
                return Status::failure("--out '" + path + "': the width of %d is at most 64");
            }
        }
        if (j >= path.size() || (path[j] != 'd' && path[j] != 'i')) {
            return Status::failure("--out '" + path + "': only one integer conversion such as %d or %04d is allowed "
                                   "(use %% for a percent sign)");
        }
        result.width = width;
        result.numbered = true;
        // Later text goes after the number: "f%03d.png" gives prefix "f", width 3 with zeros and
        // suffix ".png", so frame 7 is "f007.png".
        text = &result.suffix;
        // Stops on the "d" or "i"; the loop's own increment steps past it.
        i = j;
    }
    // The extension of the name as written, so "f.png%d" (files f.png1, ...)
    // is no PNG.
    std::string ext = extension(result.file_for(1));
    if (ext == "png") result.format = ImageFormat::png;
    else if (ext == "pgm") result.format = ImageFormat::pgm;
    else if (ext == "gif") result.format = ImageFormat::gif;
    else {
        return Status::failure("--out '" + path + "': unknown image type (the name must end in .png, .pgm or .gif)");
    }
    out = result;
    return Status{};
}
