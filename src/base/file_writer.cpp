#include "base/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/path_name.h"
#include "base/temporary_files.h"

namespace {

constexpr int write_flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;

Status reason(const std::string& name, int error) {
    return Status::failure("cannot write " + name + ": " + std::strerror(error));
}

// The folder a name is in; "." for a name without one.
std::string folder_of_name(const std::string& path) {
    return path.find('/') == std::string::npos ? "." : folder_of(path);
}

// The kernel's rule for links in shared folders (fs.protected_symlinks): in
// a sticky folder that everyone can write, a link is followed only when it
// belongs to the one following it or to the folder's owner. The writer
// follows links itself (to write beside the file they lead to), so the
// kernel never gets to apply the rule: it is applied here.
bool may_follow(const std::string& link, const struct stat& link_status) {
    struct stat folder;
    if (::stat(folder_of_name(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link_status.st_uid == geteuid() || link_status.st_uid == folder.st_uid;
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
        if (!may_follow(at, st)) {
            error = EACCES;
            return false;
        }
        char buffer[PATH_MAX];
        ssize_t length = ::readlink(at.c_str(), buffer, sizeof buffer - 1);
        if (length < 0) {
            error = errno;
            return false;
        }
        buffer[length] = '\0';
        at = buffer[0] == '/' ? std::string(buffer) : folder_of_name(at) + "/" + buffer;
    }
    error = ELOOP;
    return false;
}

// All of length bytes at offset, whatever a signal interrupts.
bool write_all(int fd, const char* bytes, std::size_t length, off_t offset) {
    while (length > 0) {
        ssize_t wrote = ::pwrite(fd, bytes, length, offset);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += wrote;
        length -= static_cast<std::size_t>(wrote);
        offset += wrote;
    }
    return true;
}

}  // namespace

FileWriter::~FileWriter() { discard(); }

Status FileWriter::fail(int error) {
    error_number_ = error;
    return reason(target_, error);
}

Status FileWriter::open() {
    discard();
    error_number_ = 0;
    if (replace_ == Replace::never) {
        // The final name itself, made here or not at all: an existing name of
        // any kind (a file, a link, a FIFO) answers EEXIST.
        int fd = ::open(target_.c_str(), write_flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) return fail(errno);
        final_path_ = target_;
        created_ = true;
        remember_temporary(target_);
        file_ = fdopen(fd, "wb");
        if (!file_) {
            const int saved = errno;
            ::close(fd);
            discard();
            return fail(saved);
        }
        return Status{};
    }

    int link_error = 0;
    if (!follow_links(target_, final_path_, link_error)) return fail(link_error);
    // Opened without waiting, so that whatever is there now (a file, a FIFO
    // put there since, a device) shows in fstat before anything is decided;
    // a file we could not open for writing is left as it is, although the
    // folder might let us replace it.
    int fd = ::open(final_path_.c_str(), write_flags | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENXIO) {
        // A FIFO without a reader: fails at once, or waits for one as a
        // shell's redirection does. The wait ends with EINTR when a handled
        // signal arrives (the programs' stop handlers do not restart it).
        if (fifo_ == FifoWait::never) return fail(EPIPE);
        fd = ::open(final_path_.c_str(), write_flags | O_NOFOLLOW);
    }
    if (fd < 0) {
        if (errno == ENOENT) return open_temporary(false);
        return fail(errno);
    }
    return open_existing(fd);
}

Status FileWriter::open_existing(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int saved = errno;
        ::close(fd);
        return fail(saved);
    }
    if (!S_ISREG(st.st_mode)) {
        // A device or FIFO: written where it is; its writes wait as usual.
        const int flags = fcntl(fd, F_GETFL);
        if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        file_ = fdopen(fd, "wb");
        if (!file_) {
            const int saved = errno;
            ::close(fd);
            return fail(saved);
        }
        return Status{};
    }
    in_place_fd_ = fd;
    in_place_mode_ = st.st_mode;
    // After a rename another name of the same file would keep the old
    // content: such a file is written in place.
    bool in_place = st.st_nlink > 1;
    if (!in_place) {
        Status temporary = open_temporary(true);
        if (temporary.failed()) {
            // A file we may write in a folder we may not: in place as well.
            if (error_number_ != EACCES && error_number_ != EPERM) return temporary;
            in_place = true;
        } else {
            const int made = fileno(file_);
            struct stat mine;
            // The owner and group stay; when they cannot (another user's
            // file, for anyone but root) the file is written in place.
            if (fstat(made, &mine) == 0 && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) &&
                fchown(made, st.st_uid, st.st_gid) != 0)
                in_place = true;
            // The permissions stay, without set-ID bits: new content is not
            // what they were given for.
            if (!in_place) fchmod(made, st.st_mode & 0777);
        }
    }
    if (!in_place) {
        ::close(in_place_fd_);
        in_place_fd_ = -1;
        return Status{};
    }
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        forget_temporary(temporary_);
        temporary_.clear();
    }
    // The content is complete in a file without a name before any byte of
    // the target changes.
    file_ = std::tmpfile();
    if (!file_) {
        const int saved = errno;
        discard();
        return fail(saved);
    }
    return Status{};
}

Status FileWriter::open_temporary(bool exists) {
    // A short name of its own in the target's folder, whatever the length of
    // the target's name.
    std::string pattern = folder_of_name(final_path_) + "/.ombix-XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    remember_temporary(pattern);
    temporary_ = pattern;
    if (!exists) {
        // mkstemp makes the file private: a new one gets the usual permissions.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        const int saved = errno;
        ::close(fd);
        discard();
        return fail(saved);
    }
    return Status{};
}

Status FileWriter::write_in_place() {
    std::rewind(file_);
    char buffer[65536];
    off_t length = 0;
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
        if (!write_all(in_place_fd_, buffer, got, length)) return fail(errno);
        length += static_cast<off_t>(got);
    }
    if (std::ferror(file_)) return fail(EIO);
    if (ftruncate(in_place_fd_, length) != 0) return fail(errno);
    if ((in_place_mode_ & (S_ISUID | S_ISGID)) != 0 && fchmod(in_place_fd_, in_place_mode_ & 0777) != 0)
        return fail(errno);
    const int fd = in_place_fd_;
    in_place_fd_ = -1;
    if (::close(fd) != 0) return fail(errno);
    return Status{};
}

Status FileWriter::commit() {
    if (!file_) return fail(EBADF);
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    int saved = ok ? 0 : (errno != 0 ? errno : EIO);
    if (ok && in_place_fd_ >= 0 && write_in_place().failed()) {
        ok = false;
        saved = error_number_;
    }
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
        discard();
        return fail(saved);
    }
    if (!temporary_.empty()) forget_temporary(temporary_);
    temporary_.clear();
    if (created_) forget_temporary(target_);
    created_ = false;
    return Status{};
}

void FileWriter::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (in_place_fd_ >= 0) {
        ::close(in_place_fd_);
        in_place_fd_ = -1;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        forget_temporary(temporary_);
        temporary_.clear();
    }
    if (created_) {
        unlink(target_.c_str());
        forget_temporary(target_);
        created_ = false;
    }
}

std::string write_error_reason() { return errno != 0 ? std::strerror(errno) : "write error"; }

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
