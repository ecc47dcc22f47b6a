// ombix-gallery end to end: a folder of a thousand generated objects with
// hostile and other files among them, then changed, removed and added files;
// and a renderer that hangs, crashes or runs out of memory on some files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string gallery() { return test::build_dir() + "/ombix-gallery"; }

// The sanitizers' runtime reserves far more address space than any limit a
// real run would set: under it the renderer runs without one, and the test
// renderer that runs out of memory sets its own.
#if defined(__SANITIZE_ADDRESS__)
const std::vector<std::string> memory_limit = {"--memory", "0"};
// Spliced in front of the memory-eating command in the test renderer's script. The value counts
// KiB, so the shell and its children get about 200 MB of address space, and the trailing "; " lets
// the next command follow directly.
const std::string hog_limit = "ulimit -v 200000; ";
#else
// Empty adds no option to the command line. Whether it is empty also tells the out-of-memory test
// below which of the two limits is in force.
const std::vector<std::string> memory_limit = {};
const std::string hog_limit = "";
#endif

// The shared options go in before the caller's, so the source and output folders stay the last
// arguments. An empty list still gives a valid call, which the bad command line test uses.
test::ChildResult run_gallery(std::vector<std::string> args) {
    std::vector<std::string> argv = {gallery()};
    argv.insert(argv.end(), memory_limit.begin(), memory_limit.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_child(argv, {}, "", 600);
}

// An n-sided prism of height h with its own surface name.
std::string prism(int sides, float height, const std::string& surface) {
    std::vector<float> xyz;
    // Two rings of points: indices 0 to sides-1 lie at y = 0, and sides to 2*sides-1 at y =
    // height. A point and the one above it therefore differ by exactly sides, which the faces
    // below rely on.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * M_PI * i / sides;
            xyz.insert(xyz.end(), {static_cast<float>(std::cos(a)), k ? height : 0.0f, static_cast<float>(std::sin(a))});
        }
    std::vector<std::vector<uint16_t>> faces;
    std::vector<uint16_t> bottom, top;
    for (int i = 0; i < sides; ++i) {
        // Wraps the last side back to the first point: with 4 sides and i = 3, j is 0 and the quad
        // is 3, 0, 4, 7.
        const uint16_t j = static_cast<uint16_t>((i + 1) % sides);
        const uint16_t s = static_cast<uint16_t>(sides);
        faces.push_back({static_cast<uint16_t>(i), j, static_cast<uint16_t>(j + s), static_cast<uint16_t>(i + s)});
        // The bottom runs backwards (3, 2, 1, 0 for 4 sides) and the top forwards (4, 5, 6, 7). A
        // side walks its lower edge from i to j and the bottom cap walks it from j to i, so the
        // faces all turn the same way around a closed body.
        bottom.push_back(static_cast<uint16_t>(sides - 1 - i));
        top.push_back(static_cast<uint16_t>(i + sides));
    }
    // With both caps a prism of n sides has 2n points and n + 2 polygons: 6 sides give 12 points
    // and 8 polygons.
    faces.push_back(bottom);
    faces.push_back(top);
    // The format wants names ended by a NUL and padded to an even length: "good1" becomes 6 bytes
    // with the NUL alone, "hang" needs a second one to get from 5 to 6.
    std::string name = surface + std::string(1, '\0');
    if (name.size() % 2) name += '\0';
    return test::lwob(test::chunk("SRFS", name) + test::pnts(xyz) + test::pols(faces));
}

// Steps on by one character after a hit, so overlapping matches would count too. An empty text to
// look for would match at each position.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Looks at the folder itself, not below it. The extension includes the dot, and a missing folder
// throws, which fails the test.
std::size_t files_in(const std::string& folder, const std::string& extension) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) n += entry.path().extension() == extension;
    return n;
}

// From "ombix-gallery: 1000 objects, 3 failures (1003 drawn now, 0 changed,
// 0 removed) in 2.1 s: ...", the part before the time.
std::string summary(const test::ChildResult& r) {
    // The prefix is 15 characters long and " removed)" is 9, so the result starts at the number of
    // objects and ends with the bracket. Without a summary the whole output is returned instead,
    // and the failed comparison then prints it.
    const std::size_t start = r.out.find("ombix-gallery: "), end = r.out.find(" removed)");
    if (start == std::string::npos || end == std::string::npos || end < start) return "no summary in: " + r.out;
    return r.out.substr(start + 15, end + 9 - start - 15);
}

// The row of the page's list of failures that names the file.
std::string failure_row(const std::string& page, const std::string& name) {
    // The slash and the closing tag pin the whole file name, so a longer name with the same ending
    // does not match. The row returned starts at that slash and stops before the end of the row.
    const std::size_t at = page.find("/" + name + "</td>");
    if (at == std::string::npos) return "no row for " + name;
    return page.substr(at, page.find("</tr>", at) - at);
}

TEST(Gallery, AThousandObjectsAmongHostileFilesThenChangedRemovedAndNew) {
    test::TempDir dir;
    const std::string src = dir.file("archive"), out = dir.file("sheet");
    for (int f = 0; f < 10; ++f) fs::create_directories(src + "/set" + std::to_string(f) + "/deeper");
    // The last digit picks the set, and multiples of 3 go one folder deeper. Object 17 is
    // set7/object17.model, while objects 1 and 2 lie directly in their sets, where the third run
    // changes and removes them. Each object has its own surface name, so the page can be searched
    // for a single one.
    for (int i = 0; i < 1000; ++i) {
        // Every tenth has a name that says nothing: it is found by its content.
        const std::string folder = src + "/set" + std::to_string(i % 10) + (i % 3 ? "" : "/deeper");
        const std::string name = "object" + std::to_string(i) + (i % 10 == 7 ? ".model" : ".lwo");
        test::write_file(folder + "/" + name, prism(3 + i % 10, 0.5f + (i % 7) * 0.5f, "Surface_" + std::to_string(i)));
    }
    // Hostile files and files that are no objects.
    test::write_file(src + "/broken.lwo", "not an object\n");
    // The 10 points alone need 120 bytes, so 40 bytes end before the data does.
    test::write_file(src + "/cut.lwo", prism(5, 1, "x").substr(0, 40));
    // The length is given because the literal holds NULs, at which the string would otherwise end.
    test::write_file(src + "/new.lwo", std::string("FORM\0\0\0\4LWO2", 12));
    std::string huge = "FORM";
    test::put_be32(huge, 0xFFFFFFF0u);
    huge += "LWOB";
    huge += test::chunk("PNTS", "");
    // An empty chunk ends with its four length bytes. They are overwritten with 0x7FFFFFF0, so a
    // file of 20 bytes claims almost 2 GB of points.
    huge.replace(huge.size() - 4, 4, std::string("\x7F\xFF\xFF\xF0", 4));
    test::write_file(src + "/claims_2GB.lwo", huge);
    // A name with a line feed, a tab and markup in it.
    test::write_file(src + "/set4/odd\nname\t<b>.lwo", prism(4, 2, "Odd_surface"));
    test::write_file(src + "/notes.txt", "a text\n");
    test::write_file(src + "/picture.iff", std::string("FORM\0\0\0\4ILBM", 12));
    // Opening a pipe for reading blocks until someone writes to it, so a scan that went by the
    // extension alone would hang here.
    ASSERT_EQ(::mkfifo((src + "/fifo.lwo").c_str(), 0600), 0);
    // The target is relative to the link's own folder, so it leads back to the top of the archive.
    // Following it would meet the same files over and over.
    fs::create_directory_symlink("..", src + "/set0/loop");

    test::ChildResult first = run_gallery({"--size", "32", src, out});
    ASSERT_EQ(first.exit_code, 0) << first.err << first.out;
    // The thousand plus the oddly named one make 1001 objects. Failures count as drawn, because
    // the renderer was tried on them: 1001 + 4 = 1005.
    EXPECT_EQ(summary(first), "1001 objects, 4 failures (1005 drawn now, 0 changed, 0 removed)");
    std::string page = test::read_file(out + "/index.html");
    EXPECT_EQ(count(page, "<figure "), 1001u);
    EXPECT_EQ(files_in(out + "/thumbs", ".png"), 1001u);
    // The line feed and the tab each become U+FFFD, and the angle brackets are escaped, so a file
    // name cannot add markup to the page.
    EXPECT_NE(page.find("odd\xEF\xBF\xBDname\xEF\xBF\xBD&lt;b&gt;.lwo"), std::string::npos);
    EXPECT_NE(page.find("object17.model"), std::string::npos);
    EXPECT_NE(page.find("1 surface: Surface_999"), std::string::npos);
    EXPECT_NE(page.find("12 points, 8 polygons"), std::string::npos);  // a 4-sided prism
    for (const char* failed : {"broken.lwo", "cut.lwo", "new.lwo", "claims_2GB.lwo"})
        EXPECT_NE(page.find("/archive/" + std::string(failed) + "</td>"), std::string::npos) << failed;
    EXPECT_NE(failure_row(page, "broken.lwo").find("not an IFF file"), std::string::npos);
    EXPECT_NE(page.find("LightWave 6+ (LWO2)"), std::string::npos);
    for (const char* skipped : {"notes.txt", "picture.iff", "fifo.lwo", "loop"})
        EXPECT_EQ(page.find(skipped), std::string::npos) << skipped;

    // Nothing changed: nothing is drawn.
    test::ChildResult second = run_gallery({"--size", "32", src, out});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    // The failures are remembered as well: four are still reported although none was tried again.
    EXPECT_EQ(summary(second), "1001 objects, 4 failures (0 drawn now, 0 changed, 0 removed)");
    // Byte for byte the same, so the page may hold nothing that differs from run to run, such as a
    // time.
    EXPECT_EQ(test::read_file(out + "/index.html"), page);

    // One changed, one removed, one new, and a failed one mended.
    test::write_file(src + "/set1/object1.lwo", prism(12, 9, "Changed_surface"));
    fs::remove(src + "/set2/object2.lwo");
    test::write_file(src + "/set3/added.lwo", prism(6, 1, "Added_surface"));
    test::write_file(src + "/broken.lwo", prism(4, 1, "Mended_surface"));
    test::ChildResult third = run_gallery({"--size", "32", src, out});
    ASSERT_EQ(third.exit_code, 0) << third.err;
    // Objects: 1001 - 1 removed + 1 added + 1 mended = 1002. The changed and the mended file are
    // the 2 changed ones, and the added one brings those drawn to 3.
    EXPECT_EQ(summary(third), "1002 objects, 3 failures (3 drawn now, 2 changed, 1 removed)");
    page = test::read_file(out + "/index.html");
    EXPECT_EQ(count(page, "<figure "), 1002u);
    EXPECT_EQ(files_in(out + "/thumbs", ".png"), 1002u);
    for (const char* shown : {"Changed_surface", "Added_surface", "Mended_surface"})
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
    // The "<" ends the name; without it Surface_10 and others would match as well.
    EXPECT_EQ(page.find("Surface_1<"), std::string::npos);
    EXPECT_EQ(page.find("object2.lwo"), std::string::npos);
    // The work folder of the run is gone.
    EXPECT_FALSE(fs::exists(out + "/.work"));
    // A picture that no entry names (a killed run's) goes at the next run;
    // other files in the folder stay.
    test::write_file(out + "/thumbs/0123456789abcdef.png", "stray");
    test::write_file(out + "/thumbs/mine.txt", "not ours");
    ASSERT_EQ(run_gallery({"--size", "32", src, out}).exit_code, 0);
    EXPECT_FALSE(fs::exists(out + "/thumbs/0123456789abcdef.png"));
    EXPECT_TRUE(fs::exists(out + "/thumbs/mine.txt"));
}

TEST(Gallery, ARendererThatHangsCrashesOrRunsOutOfMemoryStopsOnlyThatFile) {
    test::TempDir dir;
    const std::string src = dir.file("in"), out = dir.file("out");
    fs::create_directory(src);
    for (const char* name : {"good1", "hang", "crash", "hog", "good2"})
        test::write_file(src + "/" + std::string(name) + ".lwo", prism(5, 1, name));
    // The real renderer, except for the files whose names ask for trouble.
    const std::string renderer = dir.file("renderer.sh");
    // The script looks for the names in its whole argument list. To hold the last 1.5 GB of its
    // input, tail has to run into the memory limit. For the other files exec replaces the shell,
    // so the real renderer gets the same arguments and its exit status is what the gallery sees.
    test::write_file(renderer, "#!/bin/sh\n"
                               "for a; do last=$a; done\n"
                               "case \"$*\" in\n"
                               "  *hang.lwo*) sleep 60 ;;\n"
                               "  *crash.lwo*) kill -SEGV $$ ;;\n"
                               "  *hog.lwo*) " + hog_limit + "head -c 2000000000 /dev/zero | tail -c 1500000000 >/dev/null; exit 1 ;;\n"
                               "esac\n"
                               "exec '" + test::build_dir() + "/ombix-render' \"$@\"\n");
    ::chmod(renderer.c_str(), 0755);
    std::vector<std::string> args = {gallery(), "--size", "32", "--timeout", "2", "--memory", "200",
                                     "--renderer", renderer, src, out};
    // Index 6 is the value after --memory, so an option added before it would shift it. In this
    // build the script's own ulimit takes over.
    if (!memory_limit.empty()) args[6] = "0";
    test::ChildResult r = test::run_child(args, {}, "", 120);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(summary(r), "2 objects, 3 failures (5 drawn now, 0 changed, 0 removed)");
    const std::string page = test::read_file(out + "/index.html");
    // The tags on both sides make this the whole text of the cell, and the 2 is the --timeout
    // given above, well below the 60 s of sleep.
    EXPECT_NE(failure_row(page, "hang.lwo").find("<td>took longer than 2 s (stopped)</td>"), std::string::npos);
    EXPECT_NE(failure_row(page, "crash.lwo").find("<td>crashed (SIGSEGV)</td>"), std::string::npos);
    EXPECT_NE(failure_row(page, "hog.lwo").find("memory exhausted</td>"), std::string::npos);
    EXPECT_EQ(count(page, "<figure "), 2u);
}

TEST(Gallery, TurningAnimationsAndAnotherSizeAreDrawnAgainOnlyWhereMissing) {
    test::TempDir dir;
    const std::string src = dir.file("in"), out = dir.file("out");
    fs::create_directory(src);
    test::write_file(src + "/a.lwo", prism(5, 1, "A"));
    test::write_file(src + "/b.lwo", prism(7, 2, "B"));
    // A mesh of another format, drawn through the import.
    test::write_file(src + "/tetra.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
    test::ChildResult plain = run_gallery({"--size", "32", src, out});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(summary(plain), "3 objects, 0 failures (3 drawn now, 0 changed, 0 removed)");
    // Each of the 8 lines of the file is 8 bytes with its line feed, hence 64 B.
    EXPECT_NE(test::read_file(out + "/index.html").find("4 points, 4 polygons &middot; 64 B &middot; OBJ"),
              std::string::npos);
    fs::remove(src + "/tetra.obj");
    EXPECT_EQ(files_in(out + "/thumbs", ".gif"), 0u);
    // Asked for animations now: both are drawn again, with them.
    test::ChildResult spin = run_gallery({"--size", "32", "--spin", src, out});
    ASSERT_EQ(spin.exit_code, 0) << spin.err;
    // The two sources are untouched; the new option alone makes them count as changed. The removed
    // one is the OBJ file.
    EXPECT_EQ(summary(spin), "2 objects, 0 failures (2 drawn now, 2 changed, 1 removed)");
    EXPECT_EQ(files_in(out + "/thumbs", ".gif"), 2u);
    std::string page = test::read_file(out + "/index.html");
    EXPECT_EQ(count(page, ".gif\""), 2u);
    // A looping GIF of 60 frames.
    for (const auto& entry : fs::directory_iterator(out + "/thumbs")) {
        if (entry.path().extension() != ".gif") continue;
        const std::string gif = test::read_file(entry.path());
        EXPECT_EQ(gif.substr(0, 6), "GIF89a");
        EXPECT_NE(gif.find("NETSCAPE2.0"), std::string::npos);
        // These three bytes open a graphic control extension, which stands before each frame, so
        // counting them counts the frames.
        EXPECT_EQ(count(gif, std::string("\x21\xF9\x04", 3)), 60u);
    }
    EXPECT_EQ(summary(run_gallery({"--size", "32", "--spin", src, out})),
              "2 objects, 0 failures (0 drawn now, 0 changed, 0 removed)");
    // Another thumbnail size draws everything again.
    test::ChildResult bigger = run_gallery({"--size", "48", src, out});
    EXPECT_EQ(summary(bigger), "2 objects, 0 failures (2 drawn now, 2 changed, 0 removed)");
    EXPECT_NE(test::read_file(out + "/index.html").find("--thumb: 48px"), std::string::npos);
}

TEST(Gallery, AStopSignalKeepsWhatWasDrawnForTheNextRun) {
    test::TempDir dir;
    const std::string src = dir.file("in"), out = dir.file("out");
    fs::create_directory(src);
    for (int i = 0; i < 12; ++i) test::write_file(src + "/o" + std::to_string(i) + ".lwo", prism(3 + i, 1, "S"));
    // A slow renderer: a second for each file, two at a time.
    const std::string renderer = dir.file("slow.sh");
    test::write_file(renderer, "#!/bin/sh\nsleep 1\nexec '" + test::build_dir() + "/ombix-render' \"$@\"\n");
    ::chmod(renderer.c_str(), 0755);
    // Forked by hand because the test needs the process id to send a signal while the gallery is
    // still running.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        std::vector<std::string> args = {gallery(), "--size", "32", "--jobs", "2", "--renderer", renderer, src, out};
        // Goes in right after the program name, and before the pointers below are taken: they
        // point into these strings, so args must not change afterwards.
        args.insert(args.begin() + 1, memory_limit.begin(), memory_limit.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::sleep(3);
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The gallery has to catch the signal, tidy up and exit by itself. Death by the signal would
    // fail here; 143 is 128 + 15, the number of SIGTERM.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
    // Some were drawn and kept; the page lists them; nothing half made stays.
    const std::size_t kept = files_in(out + "/thumbs", ".png");
    // Twelve files at two a second need at least 6 s, so a stop after 3 s falls in the middle. The
    // bounds are wide because the exact count depends on the machine's speed.
    EXPECT_GE(kept, 2u);
    EXPECT_LT(kept, 12u);
    EXPECT_EQ(count(test::read_file(out + "/index.html"), "<figure "), kept);
    EXPECT_FALSE(fs::exists(out + "/.work"));
    test::ChildResult rest = run_gallery({"--size", "32", src, out});
    ASSERT_EQ(rest.exit_code, 0) << rest.err;
    // If 4 were kept, 8 are drawn now. This run uses the default renderer, so a different renderer
    // alone must not make the kept pictures count as changed.
    EXPECT_EQ(summary(rest), "12 objects, 0 failures (" + std::to_string(12 - kept) + " drawn now, 0 changed, 0 removed)");
}

TEST(Gallery, ProgressOnATerminalOnly) {
    test::TempDir dir;
    const std::string src = dir.file("in"), out = dir.file("out");
    fs::create_directory(src);
    for (int i = 0; i < 3; ++i) test::write_file(src + "/o" + std::to_string(i) + ".lwo", prism(4 + i, 1, "P"));
    // Without a terminal: the summary alone.
    test::ChildResult piped = run_gallery({"--size", "16", src, out});
    EXPECT_EQ(piped.err, "");
    // The check without a terminal has already run by now and still counts when the rest is
    // skipped.
    if (::access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script (util-linux) is not installed";
    // On a terminal (script's), the progress line ends at all files done.
    std::string line = gallery();
    // script takes the command as one string for a shell, hence the quotes around the paths. The
    // output folder is a fresh one: in the first, all three would already be drawn and there would
    // be no progress to show.
    for (const std::string& arg : memory_limit) line += " " + arg;
    line += " --size 16 '" + src + "' '" + dir.file("out2") + "'";
    // With -e, script passes on the gallery's exit status. The terminal joins both output streams,
    // so the progress line and the summary are both looked for in out.
    test::ChildResult shown = test::run_child({"/usr/bin/script", "-qec", line, "/dev/null"}, {}, "", 120);
    ASSERT_EQ(shown.exit_code, 0) << shown.out;
    EXPECT_NE(shown.out.find("[3/3] 100%, 0 failed"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("3 objects, 0 failures"), std::string::npos) << shown.out;
}

TEST(Gallery, BadCommandLinesAndAnOutputThatCannotBeMade) {
    test::TempDir dir;
    // In turn: no arguments, a source without an output folder, a size that is too small, no jobs
    // at all, and an unknown option. Each is a usage error with exit status 2; failures of the run
    // itself, below, give 1.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {dir.path()}, {"--size", "8", dir.path(), dir.file("o")}, {"--jobs", "0", dir.path(), dir.file("o")},
             {"--bogus", dir.path(), dir.file("o")}}) {
        test::ChildResult r = run_gallery(args);
        EXPECT_EQ(r.exit_code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("ombix-gallery: "), std::string::npos);
    }
    test::write_file(dir.file("file"), "x");
    // The parent of the output folder is a regular file, so creating it fails whatever the user's
    // rights are.
    test::ChildResult r = run_gallery({dir.path(), dir.file("file/sheet")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot make the output folder"), std::string::npos) << r.err;
    // A renderer that is not there: said once, before anything is made.
    r = run_gallery({"--renderer", dir.file("no-such-renderer"), dir.path(), dir.file("sheet")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot run the renderer"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("sheet")));
}

}  // namespace
