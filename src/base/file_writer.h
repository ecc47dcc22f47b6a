// The one way the programs write a file (settings, images, objects).
//
// A regular file is written beside its final name (as ".ombix-XXXXXX" in the
// same folder, short enough for any name) and renamed over it only when
// complete, so no reader ever sees half a file and a failed write leaves the
// old file as it was. The new file keeps the old one's owner, group and
// permissions, without set-user-ID or set-group-ID bits. Where a rename would
// change the file in another way (another name links the same file, or its
// owner cannot be kept), the complete content is written into the file in
// place instead.
//
// A name that is a symbolic link is written where the link leads, under the
// kernel's rule for links in shared folders: a link in a sticky folder that
// everyone can write (such as /tmp) is followed only when it belongs to the
// user or to the folder's owner.
//
// A name that exists and is not a regular file (a device such as /dev/null or
// /dev/stdout, a FIFO) is written in place: it is never replaced by a regular
// file. Nothing is opened in a way that waits, except a FIFO with
// FifoWait::wait_for_reader, and that wait ends with a handled signal.
//
// While a temporary file exists it is known to the signal handlers of
// base/temporary_files.h, which remove it.
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>

#include "base/failure.h"

// Whether opening a FIFO may wait for a reader, as a shell's redirection does
// (the tools), or fails at once when none is there (an interactive program,
// which must never hang on a save).
enum class FifoWait { wait_for_reader, never };

// Whether the file may replace one of the same name, or must be a new one
// (a screenshot: made with O_EXCL, never over any existing name, link or not;
// open fails with "File exists").
enum class Replace { allowed, never };

class FileWriter {
public:
    explicit FileWriter(std::string target, FifoWait fifo = FifoWait::wait_for_reader,
                        Replace replace = Replace::allowed)
        : target_(std::move(target)), fifo_(fifo), replace_(replace) {}
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Opens the temporary file (or the device). A failure's message is the
    // one-line reason "cannot write NAME: REASON"; error_number has the errno
    // value behind it.
    Status open();
    std::FILE* stream() const { return file_; }
    // Flushes and closes; a temporary file is renamed to the target (or its
    // content written into the target in place). On any failure the
    // temporary file is removed and the failure says why.
    Status commit();
    // Closes and removes the temporary file, if any; the target is untouched.
    void discard();

    const std::string& target() const { return target_; }
    // The errno value of the last failure of open or commit.
    int error_number() const { return error_number_; }

private:
    Status fail(int error);
    Status open_existing(int fd);
    Status open_temporary(bool exists);
    Status write_in_place();

    std::string target_;
    FifoWait fifo_;
    Replace replace_;
    std::string final_path_;   // the target with links followed
    std::string temporary_;    // the named temporary file; empty when there is none
    std::FILE* file_ = nullptr;
    int in_place_fd_ = -1;     // the existing file written in place at commit
    mode_t in_place_mode_ = 0;
    bool created_ = false;     // Replace::never: the target is ours until commit
    int error_number_ = 0;
};

// Why the last write to a stream failed, in the system's words ("File too
// large", "No space left on device"), or "write error" when errno has none.
std::string write_error_reason();

// The whole of bytes as the file path, by the rules above.
Status write_whole_file(const std::string& path, const std::string& bytes,
                        FifoWait fifo = FifoWait::wait_for_reader);
