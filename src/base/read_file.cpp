/*
 * Turns a path into a stream and reads a stream in blocks up to a limit. The kind is checked on
 * the open descriptor, not the path, so a name that changes meanwhile cannot mislead it.
 */
#include "base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISSOCK(mode)) return "is a socket";
    if (S_ISBLK(mode)) return "is a block device";
    return "is not a regular file";
}

}  // namespace

Status open_for_reading(const std::string& path, OpenFile& file) {
    file.reset();
    // O_NONBLOCK makes the open of a FIFO return at once instead of waiting
    // for a writer; the file is refused right after.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Status::failure(std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // The reason is taken before close, which may change errno.
        Status failure = Status::failure(std::strerror(errno));
        ::close(fd);
        return failure;
    }
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return Status::failure(kind_of(st.st_mode));
    }
    // Reads of a device wait for data as usual.
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.reset(fdopen(fd, "rb"));
    // Without a stream the descriptor is still ours to close.
    if (!file) {
        Status failure = Status::failure(std::strerror(errno));
        ::close(fd);
        return failure;
    }
    return Status{};
}

ReadResult read_rest(std::FILE* file, std::size_t limit, std::string& out) {
    char buffer[16384];
    for (;;) {
        // Bytes already in out count towards limit; out must not start longer, or this wraps.
        std::size_t room = limit - out.size();
        // One byte past the room tells a full fit from an excess: with room 10, 11 are asked for,
        // and getting 10 means complete.
        std::size_t want = room < sizeof buffer ? room + 1 : sizeof buffer;
        std::size_t got = std::fread(buffer, 1, want, file);
        if (got > room) {
            out.append(buffer, room);
            return ReadResult::too_large;
        }
        out.append(buffer, got);
        if (got < want) return std::ferror(file) ? ReadResult::failed : ReadResult::complete;
    }
}
