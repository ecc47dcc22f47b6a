// Memory and files held by the object that owns them, released when it goes.
#pragma once
#include <cstdint>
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

// An array of count elements from malloc, uninitialised (allocate_array) or
// zeroed (zeroed_array): at least one element, so that a null pointer always
// means that memory ran out, which it also means for a size past what the
// address space holds.
template <typename T>
T* allocate_array(int64_t count) {
    const uint64_t elements = count > 0 ? static_cast<uint64_t>(count) : 1;
    if (elements > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(std::malloc(static_cast<std::size_t>(elements) * sizeof(T)));
}
template <typename T>
T* zeroed_array(int64_t count) {
    const uint64_t elements = count > 0 ? static_cast<uint64_t>(count) : 1;
    if (elements > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(std::calloc(static_cast<std::size_t>(elements), sizeof(T)));
}

// A file opened with the C library, closed with it.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, CloseFile>;
