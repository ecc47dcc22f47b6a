// The contact sheet's parts: what counts as an object, the state kept
// between runs, the page's text, and the jobs with their limits.
#include <gtest/gtest.h>

#include <csignal>

#include "jobs.h"
#include "page.h"
#include "scan.h"
#include "state.h"

namespace {

// The 12-byte type at the start of the content decides first, so an LWOB object keeps its kind
// under a wrong extension or none. Only content that is not LWOB falls through to the extension,
// which must follow a non-empty stem.
TEST(GalleryClassify, ObjectsByContentMeshesByExtension) {
    // The explicit length 12 keeps the zero bytes of the chunk size; built from the bare literal,
    // each string would end after "FORM" and the type could not be told.
    const std::string lwob("FORM\0\0\0\x10LWOB", 12), lwo2("FORM\0\0\0\x10LWO2", 12), ilbm("FORM\0\0\0\x10ILBM", 12);
    struct Case {
        std::string head, name;
        FileKind kind;
    } cases[] = {
        {lwob, "model.lwo", FileKind::lwob},
        {lwob, "no_extension", FileKind::lwob},  // by its content alone
        {lwob, "picture.jpg", FileKind::lwob},
        {lwo2, "new.lwo", FileKind::mesh},
        {lwo2, "new.bin", FileKind::mesh},
        {ilbm, "picture.iff", FileKind::other},
        {"v 0 0 0\n", "mesh.OBJ", FileKind::mesh},  // any case
        {"solid x", "part.stl", FileKind::mesh},
        {"hello", "broken.lwo", FileKind::mesh},  // drawn, and listed when it fails
        {"hello", "readme.txt", FileKind::other},
        {"", "empty", FileKind::other},
        {"", ".obj", FileKind::other},  // a hidden file, not an extension
    };
    for (const Case& c : cases) EXPECT_EQ(classify(c.head, c.name), c.kind) << c.name;
}

TEST(GalleryState, RoundTripsAwkwardTextAndRefusesWhatIsNotOurs) {
    GalleryState state;
    state.size = 96;
    Entry a;
    // Tab, newline and backslash all have to survive a text format, in the map key as well as in
    // the fields.
    a.path = "dir\twith tab/new\nline\\back.lwo";
    a.folder = "dir\twith tab";
    a.name = "new\nline\\back.lwo";
    // Too large for 32 bits, and the time below is negative, so a narrower or unsigned number in
    // the parser would show.
    a.size = 1234567890123;
    a.mtime_ns = -5;
    a.drawn = true;
    a.thumbnail = "0123456789abcdef";
    a.spin = true;
    a.points = 8;
    a.polygons = 6;
    a.format = "LWOB";
    // The empty name in the middle must come back as an element, and the one holding the byte 0x1F
    // must not be split in two.
    a.surfaces = {"Skin", "", "with\x1fseparator"};
    Entry b;
    b.path = "x.obj";
    b.reason = "exit code 3";
    state.entries[a.path] = a;
    state.entries[b.path] = b;
    const GalleryState back = parse_state(format_state(state));
    EXPECT_EQ(back.size, 96);
    ASSERT_EQ(back.entries.size(), 2u);
    const Entry& r = back.entries.at(a.path);
    EXPECT_EQ(r.folder, a.folder);
    EXPECT_EQ(r.name, a.name);
    EXPECT_EQ(r.size, a.size);
    EXPECT_EQ(r.mtime_ns, a.mtime_ns);
    EXPECT_TRUE(r.drawn);
    EXPECT_TRUE(r.spin);
    EXPECT_EQ(r.thumbnail, a.thumbnail);
    EXPECT_EQ(r.surfaces, a.surfaces);
    EXPECT_EQ(back.entries.at("x.obj").reason, "exit code 3");
    EXPECT_FALSE(back.entries.at("x.obj").drawn);

    // Anything else reads as no state: everything is drawn again.
    std::string text = format_state(state);
    std::string other_thumbnail = text;
    // The replacement is also 16 characters long, so the length cannot give it away: the
    // characters themselves must be checked, because the page builds an image path from this
    // field.
    other_thumbnail.replace(other_thumbnail.find("0123456789abcdef"), 16, "../../etc/passwd");
    // In order: no state at all, a state cut short but still ending in a newline, a different
    // first line over intact entries, and the bad thumbnail. One fault discards the whole state,
    // with no entries kept from its good part.
    for (const std::string& bad : {std::string("hello"), text.substr(0, text.size() - 20) + "\n",
                                   "ombix-gallery state 2\n" + text.substr(text.find('\n') + 1), other_thumbnail})
        EXPECT_TRUE(parse_state(bad).entries.empty()) << bad;
}

TEST(GalleryState, InfoLinesOfTheThumbnailer) {
    Entry e;
    // A surface name runs to the end of its line, spaces included, and repeated surface lines add
    // up in their order.
    EXPECT_TRUE(parse_info("points 8\npolygons 6\nformat LWOB\nsurface A\nsurface B C\n", e));
    EXPECT_EQ(e.points, 8);
    EXPECT_EQ(e.polygons, 6);
    EXPECT_EQ(e.format, "LWOB");
    EXPECT_EQ(e.surfaces, (std::vector<std::string>{"A", "B C"}));
    Entry f;
    EXPECT_FALSE(parse_info("", f));
    EXPECT_FALSE(parse_info("points 8\n", f));
    EXPECT_FALSE(parse_info("points 8\npolygons x\n", f));
    EXPECT_FALSE(parse_info("points 8\npolygons 6\nrm -rf /\n", f));
}

TEST(GalleryPage, TextIsEscapedAndBadBytesReplaced) {
    EXPECT_EQ(html_text("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
    EXPECT_EQ(html_text("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xC3\xA9 \xE2\x82\xAC");
    // A lone continuation byte, a cut sequence, an overlong '/', a control character.
    EXPECT_EQ(html_text("a\x80" "b\xE2\x82"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
    // Each bad byte gets its own U+FFFD, so the two bytes of the overlong form give two marks and
    // the control character a third.
    EXPECT_EQ(html_text("\xC0\xAF\x01"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(human_size(812), "812 B");
    // Units are powers of 1000: 27100 / 1000 = 27.1, where 1024 would give 26.5.
    EXPECT_EQ(human_size(27100), "27.1 KB");
    EXPECT_EQ(human_size(3400000), "3.4 MB");

    GalleryState state;
    state.size = 64;
    Entry good;
    good.path = "a/<b>.lwo";
    good.folder = "a";
    good.name = "<b>.lwo";
    good.drawn = true;
    good.thumbnail = "00ff";
    good.surfaces = {"Chrome"};
    good.format = "LWOB";
    Entry bad;
    bad.path = "a/bad.lwo";
    bad.reason = "This is not a(n) LW object";
    state.entries = {{good.path, good}, {bad.path, bad}};
    PageSettings settings{64, "thumbs"};
    // The last argument carries problems with paths that have no entry in the state; they must
    // still reach the page.
    const std::string page = make_page(state, settings, {"lost: Permission denied"});
    EXPECT_NE(page.find("src=\"thumbs/00ff.png\""), std::string::npos);
    EXPECT_EQ(page.find("<b>.lwo"), std::string::npos);  // only escaped
    EXPECT_NE(page.find("&lt;b&gt;.lwo"), std::string::npos);
    EXPECT_NE(page.find("1 surface: Chrome"), std::string::npos);
    EXPECT_NE(page.find("This is not a(n) LW object"), std::string::npos);
    EXPECT_NE(page.find("lost: Permission denied"), std::string::npos);
    // Nothing from a network.
    EXPECT_EQ(page.find("http"), std::string::npos);
}

std::vector<std::string> shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

TEST(GalleryJobs, EachJobEndsWithinItsLimitsAndTheOthersGoOn) {
    JobLimits limits;
    limits.seconds = 1;
    // 64 MiB, far below the 500,000,000 bytes that tail has to hold in the fifth job.
    limits.memory_bytes = 64 << 20;
    const std::vector<std::vector<std::string>> commands = {
        shell("echo fine; echo 'ombix-render: x.lwo: This is not a(n) LW object' >&2; exit 20"),
        shell("sleep 30"),                                // hangs
        shell("exec >/dev/null 2>&1; sleep 30"),          // hangs with its output closed
        shell("kill -SEGV $$"),                           // crashes
        shell("head -c 1000000000 /dev/zero | tail -c 500000000 >/dev/null"),  // more memory than allowed
        shell("yes | head -c 10000000"),                  // floods its output
        {"/no/such/program"},
        shell("echo done"),
    };
    // Jobs may end in any order, so the callback files each result under its command's index.
    std::vector<JobResult> results(commands.size());
    std::vector<int> calls(commands.size(), 0);
    // True means that every job was run to its end, not that it succeeded: most of these fail.
    ASSERT_TRUE(run_jobs(commands, 3, limits, nullptr, [&](std::size_t i, const JobResult& r) {
        results[i] = r;
        ++calls[i];
    }));
    for (std::size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(calls[i], 1) << i;
    EXPECT_TRUE(results[0].exited);
    EXPECT_EQ(results[0].exit_code, 20);
    EXPECT_EQ(results[0].out, "fine\n");
    // The reason is taken from the error output, without the program's name in front.
    EXPECT_EQ(job_failure(results[0], limits), "x.lwo: This is not a(n) LW object");
    EXPECT_TRUE(results[1].timed_out);
    EXPECT_EQ(job_failure(results[1], limits), "took longer than 1 s (stopped)");
    // Its output ends at once while the process lives on, so the time limit must not depend on the
    // pipes staying open.
    EXPECT_TRUE(results[2].timed_out);
    EXPECT_EQ(results[3].signal, SIGSEGV);
    EXPECT_EQ(job_failure(results[3], limits), "crashed (SIGSEGV)");
    // Whether the shell reports a failed tail or a signal ends the job is left open; only a clean
    // success is ruled out.
    EXPECT_FALSE(results[4].exited && results[4].exit_code == 0) << results[4].err;
    // The script writes 10,000,000 bytes. If reading stopped at 65,536, the writer would block on
    // a full pipe and run into the time limit instead of exiting.
    EXPECT_EQ(results[5].out.size(), 64u * 1024u);  // kept to its first 64 KiB, drained to its end
    EXPECT_TRUE(results[5].exited);
    // No shell is involved here, yet a program that cannot be started reports the shell's usual
    // 127 and still gets its callback.
    EXPECT_EQ(results[6].exit_code, 127);
    EXPECT_NE(job_failure(results[6], limits).find("cannot run /no/such/program"), std::string::npos);
    EXPECT_EQ(results[7].out, "done\n");
}

TEST(GalleryJobs, AStopFlagKillsTheRunningJobsAndStartsNoMore) {
    volatile std::sig_atomic_t stop = 0;
    JobLimits limits;
    // Long enough that only the flag, not the time limit, can end the sleeping jobs early.
    limits.seconds = 60;
    std::size_t ended = 0;
    const bool complete = run_jobs({shell("exit 0"), shell("sleep 60"), shell("sleep 60"), shell("exit 0")}, 2, limits,
                                   &stop, [&](std::size_t i, const JobResult&) {
                                       ++ended;
                                       // With two jobs at a time, job 0 ends beside the first
                                       // sleeper and sets the flag from within its own callback.
                                       // The sleeper is then killed, and jobs 2 and 3 are never
                                       // started.
                                       if (i == 0) stop = 1;
                                   });
    EXPECT_FALSE(complete);
    // A job killed by the flag gets no callback, so a stopped run is not mistaken for a failure of
    // that object.
    EXPECT_EQ(ended, 1u);
}

}  // namespace
