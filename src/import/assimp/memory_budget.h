// A bound on the heap a program holds while it imports a mesh.
//
// Many importers size their arrays from counts in the file's header before
// they read the data; a small file that claims a billion vertices would make
// them take gigabytes and minutes before they find the data missing. The
// program's operator new (memory_budget.cpp replaces it for the whole
// process, the importer included) refuses any request that would take the
// bytes in use past the limit, with std::bad_alloc, which fails the import
// at once. Outside an import no limit is set and it only counts.
#pragma once
#include <cstddef>

namespace mesh_import::memory {

// What every run may hold, and what each byte of input files adds to that.
constexpr std::size_t base_allowance = std::size_t{512} << 20;
constexpr std::size_t per_input_byte = 16;

// Sets the limit (the default, 0, is none) and adds to it.
void set_limit(std::size_t bytes);
void raise_limit(std::size_t bytes);
std::size_t limit();

// Bytes handed out by operator new and not yet given back.
std::size_t in_use();

// The largest request refused for the limit so far, 0 when none was.
std::size_t largest_refused();
// Starts the count of refusals anew (before each import).
void forget_refusals();

}  // namespace mesh_import::memory
