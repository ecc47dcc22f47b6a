// A frame's bytes copied to another buffer (the finished frame to the screen
// bitmap) by the threads that drew the frame, each taking a part: on a large
// frame one thread's copy would be a good share of a frame drawn by many.
#pragma once
#include <cstddef>
#include <cstdint>

class BandPool;

// The copy of bytes from source to target, the areas apart. Small copies,
// and those after a frame drawn by one thread, are one memcpy on the calling
// thread.
void copy_in_bands(BandPool& pool, uint8_t* target, const uint8_t* source, std::size_t bytes);
