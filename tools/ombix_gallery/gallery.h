// ombix-gallery: a contact sheet of every object under some folders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/failure.h"

struct GalleryOptions {
    std::vector<std::string> sources;
    std::string out;           // the output folder
    int32_t size = 128;        // thumbnail side
    int32_t jobs = 0;          // processes at a time; 0: one per core
    bool spin = false;         // a turning animation per object as well
    int32_t seconds = 30;      // per file
    int64_t memory_mb = 1024;  // per file; 0: no limit
    std::string renderer;      // ombix-render; empty: the one beside this program, else on PATH
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// The exit code of bad options.
constexpr int exit_gallery_usage = 2;

// Fails with exit_gallery_usage and a one-line reason (no program name, no
// line feed).
Status parse_gallery_options(int argc, char** argv, GalleryOptions& options);
std::string gallery_usage();

// The whole run: 0 when the page was written (files that could not be drawn
// are listed on it), 1 when the output folder cannot be written, 130 or 143
// after SIGINT or SIGTERM (what was drawn by then is kept for the next run).
int run_gallery(const GalleryOptions& options);

// The thumbnail name of a path: 16 hex digits of its 64-bit FNV-1a hash.
std::string thumbnail_name(const std::string& path);
