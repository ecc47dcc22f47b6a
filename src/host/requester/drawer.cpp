/*
 * Lists folders for the file requester and works out the paths for moving between them. Reading
 * yields a sorted list of all entries, and filtering is a separate pass over that list, so a new
 * pattern needs no second read of the disk. Patterns are compiled to a list of items and matched
 * without regard to case. Paths go through tidy, which makes "" stand for the current folder; the
 * functions that open or resolve a drawer turn "" back into ".".
 */
#include "host/requester/drawer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace requester {

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which bytes above 127 would give where char is signed.
char fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Folders come first, then names without regard to case, a shorter name before a longer one it
// begins. The last comparison separates names differing only in case, "README" before "Readme", so
// that the order doesn't depend on how the folder was read.
bool name_before(const DrawerEntry& a, const DrawerEntry& b) {
    if (a.folder != b.folder) return a.folder;
    std::size_t n = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < n; ++i) {
        char ca = fold(a.name[i]);
        char cb = fold(b.name[i]);
        if (ca != cb) return ca < cb;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;  // same letters: a fixed order all the same
}

// Names starting with a dot appear only when the pattern starts with one too. Folders skip the
// pattern itself, so that "*.txt" still leaves them there to enter.
bool shown(const DrawerEntry& entry, std::string_view pattern) {
    if (!entry.name.empty() && entry.name[0] == '.' && (pattern.empty() || pattern[0] != '.')) {
        return false;
    }
    return entry.folder || pattern_matches(pattern, entry.name);
}

// A drawer as a path: "" is the current folder; no trailing separator except
// for the root.
std::string tidy(const fs::path& path) {
    // Works on the text alone, without touching the disk: "a/./b/" becomes "a/b", and "a/.."
    // becomes "." and then "". A link before ".." is not resolved.
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text == ".") text.clear();
    return text;
}

enum class Token : char { literal, any_one, any_run, repeat };
struct PatternItem {
    Token kind;
    char c;
};

// Translates "*" and "#?" to any run, "?" to one character, and "#x" to zero or more x. A "#" at
// the very end has nothing to repeat and stands for itself. Letters are folded here, so the name
// must be folded too when compared.
std::vector<PatternItem> compile(std::string_view pattern) {
    std::vector<PatternItem> items;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '*') {
            items.push_back({Token::any_run, 0});
        } else if (c == '?') {
            items.push_back({Token::any_one, 0});
        } else if (c == '#' && i + 1 < pattern.size()) {
            char next = pattern[++i];
            if (next == '?') {
                items.push_back({Token::any_run, 0});
            } else {
                items.push_back({Token::repeat, fold(next)});
            }
        } else {
            items.push_back({Token::literal, fold(c)});
        }
    }
    return items;
}

}  // namespace

// Tracks every position in the pattern that the name read so far can have reached, so there is no
// backtracking and the work is bounded by name length times item count. For "a#b" and "abb", the
// "a" reaches position 1 and, as "#b" may be empty, also 2; each "b" keeps both. Position 2 is the
// end, so the name matches.
bool pattern_matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return true;
    std::vector<PatternItem> items = compile(pattern);
    const std::size_t m = items.size();
    auto nullable = [&](std::size_t j) {
        return items[j].kind == Token::any_run || items[j].kind == Token::repeat;
    };
    // at[j]: the part of the name read so far can end just before item j.
    // Items that may match nothing let a position pass straight on.
    std::vector<char> at(m + 1, 0);
    auto close_over_empty = [&](std::vector<char>& state) {
        // Going left to right lets one pass carry a position across several such items in a row.
        for (std::size_t j = 0; j < m; ++j) {
            if (state[j] && nullable(j)) state[j + 1] = 1;
        }
    };
    at[0] = 1;
    close_over_empty(at);
    std::vector<char> next(m + 1, 0);
    for (char raw : name) {
        char c = fold(raw);
        std::fill(next.begin(), next.end(), 0);
        // Stops before m: a match already at the end has no item to take another character, so it
        // is dropped unless an earlier position reaches the end again.
        for (std::size_t j = 0; j < m; ++j) {
            if (!at[j]) continue;
            const PatternItem& item = items[j];
            switch (item.kind) {
                case Token::literal:
                    if (item.c == c) next[j + 1] = 1;
                    break;
                case Token::any_one:
                    next[j + 1] = 1;
                    break;
                case Token::any_run:
                    next[j] = 1;  // takes the character and may take more
                    break;
                case Token::repeat:
                    if (item.c == c) next[j] = 1;
                    break;
            }
        }
        close_over_empty(next);
        at.swap(next);
    }
    // The whole name must be used up exactly at the pattern's end; a match of only its beginning
    // doesn't count.
    return at[m] != 0;
}

// Keeps the order of all, so a sorted list stays sorted.
std::vector<DrawerEntry> filter_entries(const std::vector<DrawerEntry>& all,
                                        std::string_view pattern) {
    std::vector<DrawerEntry> kept;
    for (const DrawerEntry& entry : all) {
        if (shown(entry, pattern)) kept.push_back(entry);
    }
    return kept;
}

// No value means the folder could not be opened, while an empty list means it has no entries. An
// error later in the reading ends the list but keeps what was found.
std::optional<std::vector<DrawerEntry>> read_drawer_entries(const std::string& drawer) {
    std::error_code error;
    fs::directory_iterator it(drawer.empty() ? fs::path(".") : fs::path(drawer), error);
    if (error) return std::nullopt;
    std::vector<DrawerEntry> all;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        std::error_code kind_error;
        // A link to a folder is entered like a folder; an entry whose kind
        // cannot be found out (a dangling link) is listed as a file.
        bool folder = it->is_directory(kind_error);
        all.push_back({it->path().filename().string(), folder && !kind_error});
    }
    std::sort(all.begin(), all.end(), name_before);
    return all;
}

std::optional<std::vector<DrawerEntry>> list_drawer(const std::string& drawer,
                                                    std::string_view pattern) {
    std::optional<std::vector<DrawerEntry>> all = read_drawer_entries(drawer);
    if (!all) return std::nullopt;
    return filter_entries(*all, pattern);
}

// The drawer is made absolute first, so that even "" has a parent: with /work/data as the current
// folder the result is "/work". No value comes back at the root or when the path cannot be made
// absolute.
std::optional<std::string> parent_drawer(const std::string& drawer) {
    std::error_code error;
    fs::path path = drawer.empty() ? fs::path(".") : fs::path(drawer);
    fs::path absolute = fs::absolute(path, error);
    if (error) return std::nullopt;
    // Tidied before parent_path, which for "/a/b/" would only drop the separator and give "/a/b".
    fs::path normal(tidy(absolute));
    if (!normal.has_relative_path()) return std::nullopt;  // the root
    return tidy(normal.parent_path());
}

// The folder's own name, also for "", which is resolved to the current folder first. Empty for the
// root, which has none, and on failure.
std::string drawer_leaf(const std::string& drawer) {
    std::error_code error;
    fs::path absolute = fs::absolute(drawer.empty() ? fs::path(".") : fs::path(drawer), error);
    if (error) return {};
    std::string full = tidy(absolute);
    return fs::path(full).filename().string();
}

// Joining to "." and tidying keeps paths relative: "" with "src" gives "src". A name of ".." goes
// up in the text, "a/b" to "a", and an absolute name replaces the drawer altogether.
std::string child_drawer(const std::string& drawer, const std::string& name) {
    fs::path base = drawer.empty() ? fs::path(".") : fs::path(drawer);
    return tidy(base / name);
}

}  // namespace requester
