// The one file writer of the programs: regular files are replaced whole or
// not at all, links are followed, devices and FIFOs are written in place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "base/file_writer.h"
#include "base/temporary_files.h"
#include "base/vars.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

mode_t mode_of(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Names in the folder besides the ones given: no temporary file may stay.
int other_files(const std::string& folder, std::size_t expected) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return static_cast<int>(count) - static_cast<int>(expected);
}

// write_whole_file with its failure's message in error.
bool write_whole(const std::string& path, const std::string& bytes, std::string& error,
                 FifoWait fifo = FifoWait::wait_for_reader) {
    Status written = write_whole_file(path, bytes, fifo);
    error = written.message();
    return !written.failed();
}

// The writer's open and commit, with the failure's message in error.
bool opens(FileWriter& writer, std::string& error) {
    Status opened = writer.open();
    error = opened.message();
    return !opened.failed();
}
bool commits(FileWriter& writer, std::string& error) {
    Status committed = writer.commit();
    error = committed.message();
    return !committed.failed();
}

TEST(FileWriter, ANewFileGetsTheUsualModeAndNothingElseIsLeft) {
    test::TempDir dir;
    std::string path = dir.file("new.txt");
    std::string error;
    mode_t mask = umask(022);
    ASSERT_TRUE(write_whole(path, "fresh", error)) << error;
    umask(mask);
    EXPECT_EQ(test::read_file(path), "fresh");
    EXPECT_EQ(mode_of(path) & 0777, 0644u);
    EXPECT_EQ(other_files(dir.path(), 1), 0);
}

TEST(FileWriter, AnExistingFileIsReplacedWholeAndKeepsItsMode) {
    test::TempDir dir;
    std::string path = dir.file("old.txt");
    test::write_file(path, "a much longer old content");
    ::chmod(path.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(write_whole(path, "new", error)) << error;
    EXPECT_EQ(test::read_file(path), "new");
    EXPECT_EQ(mode_of(path) & 0777, 0640u);
    EXPECT_EQ(other_files(dir.path(), 1), 0);
}

TEST(FileWriter, ALinkIsWrittenWhereItLeadsAndStaysALink) {
    test::TempDir dir;
    std::string target = dir.file("target.txt");
    test::write_file(target, "before");
    std::string link = dir.file("link.txt");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    std::string error;
    ASSERT_TRUE(write_whole(link, "after", error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::read_file(target), "after");
    // A link to a file still to be made makes it where the link leads.
    std::string dangling = dir.file("dangling.txt");
    ASSERT_EQ(::symlink("made-later.txt", dangling.c_str()), 0);
    ASSERT_TRUE(write_whole(dangling, "made", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(test::read_file(dir.file("made-later.txt")), "made");
}

TEST(FileWriter, AFifoIsWrittenInPlaceNeverReplaced) {
    test::TempDir dir;
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = test::read_file(fifo); });
    std::string error;
    bool written = write_whole(fifo, "through the pipe", error);
    reader.join();
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));
    EXPECT_EQ(other_files(dir.path(), 1), 0);
}

TEST(FileWriter, ACharacterDeviceIsWrittenInPlace) {
    // /dev/null through a link of ours: as root, a rename would have turned
    // the device into a regular file.
    test::TempDir dir;
    std::string link = dir.file("null");
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    std::string error;
    EXPECT_TRUE(write_whole("/dev/null", "gone", error)) << error;
    EXPECT_TRUE(write_whole(link, "gone", error)) << error;
    EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));
    EXPECT_EQ(other_files(dir.path(), 1), 0);
}

TEST(FileWriter, FailuresLeaveTheOldFileAndSayWhy) {
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(write_whole(dir.file("no/such/folder.txt"), "x", error));
    EXPECT_NE(error.find("cannot write " + dir.file("no/such/folder.txt") + ": No such file or directory"),
              std::string::npos)
        << error;
    EXPECT_FALSE(write_whole(dir.path(), "x", error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
    if (geteuid() != 0) {
        // A file we may not write is left as it is, although the folder would
        // let us replace it.
        std::string locked = dir.file("locked.txt");
        test::write_file(locked, "keep");
        ::chmod(locked.c_str(), 0444);
        EXPECT_FALSE(write_whole(locked, "x", error));
        EXPECT_EQ(test::read_file(locked), "keep");
    }
    // A writer that is discarded (the program stopped part-way) leaves nothing.
    std::string path = dir.file("partial.txt");
    test::write_file(path, "whole old file");
    {
        FileWriter writer(path);
        Status opened = writer.open();
        ASSERT_FALSE(opened.failed()) << opened.message();
        std::fputs("half", writer.stream());
    }
    EXPECT_EQ(test::read_file(path), "whole old file");
    EXPECT_EQ(other_files(dir.path(), geteuid() != 0 ? 2 : 1), 0);
}

}  // namespace

namespace {

TEST(FileWriter, AFifoWithoutAReaderFailsAtOnceWhenTheWriterMustNotWait) {
    test::TempDir dir;
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(write_whole(fifo, "nobody listens", error, FifoWait::never));
    EXPECT_NE(error.find("cannot write " + fifo + ": "), std::string::npos) << error;
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));
    // The settings save is such a writer: "s" never hangs the viewer.
    test::ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", dir.path());
    ASSERT_EQ(::mkdir(dir.file("ombix").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(dir.file("ombix/Ombix.vars").c_str(), 0600), 0);
    ViewerVars vars = builtin_vars;
    save_vars("ENV:Ombix.vars", vars);
    EXPECT_TRUE(S_ISFIFO(mode_of(dir.file("ombix/Ombix.vars"))));
}

}  // namespace

namespace {

constexpr uid_t nobody = 65534;

struct stat status_of(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// The kernel's rule for links in a sticky folder that everyone can write,
// applied by the writer that follows links itself: a link planted by another
// user is refused, one of the user's own or of the folder's owner is followed.
TEST(FileWriter, LinksInASharedStickyFolderAreFollowedOnlyWhenTheRuleAllows) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links of other users";
    struct Case {
        const char* name;
        uid_t link_owner;
        uid_t folder_owner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link", nobody, 0, false},
        {"our own link", 0, 0, true},
        {"the folder owner's link", nobody, nobody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::string shared = dir.file("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
        std::string victim = dir.file("victim.conf");
        test::write_file(victim, "root's own");
        std::string link = shared + "/out.png";
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
        std::string error;
        EXPECT_EQ(write_whole(link, "written", error), c.followed) << error;
        EXPECT_EQ(test::read_file(victim), c.followed ? "written" : "root's own");
        EXPECT_TRUE(fs::is_symlink(link));
        if (!c.followed) {
            EXPECT_EQ(error, "cannot write " + link + ": Permission denied");
        }
        EXPECT_EQ(other_files(shared, 1), 0);
    }
}

// A replaced file is the same file to everyone else: its owner and group,
// every name that links to it, and its permissions without set-ID bits.
TEST(FileWriter, AReplacedFileKeepsOwnerAndLinksAndLosesSetIdBits) {
    test::TempDir dir;
    std::string error;

    std::string linked = dir.file("linked.txt");
    std::string other_name = dir.file("other-name.txt");
    test::write_file(linked, "old content, longer than the new");
    ASSERT_EQ(::link(linked.c_str(), other_name.c_str()), 0);
    const ino_t inode = status_of(linked).st_ino;
    ASSERT_TRUE(write_whole(linked, "new", error)) << error;
    EXPECT_EQ(test::read_file(other_name), "new");
    EXPECT_EQ(test::read_file(linked), "new");
    EXPECT_EQ(status_of(linked).st_ino, inode);

    std::string program = dir.file("program");
    test::write_file(program, "old");
    ASSERT_EQ(::chmod(program.c_str(), 06755), 0);
    ASSERT_TRUE(write_whole(program, "new", error)) << error;
    EXPECT_EQ(status_of(program).st_mode & 07777, 0755u);
    // The same in place (a linked file).
    ASSERT_EQ(::chmod(linked.c_str(), 04711), 0);
    ASSERT_TRUE(write_whole(linked, "newer", error)) << error;
    EXPECT_EQ(status_of(other_name).st_mode & 07777, 0711u);

    if (geteuid() == 0) {
        std::string theirs = dir.file("theirs.txt");
        test::write_file(theirs, "theirs");
        ASSERT_EQ(::chown(theirs.c_str(), nobody, nobody), 0);
        ASSERT_TRUE(write_whole(theirs, "root wrote this", error)) << error;
        EXPECT_EQ(test::read_file(theirs), "root wrote this");
        EXPECT_EQ(status_of(theirs).st_uid, nobody);
        EXPECT_EQ(status_of(theirs).st_gid, nobody);
    }
    EXPECT_EQ(other_files(dir.path(), geteuid() == 0 ? 4 : 3), 0);
}

// A user who may write a file of someone else's cannot give a new file that
// owner: the content goes into the file itself, once complete.
TEST(FileWriter, AFileOfAnotherOwnerThatWeMayWriteIsWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    std::string shared = dir.file("shared.txt");
    test::write_file(shared, "root's content, which is long");
    ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
    const ino_t inode = status_of(shared).st_ino;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
        std::string error;
        _exit(write_whole(shared, "nobody's", error) ? 0 : 1);
    }
    int wait_status = 0;
    ASSERT_EQ(waitpid(child, &wait_status, 0), child);
    ASSERT_TRUE(WIFEXITED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 0);
    EXPECT_EQ(test::read_file(shared), "nobody's");
    EXPECT_EQ(status_of(shared).st_uid, 0u);
    EXPECT_EQ(status_of(shared).st_ino, inode);
    EXPECT_EQ(other_files(dir.path(), 1), 0);
}

// The temporary name is short and of its own, so the longest name a folder
// takes can be written.
TEST(FileWriter, TheLongestFileNameCanBeWritten) {
    test::TempDir dir;
    for (std::size_t length : {254u, 255u}) {
        std::string path = dir.file(std::string(length - 4, 'n') + ".pgm");
        std::string error;
        ASSERT_TRUE(write_whole(path, "P5", error)) << length << ": " << error;
        ASSERT_TRUE(write_whole(path, "P5 again", error)) << length << ": " << error;
        EXPECT_EQ(test::read_file(path), "P5 again");
    }
    EXPECT_EQ(other_files(dir.path(), 2), 0);
}

// A file that must be new (a screenshot) is made under its name or not at
// all: no existing name of any kind is written over or through.
TEST(FileWriter, ANewOnlyFileNeverReplacesAnyExistingName) {
    test::TempDir dir;
    std::string error;
    std::string file = dir.file("taken.png");
    test::write_file(file, "old picture");
    std::string fifo = dir.file("fifo.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string target = dir.file("target");
    test::write_file(target, "kept");
    std::string link = dir.file("link.png");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    std::string dangling = dir.file("dangling.png");
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dangling.c_str()), 0);
    for (const std::string& name : {file, fifo, link, dangling}) {
        FileWriter writer(name, FifoWait::never, Replace::never);
        EXPECT_FALSE(opens(writer, error)) << name;
        EXPECT_EQ(writer.error_number(), EEXIST) << name;
    }
    EXPECT_EQ(test::read_file(file), "old picture");
    EXPECT_EQ(test::read_file(target), "kept");
    EXPECT_FALSE(test::file_exists(dir.file("nowhere")));

    std::string fresh = dir.file("fresh.png");
    {
        FileWriter abandoned(fresh, FifoWait::never, Replace::never);
        ASSERT_TRUE(opens(abandoned, error)) << error;
        std::fputs("half", abandoned.stream());
    }
    EXPECT_FALSE(test::file_exists(fresh));
    FileWriter writer(fresh, FifoWait::never, Replace::never);
    ASSERT_TRUE(opens(writer, error)) << error;
    std::fputs("picture", writer.stream());
    ASSERT_TRUE(commits(writer, error)) << error;
    EXPECT_EQ(test::read_file(fresh), "picture");
    EXPECT_EQ(other_files(dir.path(), 6), 0);
}

}  // namespace

namespace {

// Any signal that ends a program, arriving while a file is written, removes
// the temporary file first; the program still ends by that signal.
TEST(FileWriter, NoEndingSignalLeavesATemporaryFile) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(strsignal(signal));
        test::TempDir dir;
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct rlimit no_core {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            guard_temporaries_against_signals();
            FileWriter writer(dir.file("out.gif"));
            std::string error;
            if (!opens(writer, error)) _exit(3);
            std::fputs("part of a picture", writer.stream());
            std::fflush(writer.stream());
            raise(signal);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(other_files(dir.path(), 0), 0);
    }
}

// A full file-size limit and a closed pipe are write errors with the
// system's words, not deaths by SIGXFSZ or SIGPIPE.
TEST(FileWriter, AFileSizeLimitOrAClosedPipeIsAWriteError) {
    test::TempDir dir;
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        guard_temporaries_against_signals();
        struct rlimit small {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        std::string error;
        if (write_whole(dir.file("big.pgm"), std::string(100000, 'x'), error)) _exit(1);
        if (error != "cannot write " + dir.file("big.pgm") + ": File too large") _exit(2);
        int ends[2];
        if (pipe(ends) != 0) _exit(3);
        close(ends[0]);
        if (write(ends[1], "x", 1) != -1 || errno != EPIPE) _exit(4);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(other_files(dir.path(), 0), 0);
}

}  // namespace
