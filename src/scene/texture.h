// The 256 x 256 texture and its raw file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int32_t envmapsize = 65536;

// One read of the texture size from the file into buffer (envmapsize bytes);
// a shorter file replaces only its own length. The file stays open.
void read_envmap(std::FILE* file, uint8_t* buffer);

// Builds drawer + ("/" unless the drawer is empty or ends in ":" or "/") + file
// into out (capacity bytes). Returns false, leaving out untouched, when the
// joined name and its NUL do not fit.
bool join_envmap_name(const char* drawer, const char* file, char* out, std::size_t capacity);
