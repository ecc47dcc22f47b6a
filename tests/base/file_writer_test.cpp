// The one file writer of the programs: regular files are replaced whole or
// not at all, links are followed, devices and FIFOs are written in place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "base/file_writer.h"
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
