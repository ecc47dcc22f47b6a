// Reading a drawer (a folder) for the file requester, and the name patterns
// that filter its files.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace requester {

struct DrawerEntry {
    std::string name;
    bool folder;
};

// Every entry of a drawer ("" is the current folder), dot entries included,
// sorted as below; nullopt when the drawer cannot be read.
std::optional<std::vector<DrawerEntry>> read_drawer_entries(const std::string& drawer);

// The entries of a drawer ("" is the current folder): folders first, then
// files, each sorted by name without regard to case. Names starting with "."
// are left out unless the pattern itself starts with ".". Files are kept only
// when they match the pattern; folders are always kept. nullopt when the
// drawer cannot be read.
std::optional<std::vector<DrawerEntry>> list_drawer(const std::string& drawer,
                                                    std::string_view pattern);

// The same selection applied to entries already read (sorted as above).
std::vector<DrawerEntry> filter_entries(const std::vector<DrawerEntry>& all,
                                        std::string_view pattern);

// Name patterns, compared without regard to case: "#?" and "*" match any run
// of characters, "?" any one character, "#c" any number of the character c;
// every other character stands for itself. An empty pattern matches all.
bool pattern_matches(std::string_view pattern, std::string_view name);

// The drawer one level up, or nullopt at the root.
std::optional<std::string> parent_drawer(const std::string& drawer);
// The last name of a drawer's full path ("" at the root): the entry to select
// after going up from it.
std::string drawer_leaf(const std::string& drawer);
// The drawer reached by entering the folder `name` of `drawer`.
std::string child_drawer(const std::string& drawer, const std::string& name);

}  // namespace requester
