#include "import/assimp/counted_io.h"

#include <assimp/IOStream.hpp>
#include <sys/stat.h>

#include <cstdint>

#include "import/assimp/memory_budget.h"

namespace mesh_import {

namespace {

// A stream of the default file system whose reads first ask the watcher. It
// owns the stream it wraps: the importer closes some streams through the
// file system and deletes others itself.
class WatchedStream : public Assimp::IOStream {
public:
    WatchedStream(Assimp::IOStream* inner, Watcher& watcher, bool& cancelled)
        : inner_(inner), watcher_(watcher), cancelled_(cancelled) {}
    ~WatchedStream() override { delete inner_; }
    WatchedStream(const WatchedStream&) = delete;
    WatchedStream& operator=(const WatchedStream&) = delete;

    size_t Read(void* buffer, size_t size, size_t count) override {
        if (watcher_.cancelled()) {
            cancelled_ = true;
            throw ImportCancelled();
        }
        return inner_->Read(buffer, size, count);
    }
    size_t Write(const void* buffer, size_t size, size_t count) override { return inner_->Write(buffer, size, count); }
    aiReturn Seek(size_t offset, aiOrigin origin) override { return inner_->Seek(offset, origin); }
    size_t Tell() const override { return inner_->Tell(); }
    size_t FileSize() const override { return inner_->FileSize(); }
    void Flush() override { inner_->Flush(); }

private:
    Assimp::IOStream* inner_;
    Watcher& watcher_;
    bool& cancelled_;
};

}  // namespace

Assimp::IOStream* CountedFiles::Open(const char* file, const char* mode) {
    Assimp::IOStream* stream = DefaultIOSystem::Open(file, mode);
    if (!stream) return nullptr;
    struct stat st;
    // The importer opens the same file more than once (to find its format,
    // then to read it): each one counts once.
    if (::stat(file, &st) == 0 && S_ISREG(st.st_mode) &&
        counted_.emplace(static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)).second)
        memory::raise_limit(static_cast<std::size_t>(st.st_size) > SIZE_MAX / memory::per_input_byte
                                ? SIZE_MAX
                                : static_cast<std::size_t>(st.st_size) * memory::per_input_byte);
    return new WatchedStream(stream, watcher_, cancelled_);
}

void CountedFiles::Close(Assimp::IOStream* stream) { delete stream; }

}  // namespace mesh_import
