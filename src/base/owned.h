// Memory and files held by the object that owns them, released when it goes.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <memory>

// Memory from malloc, freed with free: the program's buffers come from the
// allocator whose failure each has a message for.
struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename T>
using Allocation = std::unique_ptr<T, FreeMemory>;

// An array from malloc that is read and written through as a plain pointer of
// its element type (loops index it, passes hand it on), and freed when its
// holder goes or is given another.
template <typename T>
class MallocArray {
public:
    MallocArray() = default;
    explicit MallocArray(T* memory) : memory_(memory) {}

    operator T*() const { return memory_.get(); }
    T* get() const { return memory_.get(); }
    // Takes memory (from malloc, or nullptr) in place of what it held.
    void reset(T* memory = nullptr) { memory_.reset(memory); }

private:
    std::unique_ptr<T, FreeMemory> memory_;
};

// A file opened with the C library, closed with it.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, CloseFile>;
