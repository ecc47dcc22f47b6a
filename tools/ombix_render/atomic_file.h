// A file written beside its final name and renamed over it only when it is
// complete, so that readers never see half an image.
#pragma once
#include <cstdio>
#include <string>

class AtomicFile {
public:
    explicit AtomicFile(std::string target) : target_(std::move(target)) {}
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; false with a one-line reason in error.
    bool open(std::string& error);
    std::FILE* stream() const { return file_; }
    // Closes the temporary file and renames it to the target; on any failure
    // removes it and returns false with the reason.
    bool commit(std::string& error);
    // Closes and removes the temporary file, if there is one.
    void discard();

    const std::string& target() const { return target_; }

private:
    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
};
