/*
 * Exercises the folder-listing, pattern and path functions of the file requester. Pattern matching
 * and path arithmetic are checked as plain strings, while listings run against a real temporary
 * folder that is built afresh before each listing test. The entries of a listing are flattened
 * into tagged strings, so one comparison covers kind, name and order together.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/requester/drawer.h"
#include "support/test_support.h"

namespace {

using requester::DrawerEntry;

struct PatternCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class Pattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Pattern, Matches) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(requester::pattern_matches(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
}

// Here "#" repeats the item after it zero or more times, "?" is exactly one character and "*"
// equals "#?". So "a#bc" takes "ac" with no b and "abbbc" with three, but stops at the x of
// "abxc". The whole name has to be used up, which is why "plain" does not match "plainer". An
// empty pattern lets everything through.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern,
    ::testing::Values(PatternCase{"#?", "anything.at_all", true},
                      PatternCase{"#?", "", true},
                      PatternCase{"*", "x", true},
                      PatternCase{"", "x", true},
                      PatternCase{"#?.chunky", "Ombix_envmap.chunky", true},
                      PatternCase{"*.chunky", "sky.CHUNKY", true},  // case does not count
                      PatternCase{"#?.chunky", "sky.chunky.bak", false},
                      PatternCase{"*.chunky", "chunky", false},
                      PatternCase{"*.lwo", ".lwo", true},
                      PatternCase{"sky?", "sky1", true},
                      PatternCase{"sky?", "sky", false},
                      PatternCase{"sky?", "sky12", false},
                      PatternCase{"a#bc", "ac", true},
                      PatternCase{"a#bc", "abbbc", true},
                      PatternCase{"a#bc", "abxc", false},
                      PatternCase{"*a*b*", "xxaxxbxx", true},
                      PatternCase{"*a*b*", "xxbxxaxx", false},
                      PatternCase{"plain", "plain", true},
                      PatternCase{"plain", "plainer", false},
                      PatternCase{"#", "#", true}),  // a lone # stands for itself
    // Names that stay the same from build to build: the case's number and outcome.
    [](const ::testing::TestParamInfo<PatternCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a test name, so the pattern
        // itself cannot go in. The first case becomes "Case0Matches"; inserting a row renumbers
        // those after it.
        return "Case" + std::to_string(info.index) + (info.param.matches ? "Matches" : "DoesNotMatch");
    });

// The prefix keeps a folder from passing as a file of the same name.
std::vector<std::string> names(const std::vector<DrawerEntry>& entries) {
    std::vector<std::string> out;
    for (const DrawerEntry& e : entries) out.push_back((e.folder ? "D:" : "F:") + e.name);
    return out;
}

class DrawerListing : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directory(dir.file("zeta"));
        fs::create_directory(dir.file("Alpha"));
        fs::create_directory(dir.file(".hidden_dir"));
        for (const char* f : {"b.chunky", "A.lwo", "c.chunky", ".hidden.chunky", "readme"}) {
            test::write_file(dir.file(f), "x");
        }
        // A link to a folder is expected among the folders, whereas a link whose target does not
        // exist is expected among the files.
        fs::create_directory_symlink(dir.file("zeta"), dir.file("link_to_zeta"));
        fs::create_symlink(dir.file("missing"), dir.file("dangling"));
    }
    test::TempDir dir;
};

TEST_F(DrawerListing, FoldersFirstThenFilesEachByNameWithoutCase) {
    auto listed = requester::list_drawer(dir.path(), "#?");
    ASSERT_TRUE(listed);
    EXPECT_EQ(names(*listed),
              (std::vector<std::string>{"D:Alpha", "D:link_to_zeta", "D:zeta", "F:A.lwo",
                                        "F:b.chunky", "F:c.chunky", "F:dangling", "F:readme"}));
}

// The dangling link counts as a file, so the pattern drops it along with "A.lwo" and "readme".
TEST_F(DrawerListing, PatternFiltersFilesButNeverFolders) {
    auto listed = requester::list_drawer(dir.path(), "*.chunky");
    ASSERT_TRUE(listed);
    EXPECT_EQ(names(*listed), (std::vector<std::string>{"D:Alpha", "D:link_to_zeta", "D:zeta",
                                                        "F:b.chunky", "F:c.chunky"}));
}

// The leading dot of the pattern reveals hidden folders too, although folders are otherwise not
// matched against it: "Alpha" stays in the list without a dot.
TEST_F(DrawerListing, DotEntriesShowOnlyForADotPattern) {
    auto listed = requester::list_drawer(dir.path(), ".#?");
    ASSERT_TRUE(listed);
    EXPECT_EQ(names(*listed),
              (std::vector<std::string>{"D:.hidden_dir", "D:Alpha", "D:link_to_zeta", "D:zeta",
                                        "F:.hidden.chunky"}));
}

TEST_F(DrawerListing, UnreadableDrawerGivesNothing) {
    // Failure is a false result, distinct from a successful listing that holds no entries.
    EXPECT_FALSE(requester::list_drawer(dir.file("no_such_folder"), "#?"));
    EXPECT_FALSE(requester::list_drawer(dir.file("readme"), "#?"));  // a file, not a drawer
    if (geteuid() != 0) {  // root reads every folder
        std::string locked = dir.file("locked");
        ASSERT_EQ(mkdir(locked.c_str(), 0), 0);
        EXPECT_FALSE(requester::list_drawer(locked, "#?"));
        // Gives the owner access again before the fixture goes away, as a recursive delete has to
        // open the folder.
        chmod(locked.c_str(), 0700);
    }
}

TEST(DrawerPaths, ParentAndChild) {
    EXPECT_EQ(requester::parent_drawer("/usr/share"), "/usr");
    EXPECT_EQ(requester::parent_drawer("/usr/share/"), "/usr");
    EXPECT_EQ(requester::parent_drawer("/usr"), "/");
    EXPECT_FALSE(requester::parent_drawer("/"));
    // The ".." is resolved first, giving "/a/c", and only then is the last part removed.
    EXPECT_EQ(requester::parent_drawer("/a/b/../c"), "/a");
    EXPECT_EQ(requester::child_drawer("/usr", "share"), "/usr/share");
    EXPECT_EQ(requester::child_drawer("/", "usr"), "/usr");
    // An empty drawer means the current folder, so no slash is put in front; "/data" would be a
    // different place.
    EXPECT_EQ(requester::child_drawer("", "data"), "data");
    EXPECT_EQ(requester::drawer_leaf("/usr/share/"), "share");
    EXPECT_EQ(requester::drawer_leaf("/"), "");
    // A relative drawer goes up through the current folder's full path.
    std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(requester::parent_drawer("sub"), here);
    EXPECT_EQ(requester::parent_drawer(""), requester::parent_drawer(here));
}

}  // namespace
