#include "import/assimp/counted_io.h"

#include <assimp/IOStream.hpp>
#include <sys/stat.h>

#include <cstdint>

#include "import/assimp/memory_budget.h"

namespace mesh_import {

Assimp::IOStream* CountedFiles::Open(const char* file, const char* mode) {
    Assimp::IOStream* stream = DefaultIOSystem::Open(file, mode);
    struct stat st;
    // The importer opens the same file more than once (to find its format,
    // then to read it): each one counts once.
    if (stream && ::stat(file, &st) == 0 && S_ISREG(st.st_mode) &&
        counted_.emplace(static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)).second)
        memory::raise_limit(static_cast<std::size_t>(st.st_size) > SIZE_MAX / memory::per_input_byte
                                ? SIZE_MAX
                                : static_cast<std::size_t>(st.st_size) * memory::per_input_byte);
    return stream;
}

}  // namespace mesh_import
