// The page's fixed runs: ombix-render's options from the page's URL, a set
// number of frames rendered without waiting for the display, and the digest
// of the last frame.
#pragma once
#include <string>
#include <vector>

// Runs with ombix-render's options (without the program name). Returns the
// exit code as ombix-render's (0 done, 2 a bad option, 20 a failure of the
// viewer); after 0, digest holds the SHA-256 of the last frame's 8-bit pixels,
// row by row (the bytes of a PGM file of it after its header), in hex.
int run_frames(const std::vector<std::string>& arguments, std::string& digest);
