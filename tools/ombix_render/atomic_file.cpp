#include "atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Temporary files not yet committed or discarded. The viewer's failures end
// the process through exit() from deep inside, where no destructor runs; an
// exit handler removes what would otherwise be left behind.
// Never destroyed, so it is still there when the exit handler runs.
std::vector<std::string>& pending() {
    static auto* files = new std::vector<std::string>;
    return *files;
}

void remove_pending() {
    for (const std::string& path : pending()) unlink(path.c_str());
    pending().clear();
}

void forget(const std::string& path) {
    std::vector<std::string>& files = pending();
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(std::string& error) {
    discard();
    std::string pattern = target_ + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot write " + target_ + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; an image gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        error = "cannot write " + target_ + ": " + std::strerror(errno);
        close(fd);
        unlink(pattern.c_str());
        return false;
    }
    temporary_ = pattern;
    static const bool handler_registered = std::atexit(remove_pending) == 0;
    (void)handler_registered;
    pending().push_back(temporary_);
    return true;
}

bool AtomicFile::commit(std::string& error) {
    if (!file_) {
        error = "cannot write " + target_ + ": not open";
        return false;
    }
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    int saved = errno;
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    file_ = nullptr;
    if (ok && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    forget(temporary_);
    if (!ok) {
        unlink(temporary_.c_str());
        temporary_.clear();
        error = "cannot write " + target_ + ": " + std::strerror(saved != 0 ? saved : EIO);
        return false;
    }
    temporary_.clear();
    return true;
}

void AtomicFile::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        forget(temporary_);
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}
