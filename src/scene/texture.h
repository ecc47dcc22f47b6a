// The 256 x 256 texture, its file and the file requester.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t envmapsize = 65536;
constexpr const char* default_envmap_name = "Ombix_envmap.chunky";

extern uint8_t* envmapbuf;

void texture_subsystem_reset();

void load_envmap();
void select_envmap();
void reload_envmap();

// Builds drawer + ("/" unless the drawer is empty or ends in ":" or "/") + file
// into out (capacity bytes). Returns false, leaving out untouched, when the
// joined name and its NUL do not fit.
bool join_envmap_name(const char* drawer, const char* file, char* out, std::size_t capacity);
