#include "frame_output.h"

#include <cstring>

namespace {

bool encode(std::FILE* stream, ImageFormat format, const FrameView& frame, std::string& problem) {
    switch (format) {
    case ImageFormat::pgm:
        return write_pgm(stream, frame, problem);
    case ImageFormat::png:
        return write_png(stream, frame, problem);
    case ImageFormat::gif: {
        GifStream gif(stream);
        return gif.add_frame(frame, problem) && gif.finish(problem);
    }
    }
    return false;
}

}  // namespace

bool write_image_file(const std::string& path, ImageFormat format, const FrameView& frame,
                      std::string& error) {
    FileWriter file(path);
    Status status = file.open();
    std::string problem;
    if (!status.failed() && !encode(file.stream(), format, frame, problem))
        status = Status::failure("cannot write " + path + ": " + problem);
    if (!status.failed()) status = file.commit();
    if (status.failed()) error = status.message();
    return !status.failed();
}

FrameOutput::FrameOutput(OutPath path) : path_(std::move(path)) {}

FrameOutput::~FrameOutput() { abandon(); }

// The single output file is created before rendering, so that a folder that
// cannot be written is reported before the work rather than after it.
bool FrameOutput::begin(std::string& error) {
    if (path_.numbered) return true;
    file_ = std::make_unique<FileWriter>(path_.file_for(1));
    Status opened = file_->open();
    if (opened.failed()) {
        error = opened.message();
        return false;
    }
    if (path_.format == ImageFormat::gif) gif_ = std::make_unique<GifStream>(file_->stream());
    return true;
}

bool FrameOutput::add_frame(uint32_t number, const FrameView& frame, std::string& error) {
    ++frames_;
    if (path_.numbered) return write_image_file(path_.file_for(number), path_.format, frame, error);
    if (gif_) {
        std::string problem;
        if (gif_->add_frame(frame, problem)) return true;
        error = "cannot write " + file_->target() + ": " + problem;
        return false;
    }
    std::size_t bytes = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    last_pixels_.assign(frame.pixels, frame.pixels + bytes);
    std::memcpy(last_rgb_, frame.rgb, sizeof last_rgb_);
    last_width_ = frame.width;
    last_height_ = frame.height;
    return true;
}

bool FrameOutput::finish(std::string& error) {
    if (path_.numbered) return true;
    if (frames_ == 0) {
        error = "no frame was rendered, so " + file_->target() + " was not written";
        abandon();
        return false;
    }
    std::string problem;
    bool ok = gif_ ? gif_->finish(problem)
                   : encode(file_->stream(), path_.format,
                            FrameView{last_width_, last_height_, last_pixels_.data(), last_rgb_}, problem);
    gif_.reset();
    if (!ok) {
        error = "cannot write " + file_->target() + ": " + problem;
        abandon();
        return false;
    }
    Status committed = file_->commit();
    file_.reset();
    if (committed.failed()) error = committed.message();
    return !committed.failed();
}

void FrameOutput::abandon() {
    gif_.reset();
    if (file_) {
        file_->discard();
        file_.reset();
    }
}
