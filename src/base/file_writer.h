// The one way the programs write a file (settings, images, objects).
//
// A regular file is written beside its final name and renamed over it only
// when complete, so no reader ever sees half a file and a failed write leaves
// the old file as it was. A name that is a symbolic link is written where the
// link leads. A name that exists and is not a regular file (a device such as
// /dev/null or /dev/stdout, a FIFO) is written in place: it is never replaced
// by a regular file.
#pragma once
#include <cstdio>
#include <string>

#include "base/failure.h"

// Whether opening a FIFO may wait for a reader, as a shell's redirection does
// (the tools), or fails at once when none is there (an interactive program,
// which must never hang on a save).
enum class FifoWait { wait_for_reader, never };

class FileWriter {
public:
    explicit FileWriter(std::string target, FifoWait fifo = FifoWait::wait_for_reader)
        : target_(std::move(target)), fifo_(fifo) {}
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Opens the temporary file (or the device). A failure's message is the
    // one-line reason "cannot write NAME: REASON".
    Status open();
    std::FILE* stream() const { return file_; }
    // Flushes and closes; a temporary file is renamed to the target. On any
    // failure the temporary file is removed and the failure says why.
    Status commit();
    // Closes and removes the temporary file, if any; the target is untouched.
    void discard();

    const std::string& target() const { return target_; }

private:
    std::string target_;
    FifoWait fifo_;
    std::string final_path_;  // the target with links followed
    std::string temporary_;   // empty when writing in place
    std::FILE* file_ = nullptr;
};

// The whole of bytes as the file path, by the rules above.
Status write_whole_file(const std::string& path, const std::string& bytes,
                        FifoWait fifo = FifoWait::wait_for_reader);
