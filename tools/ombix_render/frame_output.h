// Where the rendered frames go: the last one kept for a single PNG or PGM,
// each one appended to a GIF, or each one written to its own numbered file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_writer.h"
#include "image_files.h"
#include "out_path.h"

class FrameOutput {
public:
    explicit FrameOutput(OutPath path);
    ~FrameOutput();

    // Before rendering: creates the single output file (not yet under its
    // name).
    Status begin();
    // Frame n (from 1). Nothing piles up: a GIF frame or numbered file is
    // written at once, a single image keeps only the latest frame.
    Status add_frame(uint32_t number, const FrameView& frame);
    // After the last frame: writes the single image or completes the GIF.
    Status finish();
    // Removes any half-written file (after an error elsewhere).
    void abandon();

    uint32_t frames() const { return frames_; }

private:
    OutPath path_;
    uint32_t frames_ = 0;
    // The latest frame, for a single PNG or PGM.
    std::vector<uint8_t> last_pixels_;
    uint32_t last_rgb_[256] = {};
    int32_t last_width_ = 0;
    int32_t last_height_ = 0;
    // The single output file, and the animation being written into it.
    std::unique_ptr<FileWriter> file_;
    std::unique_ptr<GifStream> gif_;
};

// Writes one image of the given format to path, as the file writer does.
Status write_image_file(const std::string& path, ImageFormat format, const FrameView& frame);
