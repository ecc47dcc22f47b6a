#include "base/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/path_name.h"

namespace {

Status reason(const std::string& name, int error) {
    return Status::failure("cannot write " + name + ": " + std::strerror(error));
}

// Follows symbolic links from path to the name they finally lead to, also when
// that name does not exist yet (a link to a file still to be made). Gives up
// after as many links as the system itself follows.
bool follow_links(const std::string& path, std::string& out, int& error) {
    std::string at = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = at;
            return true;
        }
        char buffer[PATH_MAX];
        ssize_t length = ::readlink(at.c_str(), buffer, sizeof buffer - 1);
        if (length < 0) {
            error = errno;
            return false;
        }
        buffer[length] = '\0';
        at = buffer[0] == '/' ? std::string(buffer) : (at.find('/') == std::string::npos ? "." : folder_of(at)) + "/" + buffer;
    }
    error = ELOOP;
    return false;
}

}  // namespace

FileWriter::~FileWriter() { discard(); }

Status FileWriter::open() {
    discard();
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return reason(target_, EISDIR);
        // A device or FIFO: written where it is. Without a reader a FIFO
        // either waits for one or, opened without blocking, fails at once
        // (ENXIO); the writes themselves then block as usual.
        const bool nonblocking = S_ISFIFO(st.st_mode) && fifo_ == FifoWait::never;
        int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0));
        if (fd < 0) return reason(target_, errno == ENXIO ? EPIPE : errno);
        if (nonblocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        file_ = fdopen(fd, "wb");
        if (!file_) {
            Status failure = reason(target_, errno);
            ::close(fd);
            return failure;
        }
        final_path_ = target_;
        return Status{};
    }

    int link_error = 0;
    if (!follow_links(target_, final_path_, link_error)) return reason(target_, link_error);
    bool exists = ::stat(final_path_.c_str(), &st) == 0;
    // A file we could not open for writing is left as it is, although the
    // folder would let us replace it.
    if (exists && ::access(final_path_.c_str(), W_OK) != 0) return reason(target_, errno);
    std::string pattern = final_path_ + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) return reason(target_, errno);
    // mkstemp makes the file private: an existing file keeps its mode, a new
    // one gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
    file_ = fdopen(fd, "wb");
    if (!file_) {
        Status failure = reason(target_, errno);
        ::close(fd);
        unlink(pattern.c_str());
        return failure;
    }
    temporary_ = pattern;
    return Status{};
}

Status FileWriter::commit() {
    if (!file_) return reason(target_, EBADF);
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    int saved = ok ? 0 : (errno != 0 ? errno : EIO);
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    file_ = nullptr;
    if (ok && !temporary_.empty() && std::rename(temporary_.c_str(), final_path_.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        if (!temporary_.empty()) unlink(temporary_.c_str());
        temporary_.clear();
        return reason(target_, saved);
    }
    temporary_.clear();
    return Status{};
}

void FileWriter::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

Status write_whole_file(const std::string& path, const std::string& bytes, FifoWait fifo) {
    FileWriter writer(path, fifo);
    Status opened = writer.open();
    if (opened.failed()) return opened;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), writer.stream()) != bytes.size()) {
        Status failure = reason(path, errno != 0 ? errno : EIO);
        writer.discard();
        return failure;
    }
    return writer.commit();
}
